/*
 * Asks for a cylinder's diameter and the direction of its axis, and makes a single part of the
 * document's paths projected onto it.
 */
#include "DlgProjectMark.h"

#include "ExtMarkIds.h"

CDlgProjectMark::CDlgProjectMark()
    : CExtMarkDlg(IDD_DLG_PROJECTMARK, L"IDS_EXT_PROJECT_TITLE",
                  {{L"IDS_EXT_DIAMETER", IDC_EXT_DIAMETER, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_ALONG_X", IDC_EXT_ALONG_X, kvt::CtrlKind::CheckBox}})
{
}

void CDlgProjectMark::DoDataExchange(CDataExchange* pDX)
{
    CExtMarkDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EXT_DIAMETER, m_par.dDiameter);
    DDV_MinMaxDouble(pDX, m_par.dDiameter, 1.0, 2000.0);
    int alongX = m_par.bAxisAlongX ? 1 : 0;
    DDX_Check(pDX, IDC_EXT_ALONG_X, alongX);
    m_par.bAxisAlongX = alongX != 0;
}

bool CDlgProjectMark::BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey)
{
    const std::vector<tagMarkPolyline> paths = DocumentPaths();
    // The one part exists before the projection, which writes straight into its paths. It stays in
    // parts on failure too, so the return value decides, not the size of parts.
    parts.assign(1, tagMarkPart());
    if (paths.empty()) {
        errorKey = L"IDS_EXT_NOTHING";
        return false;
    }
    // The exchange keeps the diameter at 1 or more, so what remains to fail is a point beyond the
    // cylinder's reach.
    errorKey = L"IDS_EXT_PROJECT_TOO_WIDE";
    return ProjectOntoCylinder(paths, m_par, parts[0].vecPaths);
}

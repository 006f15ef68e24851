/*
 * Marks a drawing round a turning workpiece group by group: the dialog gathers the rotary
 * settings, and SplitByGroups makes the parts.
 */
#include "DlgRotSplitMark.h"

#include "ExtMarkIds.h"
#include "RotaryExchange.h"

CDlgRotSplitMark::CDlgRotSplitMark()
    : CExtMarkDlg(IDD_DLG_ROTSPLITMARK, L"IDS_EXT_ROTSPLIT_TITLE",
                  {{L"IDS_EXT_DIAMETER", IDC_EXT_DIAMETER, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_AXIS", IDC_EXT_AXIS, kvt::CtrlKind::ComboBox},
                   {L"IDS_EXT_DIRECTION", IDC_EXT_DIRECTION, kvt::CtrlKind::ComboBox}})
{
}

void CDlgRotSplitMark::DoDataExchange(CDataExchange* pDX)
{
    CExtMarkDlg::DoDataExchange(pDX);
    RotaryExchange(pDX, m_par);
}

bool CDlgRotSplitMark::BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey)
{
    // Takes DocumentShapePaths, where the split by angle takes DocumentPaths; the two are not
    // interchangeable here.
    parts = SplitByGroups(DocumentShapePaths(), m_par);
    errorKey = L"IDS_EXT_NOTHING";
    return !parts.empty();
}

/*
 * Marks text around a cylinder: the document's paths are grouped into characters, and each becomes
 * a part with the axis turn that leads to it.
 */
#include "DlgRotTextMark.h"

#include "ExtMarkIds.h"
#include "RotaryExchange.h"

CDlgRotTextMark::CDlgRotTextMark()
    : CExtMarkDlg(IDD_DLG_ROTTEXTMARK, L"IDS_EXT_ROTTEXT_TITLE",
                  {{L"IDS_EXT_DIAMETER", IDC_EXT_DIAMETER, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_AXIS", IDC_EXT_AXIS, kvt::CtrlKind::ComboBox},
                   {L"IDS_EXT_DIRECTION", IDC_EXT_DIRECTION, kvt::CtrlKind::ComboBox}})
{
}

void CDlgRotTextMark::DoDataExchange(CDataExchange* pDX)
{
    CExtMarkDlg::DoDataExchange(pDX);
    RotaryExchange(pDX, m_par);
}

bool CDlgRotTextMark::BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey)
{
    parts = SplitByGroups(GroupByCharacter(DocumentPaths()), m_par);
    // Set on success too; the base class reads it only after false.
    errorKey = L"IDS_EXT_NOTHING";
    return !parts.empty();
}

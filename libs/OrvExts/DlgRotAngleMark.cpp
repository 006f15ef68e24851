/*
 * Marks round a turning workpiece in steps of a fixed angle: the dialog gathers the rotary
 * settings and the angle, and SplitByAngle makes the parts from the document's paths.
 */
#include "DlgRotAngleMark.h"

#include "ExtMarkIds.h"
#include "RotaryExchange.h"

CDlgRotAngleMark::CDlgRotAngleMark()
    : CExtMarkDlg(IDD_DLG_ROTANGLEMARK, L"IDS_EXT_ROTANGLE_TITLE",
                  {{L"IDS_EXT_DIAMETER", IDC_EXT_DIAMETER, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_STEP_ANGLE", IDC_EXT_ANGLE, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_AXIS", IDC_EXT_AXIS, kvt::CtrlKind::ComboBox},
                   {L"IDS_EXT_DIRECTION", IDC_EXT_DIRECTION, kvt::CtrlKind::ComboBox}})
{
}

void CDlgRotAngleMark::DoDataExchange(CDataExchange* pDX)
{
    CExtMarkDlg::DoDataExchange(pDX);
    RotaryExchange(pDX, m_par);
    // The step angle is no part of m_par, so it is exchanged apart from the rotary settings.
    DDX_Text(pDX, IDC_EXT_ANGLE, m_dStepAngle);
    DDV_MinMaxDouble(pDX, m_dStepAngle, 0.1, 360.0);
}

bool CDlgRotAngleMark::BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey)
{
    parts = SplitByAngle(DocumentPaths(), m_par, m_dStepAngle);
    // Set in any case, but of use only when no parts came out.
    errorKey = L"IDS_EXT_NOTHING";
    return !parts.empty();
}

/*
 * Marks copies of the drawing round a ring: the dialog gathers the number of copies, the angle and
 * the rotary axis, and RingParts makes the parts from them.
 */
#include "DlgRotRingMark.h"

#include "ExtMarkIds.h"
#include "RotaryExchange.h"

CDlgRotRingMark::CDlgRotRingMark()
    : CExtMarkDlg(IDD_DLG_ROTRINGMARK, L"IDS_EXT_ROTRING_TITLE",
                  {{L"IDS_EXT_COUNT", IDC_EXT_COUNT, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_COPY_ANGLE", IDC_EXT_ANGLE, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_AXIS", IDC_EXT_AXIS, kvt::CtrlKind::ComboBox},
                   {L"IDS_EXT_DIRECTION", IDC_EXT_DIRECTION, kvt::CtrlKind::ComboBox}})
{
}

void CDlgRotRingMark::DoDataExchange(CDataExchange* pDX)
{
    CExtMarkDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EXT_COUNT, m_nCount);
    DDV_MinMaxInt(pDX, m_nCount, 1, 1000);
    DDX_Text(pDX, IDC_EXT_ANGLE, m_dStepAngle);
    DDV_MinMaxDouble(pDX, m_dStepAngle, 0.01, 360.0);
    // Only axis and direction of m_par are exchanged, as this dialog has no diameter field for
    // RotaryExchange to use.
    AxisDirectionExchange(pDX, m_par.nAxis, m_par.nDirection);
}

bool CDlgRotRingMark::BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey)
{
    parts = RingParts(DocumentPaths(), m_par, m_nCount, m_dStepAngle);
    // The count is at least 1 here, so an empty result is reported as a drawing with nothing to
    // mark.
    errorKey = L"IDS_EXT_NOTHING";
    return !parts.empty();
}

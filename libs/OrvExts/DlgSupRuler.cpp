/*
 * Takes the sizes of a ruler from the user and turns them into parts that are marked one stretch
 * at a time, with an axis move between them. On a mark click the base class runs the data exchange
 * first and BuildParts second, so no geometry is made from a value outside its range.
 */
#include "DlgSupRuler.h"

#include "ExtMarkIds.h"
#include "RotaryExchange.h"

CDlgSupRuler::CDlgSupRuler()
    : CExtMarkDlg(IDD_DLG_SUPRULER, L"IDS_EXT_RULER_TITLE",
                  {{L"IDS_EXT_RULER_LENGTH", IDC_EXT_LENGTH, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_RULER_SPACING", IDC_EXT_SPACING, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_RULER_SHORT", IDC_EXT_SHORT, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_RULER_MIDDLE", IDC_EXT_MIDDLE, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_RULER_LONG", IDC_EXT_LONG, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_RULER_TEXT", IDC_EXT_TEXT_HEIGHT, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_RULER_STEP", IDC_EXT_STEP, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_PEN", IDC_EXT_PEN, kvt::CtrlKind::Edit},
                   {L"IDS_EXT_AXIS", IDC_EXT_AXIS, kvt::CtrlKind::ComboBox},
                   {L"IDS_EXT_DIRECTION", IDC_EXT_DIRECTION, kvt::CtrlKind::ComboBox}})
{
}

void CDlgSupRuler::DoDataExchange(CDataExchange* pDX)
{
    CExtMarkDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EXT_LENGTH, m_par.dLength);
    // Each check directly follows the transfer of its own field, because MFC puts the focus back
    // on the control exchanged last.
    DDV_MinMaxDouble(pDX, m_par.dLength, 1.0, 100000.0);
    DDX_Text(pDX, IDC_EXT_SPACING, m_par.dSpacing);
    DDV_MinMaxDouble(pDX, m_par.dSpacing, 0.05, 100.0);
    DDX_Text(pDX, IDC_EXT_SHORT, m_par.dShort);
    DDV_MinMaxDouble(pDX, m_par.dShort, 0.1, 100.0);
    DDX_Text(pDX, IDC_EXT_MIDDLE, m_par.dMiddle);
    DDV_MinMaxDouble(pDX, m_par.dMiddle, 0.1, 100.0);
    DDX_Text(pDX, IDC_EXT_LONG, m_par.dLong);
    DDV_MinMaxDouble(pDX, m_par.dLong, 0.1, 100.0);
    DDX_Text(pDX, IDC_EXT_TEXT_HEIGHT, m_par.dTextHeight);
    // Zero is allowed and gives a ruler without numbers.
    DDV_MinMaxDouble(pDX, m_par.dTextHeight, 0.0, 50.0);
    DDX_Text(pDX, IDC_EXT_STEP, m_par.dStep);
    DDV_MinMaxDouble(pDX, m_par.dStep, 0.1, 2000.0);
    DDX_Text(pDX, IDC_EXT_PEN, m_par.nPen);
    DDV_MinMaxInt(pDX, m_par.nPen, 0, 254);
    AxisDirectionExchange(pDX, m_par.nAxis, m_par.nDirection);
}

bool CDlgSupRuler::BuildParts(std::vector<tagMarkPart>& parts, CString& errorKey)
{
    // Values that pass their single ranges can still fail together: length 100000 with spacing
    // 0.05 asks for 2000000 ticks, and the list comes back empty.
    parts = RulerParts(m_par);
    errorKey = L"IDS_EXT_RULER_BAD";
    return !parts.empty();
}

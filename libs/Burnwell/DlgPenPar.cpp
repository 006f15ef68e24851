#include "DlgPenPar.h"

#include <QColor>
#include <QColorDialog>

#include "BurnwellIds.h"
#include "DialogTemplates.h"
#include "MsgBox.h"
#include "PenParRange.h"
#include "UiTextSource.h"

namespace {
kvt::DialogTemplate MakePenParTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"IDS_PEN_TITLE", 300, 330, {}};
    const wchar_t* labels[] = {L"IDS_PEN_NAME", L"IDS_PEN_SPEED", L"IDS_PEN_POWER",
                               L"IDS_PEN_FREQ", L"IDS_PEN_PULSE", L"IDS_PEN_LOOP"};
    for (int i = 0; i < 6; ++i) {
        t.controls.push_back({CtrlKind::Static, -1, 10, 12 + i * 30, 150, 20, labels[i]});
        t.controls.push_back({CtrlKind::Edit, IDC_PEN_NAME + i, 170, 10 + i * 30, 115, 22, L""});
    }
    t.controls.push_back({CtrlKind::Static, -1, 10, 192, 150, 20, L"IDS_PEN_COLOR"});
    t.controls.push_back({CtrlKind::Edit, IDC_PEN_COLOR, 170, 190, 80, 22, L""});
    t.controls.push_back({CtrlKind::Button, IDC_PEN_COLOR_PICK, 255, 190, 30, 22, L"IDS_PEN_COLOR_PICK"});
    t.controls.push_back({CtrlKind::CheckBox, IDC_PEN_ENABLE, 10, 225, 275, 20, L"IDS_PEN_ENABLE"});
    t.controls.push_back({CtrlKind::Button, IDOK, 60, 290, 80, 24, L"IDOK"});
    t.controls.push_back({CtrlKind::Button, IDCANCEL, 160, 290, 80, 24, L"IDCANCEL"});
    return t;
}

// A value the range refuses: the field's message, the exchange fails.
void Check(CDataExchange* pDX, double value, const PenParRange::tagRange& range, bool whole)
{
    if (!pDX->m_bSaveAndValidate)
        return;
    if (whole)
        DDV_MinMaxInt(pDX, int(value), int(range.dMin), int(range.dMax));
    else
        DDV_MinMaxDouble(pDX, value, range.dMin, range.dMax);
}
}  // namespace

BEGIN_MESSAGE_MAP(CDlgPenPar, CDialog)
ON_BN_CLICKED(IDC_PEN_COLOR_PICK, OnPickColor)
END_MESSAGE_MAP()

CDlgPenPar::CDlgPenPar(int nPen, const tagPenPar& pen, CWnd* pParent)
    : CDialog(IDD_DLG_PENPAR, pParent), m_pen(pen), m_nPen(nPen)
{
    RegisterTemplateOnce(IDD_DLG_PENPAR, MakePenParTemplate);
}

BOOL CDlgPenPar::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString title;
    title.Format(L"%s %d", kvt::UiText(L"IDS_PEN_TITLE").GetString(), m_nPen);
    SetWindowText(title);
    return TRUE;
}

CString CDlgPenPar::ColorText(unsigned int color)
{
    CString s;
    s.Format(L"#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return s;
}

bool CDlgPenPar::ParseColor(const CString& text, unsigned int& color)
{
    const QColor c(QString::fromWCharArray(text.GetString(), text.GetLength()).trimmed());
    if (!c.isValid())
        return false;
    color = unsigned(c.red()) | unsigned(c.green()) << 8 | unsigned(c.blue()) << 16;
    return true;
}

void CDlgPenPar::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PEN_NAME, m_pen.strName);
    DDV_MaxChars(pDX, m_pen.strName, 64);
    DDX_Text(pDX, IDC_PEN_SPEED, m_pen.fSpeed);
    Check(pDX, m_pen.fSpeed, PenParRange::kSpeed, false);
    DDX_Text(pDX, IDC_PEN_POWER, m_pen.fPower);
    Check(pDX, m_pen.fPower, PenParRange::kPower, false);
    DDX_Text(pDX, IDC_PEN_FREQ, m_pen.fFreq);
    Check(pDX, m_pen.fFreq, PenParRange::kFreq, false);
    DDX_Text(pDX, IDC_PEN_PULSE, m_pen.nPulseWidth);
    Check(pDX, m_pen.nPulseWidth, PenParRange::kPulseWidth, true);
    DDX_Text(pDX, IDC_PEN_LOOP, m_pen.nLoop);
    Check(pDX, m_pen.nLoop, PenParRange::kLoop, true);
    DDX_Check(pDX, IDC_PEN_ENABLE, m_pen.nEnable);
    CString color = ColorText(m_pen.nColor);
    DDX_Text(pDX, IDC_PEN_COLOR, color);
    if (pDX->m_bSaveAndValidate && !pDX->m_bFailed && !ParseColor(color, m_pen.nColor)) {
        AfxMessageBox(kvt::UiText(L"IDS_PEN_BAD_COLOR"), MB_OK | MB_ICONWARNING);
        pDX->Fail();
    }
    m_pen.wstrName = m_pen.strName.GetString();
}

void CDlgPenPar::OnPickColor()
{
    CString text;
    GetDlgItemText(IDC_PEN_COLOR, text);
    unsigned int color = m_pen.nColor;
    ParseColor(text, color);
    const QColor start(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    const CString title = kvt::UiText(L"IDS_PEN_COLOR");
    const QColor c = QColorDialog::getColor(start, GetWidget(), QString::fromWCharArray(title.GetString()));
    if (!c.isValid())
        return;
    color = unsigned(c.red()) | unsigned(c.green()) << 8 | unsigned(c.blue()) << 16;
    SetDlgItemText(IDC_PEN_COLOR, ColorText(color));
}

#include "DlgObjProp.h"

#include "BaseDoc.h"
#include "DataExchange.h"
#include "DialogTemplate.h"

namespace {
enum : int {
    IDC_PROP_CAPTION = 1361,
    IDC_PROP_X,
    IDC_PROP_Y,
    IDC_PROP_W,
    IDC_PROP_H,
    IDC_PROP_APPLY,
};

kvt::DialogTemplate MakeObjPropTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"IDS_VIEW_OBJPROP", 190, 230, {}};
    const wchar_t* labels[] = {L"IDS_PROP_CAPTION", L"IDS_PROP_X", L"IDS_PROP_Y", L"IDS_PROP_WIDTH",
                               L"IDS_PROP_HEIGHT"};
    for (int i = 0; i < 5; ++i) {
        // Labels as wide as "Height (mm)" needs; the boxes hold numbers.
        t.controls.push_back({CtrlKind::Static, -1, 8, 34 + i * 30, 86, 20, labels[i]});
        t.controls.push_back({CtrlKind::Edit, IDC_PROP_CAPTION + i, 96, 32 + i * 30, 86, 22, L""});
    }
    t.controls.push_back({CtrlKind::Button, IDC_PROP_APPLY, 96, 186, 86, 26, L"IDS_PROP_APPLY"});
    return t;
}
}  // namespace

BEGIN_MESSAGE_MAP(CDlgObjProp, CDialog)
ON_BN_CLICKED(IDC_PROP_APPLY, OnApply)
END_MESSAGE_MAP()

CDlgObjProp::CDlgObjProp(CWnd* pParent) : CDialog(IDD_DLG_OBJPROP_FORM, pParent)
{
    if (!kvt::FindDialogTemplate(IDD_DLG_OBJPROP_FORM))
        kvt::RegisterDialogTemplate(IDD_DLG_OBJPROP_FORM, MakeObjPropTemplate());
}

BOOL CDlgObjProp::OnInitDialog()
{
    return CDialog::OnInitDialog();
}

void CDlgObjProp::UpdateData(CBaseDoc* doc, int nMode, CBaseShape* shape)
{
    (void)nMode;
    m_values = tagObjPropValues();
    const std::vector<CBaseShape*> sel = doc ? doc->GetSelection() : std::vector<CBaseShape*>();
    m_values.nCount = int(sel.size());
    for (size_t i = 0; i < sel.size(); ++i) {
        const Gdiplus::RectF r = sel[i]->GetRectangle();
        if (i == 0) {
            m_values.rcFrame = r;
            continue;
        }
        const float left = std::min(m_values.rcFrame.X, r.X);
        const float right = std::max(m_values.rcFrame.X + m_values.rcFrame.Width, r.X + r.Width);
        const float top = std::max(m_values.rcFrame.Y, r.Y);
        const float bottom = std::min(m_values.rcFrame.Y - m_values.rcFrame.Height, r.Y - r.Height);
        m_values.rcFrame = Gdiplus::RectF(left, top, right - left, top - bottom);
    }
    if (CBaseShape* named = shape ? shape : (sel.empty() ? nullptr : sel.front()))
        m_values.strCaption = named->GetCaption();
    m_shown = m_values;
    if (GetSafeHwnd())
        CDialog::UpdateData(FALSE);
}

void CDlgObjProp::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PROP_CAPTION, m_values.strCaption);
    DDX_Text(pDX, IDC_PROP_X, m_values.rcFrame.X);
    DDV_MinMaxFloat(pDX, m_values.rcFrame.X, -100000.0f, 100000.0f);
    DDX_Text(pDX, IDC_PROP_Y, m_values.rcFrame.Y);
    DDV_MinMaxFloat(pDX, m_values.rcFrame.Y, -100000.0f, 100000.0f);
    DDX_Text(pDX, IDC_PROP_W, m_values.rcFrame.Width);
    DDV_MinMaxFloat(pDX, m_values.rcFrame.Width, 0.0f, 200000.0f);
    DDX_Text(pDX, IDC_PROP_H, m_values.rcFrame.Height);
    DDV_MinMaxFloat(pDX, m_values.rcFrame.Height, 0.0f, 200000.0f);
}

void CDlgObjProp::Apply()
{
    if (!m_values.nCount)
        return;
    if (GetSafeHwnd() && !CDialog::UpdateData(TRUE))
        return;
    if (m_fnApply)
        m_fnApply(m_shown, m_values);
    m_shown = m_values;
}

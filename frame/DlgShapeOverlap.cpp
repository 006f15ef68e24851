#include "DlgShapeOverlap.h"

#include "Button.h"
#include "DialogTemplate.h"
#include "Lang.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"

IMPLEMENT_DYNAMIC(CDlgShapeOverlap, CDialogEx)

namespace {

const wchar_t* const kStartKeys[] = {L"IDS_WELDTO", L"IDS_TRIMTO", L"IDS_INTERSECTTO"};

struct CDlgShapeOverlapTemplate {
    CDlgShapeOverlapTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(
            IDD_DLG_SHAPEOVERLAP,
            {L"MENU_MODI_MOD",
             300,
             230,
             {{CtrlKind::Radio, IDC_BTN_WELD, 15, 12, 85, 28, L"IDS_SHAPE_WELD"},
              {CtrlKind::Radio, IDC_BTN_TRIM, 108, 12, 85, 28, L"IDS_SHAPE_TRIM"},
              {CtrlKind::Radio, IDC_BTN_INTERSECT, 201, 12, 85, 28, L"IDS_SHAPE_INTERSECT"},
              {CtrlKind::Static, IDC_STATIC_OVERLAP_HINT, 15, 50, 270, 44, L"IDC_STATIC_INTER"},
              {CtrlKind::CheckBox, IDC_CHECK_KEEP_SOURCE, 15, 102, 270, 22, L"IDC_CHECK_KEEP_ORIGINAL"},
              {CtrlKind::CheckBox, IDC_CHECK_KEEP_TARGET, 15, 130, 270, 22, L"IDC_CHECK_KEEP_OBJECTIVE"},
              {CtrlKind::Button, IDOK, 15, 180, 150, 30, L"IDS_WELDTO", BS_DEFPUSHBUTTON},
              {CtrlKind::Button, IDCANCEL, 195, 180, 90, 30, L"IDCANCEL"}}});
    }
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgShapeOverlap, CDialogEx)
ON_BN_CLICKED(IDC_BTN_WELD, OnWeld)
ON_BN_CLICKED(IDC_BTN_TRIM, OnTrim)
ON_BN_CLICKED(IDC_BTN_INTERSECT, OnIntersect)
END_MESSAGE_MAP()

CDlgShapeOverlap::CDlgShapeOverlap() : CDialogEx(IDD_DLG_SHAPEOVERLAP)
{
    static CDlgShapeOverlapTemplate s_template;
}

BOOL CDlgShapeOverlap::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetMode(1);
    return TRUE;
}

void CDlgShapeOverlap::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_CHECK_KEEP_SOURCE, m_bKeepSource);
    DDX_Check(pDX, IDC_CHECK_KEEP_TARGET, m_bKeepTarget);
}

void CDlgShapeOverlap::SetMode(int mode)
{
    m_nMode = mode;
    const int ids[] = {IDC_BTN_WELD, IDC_BTN_TRIM, IDC_BTN_INTERSECT};
    for (int i = 0; i < 3; ++i)
        if (auto* b = static_cast<CButton*>(GetDlgItem(ids[i])))
            b->SetCheck(i + 1 == mode ? 1 : 0);
    SetDlgItemText(IDOK, CLang::Instance()->GetString(kStartKeys[mode - 1]));
    // Another mode: the user starts again.
    EndPicking();
}

void CDlgShapeOverlap::EndPicking()
{
    m_bPickPending = 0;
    if (auto* doc = dynamic_cast<COrvCADDoc*>(m_pDoc))
        doc->m_bOverlayPicking = 0;
}

void CDlgShapeOverlap::SetDocView(CBaseDoc* pDoc, CBaseView* pView)
{
    if (pDoc != m_pDoc || pView != m_pView)
        EndPicking();
    m_pDoc = pDoc;
    m_pView = pView;
}

void CDlgShapeOverlap::Forget(const void* pGone)
{
    if (pGone == m_pDoc || pGone == m_pView) {
        m_bPickPending = 0;
        m_pDoc = nullptr;
        m_pView = nullptr;
    }
}

void CDlgShapeOverlap::EnableStart(bool bEnable)
{
    if (CWnd* start = GetDlgItem(IDOK))
        start->EnableWindow(bEnable && m_nMode > 0);
}

void CDlgShapeOverlap::OnOK()
{
    auto* doc = dynamic_cast<COrvCADDoc*>(m_pDoc);
    if (!doc || !UpdateData(TRUE))
        return;
    // The sources are what is selected now; the dialog stays open.
    doc->m_vecOverlayShapes = doc->GetSelShapeArray();
    doc->m_bOverlayPicking = 1;
    m_bPickPending = 1;
    if (auto* view = dynamic_cast<COrvCADView*>(m_pView))
        view->SetPickTool();
}

void CDlgShapeOverlap::OnCancel()
{
    EndPicking();
    if (auto* doc = dynamic_cast<COrvCADDoc*>(m_pDoc))
        doc->m_vecOverlayShapes.clear();
    ShowWindow(SW_HIDE);
}

bool CDlgShapeOverlap::OnViewClick(CBaseView* pView, const tagPOINTF& pt)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(m_pDoc);
    if (!m_hWnd || !IsWindowVisible() || !m_bPickPending || pView != m_pView || !doc)
        return false;
    UpdateData(TRUE);
    doc->ExecuteShapeOverlay(m_nMode, m_bKeepSource, m_bKeepTarget, pt);
    // Done or given up: the document ended picking.
    m_bPickPending = doc->m_bOverlayPicking;
    return true;
}

/*
 * Holds five transform pages in one window and shows one at a time under a row of tab buttons.
 * ShowPane creates the window on first use, inside the docking host if there is one, binds
 * document and view through SetDocView, picks a tab and refreshes the pages. Later changes arrive
 * through NotifyRefresh and NotifyEnable, which ignore any document but the bound one. The pane
 * keeps plain pointers, so ForgetDocument and ForgetView must be called before the bound object
 * goes away.
 */
#include "DlgModifyChange.h"

#include <QVBoxLayout>
#include <QWidget>

#include "BaseView.h"
#include "DockablePane.h"
#include "OnUi.h"
#include "OrvCADDoc.h"
#include "UiTypes.h"
#include "WinApp.h"

IMPLEMENT_DYNAMIC(CDlgModifyChange, CDialogEx)

BEGIN_MESSAGE_MAP(CDlgModifyChange, CDialogEx)
ON_COMMAND(IDC_TAB_MOVE, OnTabMove)
ON_COMMAND(IDC_TAB_ROTATE, OnTabRotate)
ON_COMMAND(IDC_TAB_MIRROR, OnTabMirror)
ON_COMMAND(IDC_TAB_SIZE, OnTabSize)
ON_COMMAND(IDC_TAB_SLOPE, OnTabSlope)
END_MESSAGE_MAP()

namespace {

// The tab buttons end at y 34 (2 + 32), so the pages start just below them.
constexpr int kPageX = 2, kPageY = 38;

struct TabRow {
    int nButton;
    const char* pszIcon;
    const wchar_t* pszTipKey;
};

// In tab order: Move, Rotate, Mirror, Size, Slope.
const TabRow kTabs[5] = {
    {IDC_TAB_MOVE, ":/icons/kvt/mark-move.svg", L"IDS_TRANSFORM_TAB_MOVE"},
    {IDC_TAB_ROTATE, ":/icons/kvt/mark-rotate.svg", L"IDS_TRANSFORM_TAB_ROTATE"},
    {IDC_TAB_MIRROR, ":/icons/kvt/transform-mirror.svg", L"IDS_TRANSFORM_TAB_MIRROR"},
    {IDC_TAB_SIZE, ":/icons/kvt/transform-size.svg", L"IDS_TRANSFORM_TAB_SIZE"},
    {IDC_TAB_SLOPE, ":/icons/kvt/transform-slope.svg", L"IDS_TRANSFORM_TAB_SLOPE"},
};

struct CPaneTemplate {
    CPaneTemplate()
    {
        kvt::DialogTemplate t{L"DLG_CHG_TITLE", 254, 278, {}};
        // The buttons are 34 wide at a step of 36, which puts them at x 2, 38, 74, 110 and 146.
        for (int i = 0; i < 5; ++i)
            t.controls.push_back({kvt::CtrlKind::Button, kTabs[i].nButton, 2 + i * 36, 2, 34, 32, L""});
        kvt::RegisterDialogTemplate(IDD_MODIFYCHANGE, t);
    }
};

}  // namespace

CDlgModifyChange::CDlgModifyChange() : CDialogEx(IDD_MODIFYCHANGE)
{
    static CPaneTemplate s_template;
}

CDlgModifyChange::~CDlgModifyChange()
{
    // The pages' windows live inside the pane's: they go first.
    for (CDlgModifyChangePage* p : RefreshOrder())
        if (p->m_hWnd)
            p->DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

CDlgModifyChangePage* CDlgModifyChange::GetPage(int nTab)
{
    // Tabs count from 1. The loops over tabs 1 to 5 use the result without a null test, so a
    // change in the number of tabs has to reach them as well.
    switch (nTab) {
        case 1:
            return &m_pageMove;
        case 2:
            return &m_pageRotate;
        case 3:
            return &m_pageMirror;
        case 4:
            return &m_pageSize;
        case 5:
            return &m_pageSlope;
        default:
            return nullptr;
    }
}

std::vector<CDlgModifyChangePage*> CDlgModifyChange::RefreshOrder()
{
    // Slope comes before Size here, unlike in the tab order, so a position in this list is not a
    // tab number; GetPage maps those.
    return {&m_pageMove, &m_pageRotate, &m_pageMirror, &m_pageSlope, &m_pageSize};
}

bool CDlgModifyChange::CreatePane(CWnd* pParent)
{
    // An existing window counts as success, and no second one is made.
    return m_hWnd || Create(IDD_MODIFYCHANGE, pParent);
}

BOOL CDlgModifyChange::OnInitDialog()
{
    if (m_bInitialised)
        return TRUE;
    CDialogEx::OnInitDialog();
    for (int tab = 1; tab <= 5; ++tab) {
        CDlgModifyChangePage* page = GetPage(tab);
        // The page is bound before Create, so it has its document and view by the time its own
        // window is set up. A document of another type is passed on as null.
        page->SetDocView(dynamic_cast<COrvCADDoc*>(m_pDoc), m_pView);
        page->Create(page->GetTemplateID(), this);
        // A page lives inside the pane, not as a window of its own.
        kvt::OnUiVoid([&] {
            QWidget* w = page->GetWidget();
            if (w && GetWidget()) {
                w->setParent(GetWidget(), Qt::Widget);
                w->move(kPageX, kPageY);
            }
        });
    }
    SelectTab(2);
    SelectTab(1);
    // Set last, so that the two SelectTab calls above only switch pages and do not yet read the
    // selection.
    m_bInitialised = 1;
    return TRUE;
}

void CDlgModifyChange::OnCancel()
{
    // Closing only hides: the windows and the pages' values stay, and ShowPane brings them back.
    if (m_pHost)
        m_pHost->ShowPane(FALSE, FALSE, FALSE);
    else
        ShowWindow(SW_HIDE);
}

void CDlgModifyChange::SelectTab(int nTab)
{
    if (nTab < 1 || nTab > 5)
        return;
    m_nCurTab = nTab;
    for (int i = 0; i < 5; ++i) {
        CDlgModifyChangePage::SetButtonPicture(this, kTabs[i].nButton, kTabs[i].pszIcon, kTabs[i].pszTipKey,
                                               i + 1 == nTab);
        if (CWnd* b = GetDlgItem(kTabs[i].nButton))
            b->Invalidate();
    }
    for (int tab = 1; tab <= 5; ++tab)
        if (CDlgModifyChangePage* page = GetPage(tab); page->m_hWnd)
            page->ShowWindow(tab == nTab ? SW_SHOW : SW_HIDE);
    // A page's values may date from before another page's transform (a
    // move refreshes no page): the page shown reads the selection again.
    // Only a change of page: every key typed on the pane selects the current one again.
    if (CDlgModifyChangePage* page = GetPage(nTab); m_bInitialised && page->m_hWnd && nTab != m_nShownTab)
        page->RefreshFromSelection();
    m_nShownTab = nTab;
}

void CDlgModifyChange::SetDocView(CBaseDoc* pDoc, CBaseView* pView)
{
    m_pDoc = pDoc;
    m_pView = pView;
    // Every binding reaches the pages, so that the notices of whichever
    // document is bound now find them.
    for (CDlgModifyChangePage* p : RefreshOrder())
        p->SetDocView(dynamic_cast<COrvCADDoc*>(pDoc), pView);
    if (m_hWnd)
        RefreshPages();
}

void CDlgModifyChange::RefreshPages()
{
    for (CDlgModifyChangePage* p : RefreshOrder())
        if (p->m_hWnd)
            p->RefreshFromSelection();
}

void CDlgModifyChange::ShowPane(CBaseDoc* pDoc, CBaseView* pView, int nTab)
{
    CWnd* parent = AfxGetMainWnd();
    if (!m_hWnd) {
        // OnInitDialog runs inside CreatePane and hands these two to the pages, so they must be
        // set first.
        m_pDoc = pDoc;
        m_pView = pView;
        if (!CreatePane(m_pHost ? static_cast<CWnd*>(m_pHost) : parent))
            return;
        // Done only when the window has just been made, because EmbedInHost installs a layout on
        // the host's widget.
        if (m_pHost)
            EmbedInHost();
    }
    SetDocView(pDoc, pView);
    // Tab 0 leaves the current tab as it is.
    if (nTab)
        SelectTab(nTab);
    RefreshPages();
    if (m_pHost) {
        ShowWindow(SW_SHOW);
        m_pHost->ShowPane(TRUE, FALSE, TRUE);
    } else {
        CenterWindow(parent);
        ShowWindow(SW_SHOWNORMAL);
    }
    SetFocus();
}

void CDlgModifyChange::EmbedInHost()
{
    kvt::OnUiVoid([&] {
        QWidget* w = GetWidget();
        QWidget* inner = m_pHost->GetWidget();
        if (!w || !inner)
            return;
        // The pages keep their places in a window of the template's size;
        // the pane is at least that size.
        const QSize size = w->size();
        // Qt hides a widget when its parent changes; ShowPane shows it again afterwards.
        w->setParent(inner, Qt::Widget);
        w->setFixedSize(size);
        auto* box = new QVBoxLayout(inner);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(w, 0, Qt::AlignLeft | Qt::AlignTop);
        // The stretch takes up spare height, so the dialog stays at the top of a taller pane.
        box->addStretch(1);
        inner->setMinimumSize(size);
    });
}

void CDlgModifyChange::ForgetDocument(CDocument* pDoc)
{
    if (pDoc && pDoc == m_pDoc)
        SetDocView(nullptr, nullptr);
}

void CDlgModifyChange::ForgetView(CView* pView)
{
    // Without its view a document's selection cannot be transformed here.
    if (pView && pView == m_pView)
        SetDocView(nullptr, nullptr);
}

void CDlgModifyChange::NotifyRefresh(CDocument* pDoc)
{
    if (!m_hWnd || !pDoc || pDoc != m_pDoc)
        return;
    // Posted and not sent, so the caller can finish its change to the document before the pages
    // react.
    for (CDlgModifyChangePage* p : RefreshOrder())
        if (p->m_hWnd)
            p->PostMessage(p->GetRefreshMessage(), 0, 0);
}

void CDlgModifyChange::NotifyEnable(CDocument* pDoc, bool bEnable)
{
    if (!m_hWnd || !pDoc || pDoc != m_pDoc)
        return;
    // lParam carries the new state, 1 for enabled and 0 for disabled.
    for (CDlgModifyChangePage* p : RefreshOrder())
        if (p->m_hWnd)
            p->PostMessage(p->GetEnableMessage(), 0, bEnable ? 1 : 0);
}

BOOL CDlgModifyChange::PreTranslateMessage(MSG* pMsg)
{
    // The arrows go round: Left on tab 1 leads to 5, Right on tab 5 leads to 1. m_nCurTab moves at
    // once, so quick presses add up even before the posted commands are handled.
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_LEFT || pMsg->wParam == VK_UP)
            m_nCurTab = m_nCurTab <= 1 ? 5 : m_nCurTab - 1;
        else if (pMsg->wParam == VK_RIGHT || pMsg->wParam == VK_DOWN)
            m_nCurTab = m_nCurTab >= 5 ? 1 : m_nCurTab + 1;
        // Stands in for a click on the tab's button: tab 3 sends IDC_TAB_MOVE + 2. This needs the
        // five button IDs to be consecutive and in tab order.
        PostMessage(WM_COMMAND, MAKEWPARAM(IDC_TAB_MOVE + m_nCurTab - 1, BN_CLICKED), 0);
    }
    return CDialogEx::PreTranslateMessage(pMsg);
}

/*
 * Runs a frame window: it builds the widget, client view and menu bar, routes commands, keeps the
 * list of panes and decides what closing means. LoadFrame creates the window, whose OnCreate
 * builds the view, and only then attaches the menu and the saved state. The active view and the
 * panes are held as window handles and looked up at each use. Closing the main window closes all
 * documents, closing a document's last frame closes that document, and otherwise only this window
 * goes.
 */
#include "FrameWnd.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "ActionCmdUI.h"
#include "BasePane.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FrameMainWindow.h"
#include "MFCStatusBar.h"
#include "Menu.h"
#include "OnUi.h"
#include "View.h"
#include "WidgetText.h"
#include "WinApp.h"
#include "WinAppEx.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd()
{
    if (m_hWnd)
        DestroyWindow();
    m_pMenu = nullptr;
}

QWidget* CFrameWnd::CreateWidget(QWidget* pParent)
{
    return new kvt::CFrameMainWindow(pParent);
}

QMainWindow* CFrameWnd::GetMainWindow() const
{
    return qobject_cast<QMainWindow*>(GetWidget());
}

void CFrameWnd::PostNcDestroy()
{
    // With auto-delete on, the frame must live on the heap, and nobody may touch the object after
    // its window is destroyed.
    if (m_bAutoDelete)
        delete this;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    // WS_VISIBLE is masked out so that the frame stays hidden while it is half built;
    // ActivateFrame shows it later. pContext travels as the creation parameter and comes back in
    // OnCreate.
    if (!CreateEx(0, L"KvtFrame", AfxGetAppName(), dwDefaultStyle & ~WS_VISIBLE, 0, 0, 1024, 768,
                  pParentWnd ? pParentWnd->m_hWnd : nullptr, 0, pContext))
        return FALSE;
    // The menu registered under the frame's resource id becomes its menu bar.
    auto menu = std::make_unique<CMenu>();
    if (menu->LoadMenu(nIDResource)) {
        // The frame owns this menu and also keeps its handle, so OnUpdateFrameMenu can return to
        // it after another menu was shown.
        m_pMenuDefault = std::move(menu);
        m_hMenuDefault = m_pMenuDefault->m_hMenu;
        SetMenu(m_pMenuDefault.get());
    }
    // A top-level frame takes the saved workspace state (bars and panes exist now).
    if (auto* pApp = dynamic_cast<CWinAppEx*>(AfxGetApp()); pApp && !pParentWnd)
        pApp->OnFrameLoaded(this);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    auto* pContext = lpcs ? static_cast<CCreateContext*>(lpcs->lpCreateParams) : nullptr;
    // By the Win32 convention, -1 from WM_CREATE rejects the window, so a view that cannot be made
    // fails the frame as well.
    return OnCreateClient(lpcs, pContext) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* o = pContext->m_pNewViewClass->CreateObject();
    auto* pView = dynamic_cast<CWnd*>(o);
    // The run-time class may produce something that is not a window; that object is deleted here,
    // and deleting null does nothing.
    if (!pView) {
        delete o;
        return nullptr;
    }
    RECT r{0, 0, 0, 0};
    // A failed view deletes itself with its window.
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, r, this, nID, pContext))
        return nullptr;
    PlaceClientWindow(pView);
    // Only the first view becomes active on its own; later ones wait for SetActiveView.
    if (auto* v = dynamic_cast<CView*>(pView); v && !m_hViewActive)
        m_hViewActive = v->m_hWnd;
    return pView;
}

void CFrameWnd::PlaceClientWindow(CWnd* pWnd)
{
    // QMainWindow takes ownership of its central widget, so placing another one later disposes of
    // the first.
    if (QMainWindow* mw = GetMainWindow(); mw && pWnd && pWnd->GetWidget())
        mw->setCentralWidget(pWnd->GetWidget());
}

CView* CFrameWnd::GetActiveView() const
{
    return dynamic_cast<CView*>(FromHandle(m_hViewActive));
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* pOld = GetActiveView();
    if (pOld == pViewNew)
        return;
    // The handle changes before the notices, so a view that calls GetActiveView inside
    // OnActivateView already gets the new one. The old view is told before the new one.
    m_hViewActive = pViewNew ? pViewNew->m_hWnd : nullptr;
    if (bNotify) {
        if (pOld)
            pOld->OnActivateView(FALSE, pViewNew, pOld);
        if (pViewNew)
            pViewNew->OnActivateView(TRUE, pViewNew, pOld);
    }
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    CView* pView = GetActiveView();
    // Without an active view the document's first one stands in, but it is made active only when
    // the frame is to be shown.
    if (!pView && pDoc && !pDoc->GetViews().empty())
        pView = pDoc->GetViews().front();
    if (bMakeVisible && pView)
        SetActiveView(pView);
    // Every view of this frame gets its first update.
    if (QWidget* w = GetWidget()) {
        // Handles are collected first and looked up again before each send, because an initial
        // update can run code that creates or destroys views. The GetWidget comparison drops
        // widgets that are only a part of a view, so a view is not listed once per inner widget.
        std::vector<HWND> views;
        for (QWidget* c : w->findChildren<QWidget*>())
            if (auto* v = dynamic_cast<CView*>(FromWidget(c)); v && v->GetWidget() == c)
                views.push_back(v->m_hWnd);
        for (HWND h : views)
            if (CWnd* v = FromHandle(h))
                v->SendMessage(WM_INITIALUPDATE);
    }
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible)
        ActivateFrame();
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // -1 stands for no particular show command and becomes SW_SHOW.
    ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow);
    BringWindowToTop();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* pDoc = GetActiveDocument();
    if (!bAddToTitle || !pDoc)
        return;
    // An application named "Editor" with a document titled "a.txt" gives "Editor - a.txt".
    CString title = AfxGetAppName();
    title += L" - ";
    title += pDoc->GetTitle();
    SetWindowText(title);
}

void CFrameWnd::OnClose()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd == this) {
        // The main window: every document is asked first, then all close.
        if (!pApp->SaveAllModified())
            return;
        // The state is saved after the last point where the user can cancel and before documents
        // and frame are torn down, while the layout can still be read.
        if (auto* pAppEx = dynamic_cast<CWinAppEx*>(pApp); pAppEx && pAppEx->m_bSaveState)
            pAppEx->SaveState();
        pApp->CloseAllDocuments(FALSE);
        DestroyWindow();
        return;
    }
    CDocument* pDoc = GetActiveDocument();
    if (pDoc && !pDoc->CanCloseFrame(this))
        return;
    if (pDoc && pDoc->m_bAutoDelete) {
        // A view under another parent frame keeps the document alive: with two frames, closing one
        // calls PreCloseFrame and destroys just this window. When no such view is found, the
        // document itself is closed.
        bool otherFrame = false;
        for (CView* v : pDoc->GetViews())
            if (v->GetParentFrame() != this)
                otherFrame = true;
        if (!otherFrame) {
            // No member may be used after this call, since PostNcDestroy can delete the frame
            // along with its window.
            pDoc->OnCloseDocument();  // destroys this frame too
            return;
        }
        pDoc->PreCloseFrame(this);
    }
    DestroyWindow();
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    // The first taker ends the search, so the active view can override a command that the frame
    // or, last, the application also handles.
    if (CView* v = GetActiveView(); v && v->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

QAction* CFrameWnd::AddCommand(UINT nID, LPCTSTR lpszText)
{
    return kvt::OnUi<QAction*>([&]() -> QAction* {
        QWidget* w = GetWidget();
        if (!w)
            return nullptr;
        // A new map slot starts as null and is filled below through the reference. A second call
        // with the same id returns the existing action and ignores lpszText.
        QAction*& a = m_commands[nID];
        if (!a) {
            a = new QAction(kvt::ToQString(lpszText), w);
            kvt::SetActionCommand(a, nID);
            // The lambda keeps the handle instead of this and looks the window up at each trigger,
            // so it does not depend on the frame object still being there.
            HWND h = m_hWnd;
            QObject::connect(a, &QAction::triggered, a, [h, nID] {
                if (CWnd* p = CWnd::FromHandle(h))
                    p->SendMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
            });
            w->addAction(a);
        }
        return a;
    });
}

QAction* CFrameWnd::GetCommand(UINT nID) const
{
    // find adds nothing for an unknown id; operator[] would leave a null action for
    // OnIdleUpdateCmdUI to walk into.
    auto it = m_commands.find(nID);
    return it == m_commands.end() ? nullptr : it->second;
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    for (auto& [id, action] : m_commands) {
        kvt::CActionCmdUI ui(action);
        ui.DoUpdate(this, TRUE);
    }
    // A copy is walked because an update may add or remove panes, which would invalidate iterators
    // into m_panes.
    const std::vector<HWND> panes = m_panes;
    for (HWND h : panes)
        if (auto* p = dynamic_cast<CBasePane*>(FromHandle(h)))
            p->OnUpdateCmdUI(this, TRUE);
}

CBasePane* CFrameWnd::GetPane(UINT nID) const
{
    for (HWND h : m_panes)
        if (auto* p = dynamic_cast<CBasePane*>(FromHandle(h)); p && UINT(p->GetDlgCtrlID()) == nID)
            return p;
    return nullptr;
}

void CFrameWnd::OnPaneCheck(UINT nID)
{
    if (CBasePane* p = GetPane(nID)) {
        // The pane's current visibility is inverted, so the same command shows and hides it; an id
        // without a pane does nothing.
        ShowPane(p, !p->IsVisible(), FALSE, FALSE);
        RecalcLayout();
    }
}

void CFrameWnd::OnUpdatePaneMenu(CCmdUI* pCmdUI)
{
    CBasePane* p = GetPane(pCmdUI->m_nID);
    // An id without a pane leaves the item disabled and unchecked.
    pCmdUI->Enable(p != nullptr);
    pCmdUI->SetCheck(p && p->IsVisible());
}

void CFrameWnd::AddPane(CBasePane* pPane)
{
    // Each handle is listed once. DockPane calls this every time, and a double entry would get two
    // updates per idle pass.
    if (pPane && std::find(m_panes.begin(), m_panes.end(), pPane->m_hWnd) == m_panes.end())
        m_panes.push_back(pPane->m_hWnd);
}

void CFrameWnd::RemovePane(CBasePane* pPane)
{
    // The handle is the key, so a pane has to be removed while its m_hWnd is still set.
    if (pPane)
        m_panes.erase(std::remove(m_panes.begin(), m_panes.end(), pPane->m_hWnd), m_panes.end());
}

namespace {
Qt::DockWidgetArea AreaOf(UINT nDockBarID, DWORD alignment)
{
    // A named dock bar wins over the alignment bits. Those are tested in the order left, right,
    // bottom, so a value with both left and bottom set gives left, and one with none of the three
    // gives top.
    switch (nDockBarID) {
        case AFX_IDW_DOCKBAR_TOP:
            return Qt::TopDockWidgetArea;
        case AFX_IDW_DOCKBAR_LEFT:
            return Qt::LeftDockWidgetArea;
        case AFX_IDW_DOCKBAR_RIGHT:
            return Qt::RightDockWidgetArea;
        case AFX_IDW_DOCKBAR_BOTTOM:
            return Qt::BottomDockWidgetArea;
        default:
            break;
    }
    if (alignment & CBRS_ALIGN_LEFT)
        return Qt::LeftDockWidgetArea;
    if (alignment & CBRS_ALIGN_RIGHT)
        return Qt::RightDockWidgetArea;
    if (alignment & CBRS_ALIGN_BOTTOM)
        return Qt::BottomDockWidgetArea;
    return Qt::TopDockWidgetArea;
}
Qt::ToolBarArea ToolBarAreaOf(Qt::DockWidgetArea a)
{
    switch (a) {
        case Qt::LeftDockWidgetArea:
            return Qt::LeftToolBarArea;
        case Qt::RightDockWidgetArea:
            return Qt::RightToolBarArea;
        case Qt::BottomDockWidgetArea:
            return Qt::BottomToolBarArea;
        default:
            return Qt::TopToolBarArea;
    }
}
}  // namespace

void CFrameWnd::DockPane(CBasePane* pBar, UINT nDockBarID, LPCRECT)
{
    if (!pBar)
        return;
    // Listing comes first, so a pane that keeps its place or has no outer widget yet is still
    // found by GetPane and updated at idle.
    AddPane(pBar);
    kvt::OnUiVoid([&] {
        QMainWindow* mw = GetMainWindow();
        QWidget* outer = pBar->GetOuterWidget();
        if (!mw || !outer)
            return;
        const Qt::DockWidgetArea area = AreaOf(nDockBarID, pBar->GetCurrentAlignment());
        if (auto* dock = qobject_cast<QDockWidget*>(outer)) {
            const Qt::DockWidgetArea now = mw->dockWidgetArea(dock);
            if (now == Qt::NoDockWidgetArea) {
                mw->addDockWidget(area, dock);
                return;
            }
            // Docked already (a restored layout keeps its place unless another
            // side is named). Qt's layout would keep a second item for a dock
            // added twice, which dangles once the pane is laid out again.
            if (nDockBarID == 0 || now == area)
                return;
            // removeDockWidget hides the dock, so its state is read before and restored after the
            // move. isHidden tells the dock's own setting, which stays false for a shown dock
            // whose frame is not visible yet.
            const bool shown = !dock->isHidden();
            mw->removeDockWidget(dock);
            mw->addDockWidget(area, dock);
            dock->setVisible(shown);
        } else if (auto* bar = qobject_cast<QToolBar*>(outer)) {
            // A placed bar stays where it is unless a side is named: adding
            // it again takes its layout item out and frees it.
            if (nDockBarID == 0 && mw->toolBarArea(bar) != Qt::NoToolBarArea && bar->parentWidget() == mw)
                return;
            mw->addToolBar(ToolBarAreaOf(area), bar);
        }
    });
}

void CFrameWnd::ShowPane(CBasePane* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate)
{
    if (pBar)
        pBar->ShowPane(bShow, bDelay, bActivate);
}

void CFrameWnd::RecalcLayout(BOOL)
{
    kvt::OnUiVoid([&] {
        if (QWidget* w = GetWidget())
            w->updateGeometry();
    });
}

BOOL CFrameWnd::SetMenu(CMenu* pMenu)
{
    // Only the pointer is kept, so the menu must outlive its time on this frame. Null empties the
    // menu bar.
    m_pMenu = pMenu;
    DrawMenuBar();
    return TRUE;
}

void CFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
    // A null handle asks for the default menu; if the wanted menu is already set, or there is no
    // default, the bar is left alone.
    if (!hMenuAlt)
        hMenuAlt = m_hMenuDefault;
    if (!hMenuAlt || (m_pMenu && m_pMenu->m_hMenu == hMenuAlt))
        return;
    SetMenu(hMenuAlt == m_hMenuDefault ? m_pMenuDefault.get() : CMenu::FromHandle(hMenuAlt));
}

void CFrameWnd::DrawMenuBar()
{
    kvt::OnUiVoid([&] {
        QMainWindow* mw = GetMainWindow();
        if (!mw)
            return;
        // menuBar() creates the bar on first use, so the frame needs no separate step for it.
        QMenuBar* bar = mw->menuBar();
        QList<QAction*> actions;
        // Without a menu the list stays empty, and the code below then clears a bar that still
        // shows entries.
        if (m_pMenu && m_pMenu->GetQMenu()) {
            m_pMenu->SetOwner(m_hWnd);
            actions = m_pMenu->GetQMenu()->actions();
        }
        // The menus the bar shows already (captions changed): their actions
        // show the new texts; taking them out and in again lays the bar out twice.
        if (bar->actions() == actions)
            return;
        bar->clear();
        bar->addActions(actions);
    });
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText)
{
    // The first status bar pane that has at least one field takes the text in field 0. Only when
    // none is found does the text go to Qt's own status bar, which statusBar() creates if the
    // window has none.
    for (HWND h : m_panes)
        if (auto* bar = dynamic_cast<CMFCStatusBar*>(FromHandle(h)); bar && bar->GetCount() > 0) {
            bar->SetPaneText(0, lpszText);
            return;
        }
    const QString text = kvt::ToQString(lpszText);
    kvt::OnUiVoid([&] {
        if (QMainWindow* mw = GetMainWindow())
            mw->statusBar()->showMessage(text);
    });
}

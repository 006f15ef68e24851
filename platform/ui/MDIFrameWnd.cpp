/*
 * Builds the main window around a QMdiArea and keeps track of the active document frame in
 * m_hActiveChild. Activation reaches OnChildActivated either from the area's signal or from
 * MDIActivate, and the stored handle keeps one switch from being announced twice. The old child is
 * told first, then the new one, then the frame's tab messages go out. Commands and idle updates
 * find their child through MDIGetActive.
 */
#include "MDIFrameWnd.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "FrameMainWindow.h"
#include "MDIChildWnd.h"
#include "OnUi.h"
#include "View.h"

IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTile)
ON_COMMAND(ID_WINDOW_TILE_VERT, OnWindowTile)
// Here, not in every frame: a document frame, asked first, has no bars.
ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnPaneCheck)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnUpdatePaneMenu)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;

CMDIFrameWnd::~CMDIFrameWnd()
{
    // Done here while m_tabs and this class's overrides still exist; in a base destructor, virtual
    // calls would no longer reach them.
    if (m_hWnd)
        DestroyWindow();
}

QWidget* CMDIFrameWnd::CreateWidget(QWidget* pParent)
{
    auto* mw = new kvt::CFrameMainWindow(pParent);
    auto* area = new QMdiArea(mw);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mw->setCentralWidget(area);
    m_tabs.SetArea(area);
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [this, mw](QMdiSubWindow* sub) {
        // Qt sends null when no sub-window is active any more; m_hActiveChild then keeps the last
        // child. Signals arriving while mw is not mapped to this object are dropped as well.
        if (!sub || CWnd::FromWidget(mw) != this)
            return;
        if (auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(sub)))
            OnChildActivated(child);
    });
    return mw;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    // No view is created here: the area made in CreateWidget already fills the client area.
    return TRUE;
}

QMdiArea* CMDIFrameWnd::GetMdiArea() const
{
    QMainWindow* mw = GetMainWindow();
    return mw ? qobject_cast<QMdiArea*>(mw->centralWidget()) : nullptr;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const
{
    std::vector<CMDIChildWnd*> out;
    kvt::OnUiVoid([&] {
        if (QMdiArea* area = GetMdiArea())
            for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder))
                if (auto* c = dynamic_cast<CMDIChildWnd*>(FromWidget(s)))
                    out.push_back(c);
    });
    return out;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    CMDIChildWnd* child = kvt::OnUi<CMDIChildWnd*>([&]() -> CMDIChildWnd* {
        QMdiArea* area = GetMdiArea();
        if (!area)
            return nullptr;
        // Qt's current sub-window comes first, then the remembered handle, then the activation
        // history.
        if (QMdiSubWindow* s = area->currentSubWindow())
            if (auto* c = dynamic_cast<CMDIChildWnd*>(FromWidget(s)))
                return c;
        // Without window activation (no screen) the last activated child counts.
        if (auto* c = dynamic_cast<CMDIChildWnd*>(FromHandle(m_hActiveChild)))
            return c;
        // This order puts the most recently activated window last, hence back().
        const QList<QMdiSubWindow*> list = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        return list.isEmpty() ? nullptr : dynamic_cast<CMDIChildWnd*>(FromWidget(list.back()));
    });
    if (pbMaximized)
        *pbMaximized = child && child->IsZoomed();
    return child;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    auto* child = dynamic_cast<CMDIChildWnd*>(pWndActivate);
    if (!child)
        return;
    kvt::OnUiVoid([&] {
        QMdiArea* area = GetMdiArea();
        auto* sub = qobject_cast<QMdiSubWindow*>(child->GetWidget());
        if (!area || !sub)
            return;
        // Tells whether Qt's signal already did the work. Going from A to B, a signal during the
        // call sets the handle to B and the test below fails; without one the handle is still A
        // and OnChildActivated is called directly.
        const HWND before = m_hActiveChild;
        area->setActiveSubWindow(sub);
        // Qt activates only shown windows of an active frame: keep the choice
        // anyway.
        if (m_hActiveChild == before && before != child->m_hWnd)
            OnChildActivated(child);
    });
}

void CMDIFrameWnd::OnChildActivated(CMDIChildWnd* pNew)
{
    const HWND hOld = m_hActiveChild;
    if (hOld == pNew->m_hWnd)
        return;
    // Stored before anyone is told, so a nested call for the same child returns at the test above.
    m_hActiveChild = pNew->m_hWnd;
    auto* pOld = dynamic_cast<CMDIChildWnd*>(FromHandle(hOld));
    if (pOld)
        pOld->OnMDIActivate(FALSE, pNew, pOld);
    pNew->OnMDIActivate(TRUE, pNew, pOld);
    // Both messages follow the switch, so even a handler of the first one runs after the children
    // were told. They carry the tab index and a pointer to m_tabs.
    const int index = m_tabs.GetActiveTab();
    SendMessage(AFX_WM_CHANGING_ACTIVE_TAB, (WPARAM)index, reinterpret_cast<LPARAM>(&m_tabs));
    SendMessage(AFX_WM_CHANGE_ACTIVE_TAB, (WPARAM)index, reinterpret_cast<LPARAM>(&m_tabs));
}

void CMDIFrameWnd::OnChildDestroying(CMDIChildWnd* pChild)
{
    kvt::OnUiVoid([&] {
        // The frame going takes its children along: nothing to hand over.
        if (IsDestroying()) {
            m_hActiveChild = nullptr;
            return;
        }
        const bool wasActive = m_hActiveChild == pChild->m_hWnd;
        // There is no break in the loop: each match overwrites the former one, so the most recent
        // remains. With the history A, C, B and B closing, next ends as C.
        QMdiSubWindow* next = nullptr;
        if (QMdiArea* area = GetMdiArea())
            for (QMdiSubWindow* s : area->subWindowList(QMdiArea::ActivationHistoryOrder))
                if (s != pChild->GetWidget() && dynamic_cast<CMDIChildWnd*>(FromWidget(s)))
                    next = s;
        // Cleared before the handover, so OnChildActivated does not take the closing child for the
        // old one and notify it.
        if (wasActive)
            m_hActiveChild = nullptr;
        // If an inactive child closes while others remain, the activation stays where it is.
        if (next) {
            // The most recently active of the others takes over.
            if (wasActive)
                MDIActivate(FromWidget(next));
            return;
        }
        // The last document frame: the frame's own menu comes back.
        pChild->OnMDIActivate(FALSE, nullptr, pChild);
    });
}

void CMDIFrameWnd::OnArea(void (QMdiArea::*op)())
{
    kvt::OnUiVoid([&] {
        if (QMdiArea* area = GetMdiArea())
            (area->*op)();
    });
}

void CMDIFrameWnd::MDINext()
{
    OnArea(&QMdiArea::activateNextSubWindow);
}

void CMDIFrameWnd::MDIPrev()
{
    OnArea(&QMdiArea::activatePreviousSubWindow);
}

void CMDIFrameWnd::MDICascade()
{
    OnArea(&QMdiArea::cascadeSubWindows);
}

void CMDIFrameWnd::MDITile()
{
    OnArea(&QMdiArea::tileSubWindows);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* c = MDIGetActive();
    // Without a child the frame itself is returned, so callers get no null.
    return c ? static_cast<CFrameWnd*>(c) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    CMDIChildWnd* c = MDIGetActive();
    return c ? c->GetActiveDocument() : nullptr;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    // The frame's own message map sees only what the child leaves unhandled.
    if (CMDIChildWnd* c = MDIGetActive(); c && c->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMDIFrameWnd::OnIdleUpdateCmdUI()
{
    CFrameWnd::OnIdleUpdateCmdUI();
    if (CMDIChildWnd* c = MDIGetActive())
        c->OnIdleUpdateCmdUI();
}

/*
 * Connects a document's frame, shown as a QMdiSubWindow, to the MDI frame that holds it.
 * Activation is requested from the MDI frame, which answers through OnMDIActivate; that passes the
 * change to the active view and then to the menu bar. Creation and destruction both go through the
 * MDI frame too, found each time from the stored handle.
 */
#include "MDIChildWnd.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "Document.h"
#include "MDIFrameWnd.h"
#include "MultiDocTemplate.h"
#include "OnUi.h"
#include "UiThread.h"
#include "View.h"
#include "WidgetText.h"
#include "WinApp.h"

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

CMDIChildWnd::CMDIChildWnd()
{
    // LoadFrame may delete the object when it fails, so it must come from new and not be touched
    // after that.
    m_bAutoDelete = TRUE;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    return dynamic_cast<CMDIFrameWnd*>(FromHandle(m_hMDIFrame));
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    auto* pFrame = dynamic_cast<CMDIFrameWnd*>(pParentWnd ? pParentWnd : AfxGetMainWnd());
    if (!pFrame || !pFrame->GetMdiArea()) {
        // Nothing was created: the object is still the caller's to end.
        if (m_bAutoDelete)
            delete this;
        return FALSE;
    }
    m_nIDResource = nIDResource;
    // Must be set before CreateEx: CreateWidget finds the area through GetMDIFrame, which resolves
    // this handle.
    m_hMDIFrame = pFrame->m_hWnd;
    if (auto* pTemplate = dynamic_cast<CMultiDocTemplate*>(pContext ? pContext->m_pNewDocTemplate : nullptr))
        m_hMenuShared = pTemplate->m_hMenuShared;
    // WS_VISIBLE is masked out, so the frame stays hidden until ActivateFrame shows it.
    return CreateEx(0, L"KvtMDIChild", L"", (dwDefaultStyle | WS_CHILD) & ~WS_VISIBLE, 0, 0, 0, 0, pFrame->m_hWnd, 0,
                    pContext);
}

QWidget* CMDIChildWnd::CreateWidget(QWidget*)
{
    CMDIFrameWnd* pFrame = GetMDIFrame();
    QMdiArea* area = pFrame ? pFrame->GetMdiArea() : nullptr;
    if (!area)
        return nullptr;
    auto* sub = new QMdiSubWindow;
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    area->addSubWindow(sub);
    return sub;
}

void CMDIChildWnd::PlaceClientWindow(CWnd* pWnd)
{
    kvt::OnUiVoid([&] {
        auto* sub = qobject_cast<QMdiSubWindow*>(GetWidget());
        if (sub && pWnd && pWnd->GetWidget())
            sub->setWidget(pWnd->GetWidget());
    });
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow);
    MDIActivate();
}

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->MDIActivate(this);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* pDoc = GetActiveDocument();
    if (bAddToTitle && pDoc)
        SetWindowText(pDoc->GetTitle());
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd*)
{
    if (CView* v = GetActiveView())
        v->OnActivateView(bActivate, bActivate ? v : nullptr, bActivate ? nullptr : v);
    OnUpdateFrameMenu(bActivate, pActivateWnd, nullptr);
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt)
{
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (!hMenuAlt)
        hMenuAlt = m_hMenuShared;
    if (!pFrame || !hMenuAlt)
        return;
    // When child A gives way to B, A gets FALSE with B as pActivateWnd and leaves the bar alone,
    // since B sets its own menu next.
    if (bActivate)
        pFrame->OnUpdateFrameMenu(hMenuAlt);
    else if (!pActivateWnd)
        pFrame->OnUpdateFrameMenu(nullptr);
}

BOOL CMDIChildWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    if (!kvt::IsUiThread())
        return kvt::OnUi<BOOL>([this] { return DestroyWindow(); });
    // Must precede the base call: OnChildDestroying still needs this frame's handle and widget.
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->OnChildDestroying(this);
    return CFrameWnd::DestroyWindow();
}

/*
 * Connects a view's window, its painting surface and its document. Creating the window runs
 * OnCreate, which gives the surface its handle and joins the document named in the create context.
 * WM_INITIALUPDATE then leads through OnInitialUpdate to OnUpdate, which invalidates the window,
 * and the paint event that follows ends in the derived class's OnDraw.
 */
#include "View.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "DC.h"
#include "Document.h"
#include "FrameWnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMsg)
END_MESSAGE_MAP()

namespace {
// The view's surface: painting goes to the view's OnDraw.
class CViewWidget : public QWidget {
public:
    // The handle starts null, so paint events draw nothing until OnCreate calls SetHandle.
    CViewWidget(CView* pView, QWidget* parent) : QWidget(parent), m_hView(nullptr), m_pView(pView)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }
    void SetHandle(HWND h) { m_hView = h; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Only while the view lives (the widget may outlive it by a moment).
        if (!m_hView || CWnd::FromHandle(m_hView) != m_pView)
            return;
        QPainter painter(this);
        CDC dc(&painter);
        m_pView->OnDraw(&dc);
    }

private:
    HWND m_hView;
    CView* m_pView;
};
}  // namespace

CView::CView() = default;

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

QWidget* CView::CreateWidget(QWidget* pParent)
{
    return new CViewWidget(this, pParent);
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (auto* w = dynamic_cast<CViewWidget*>(GetWidget()))
        w->SetHandle(m_hWnd);
    // The cast is unchecked: lpCreateParams must be null or point to a CCreateContext.
    auto* pContext = lpcs ? static_cast<CCreateContext*>(lpcs->lpCreateParams) : nullptr;
    if (pContext && pContext->m_pCurrentDoc)
        pContext->m_pCurrentDoc->AddView(this);
    return 0;
}

LRESULT CView::OnInitialUpdateMsg(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate()
{
    // Overrides of OnUpdate must accept this call's null sender and null hint.
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL, CView*, CView*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::PostNcDestroy()
{
    // Views must therefore be allocated with new, and nothing may touch the object afterwards.
    delete this;
}

// CView: a child window that shows a document. Views delete themselves
// when their window is destroyed, and leave their document then.
#pragma once

#include "CreateContext.h"
#include "Wnd.h"

class CDC;
class CDocument;
class CFrameWnd;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // Paints through OnDraw (the widget's paint event).
    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnInitialUpdate();
    // The document changed; the base repaints.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnActivateFrame(UINT /*nState*/, CFrameWnd* /*pFrameWnd*/) {}
    virtual BOOL PreCreateWindow(CREATESTRUCT& /*cs*/) { return TRUE; }

    // Commands go to the view, then to its document.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    LRESULT OnInitialUpdateMsg(WPARAM, LPARAM);
    QWidget* CreateWidget(QWidget* pParent) override;
    void PostNcDestroy() override;

    CDocument* m_pDocument = nullptr;  // not owned

    DECLARE_MESSAGE_MAP()

private:
    friend class CDocument;
};

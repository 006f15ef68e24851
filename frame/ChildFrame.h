// CChildFrame: the MDI child frame of one document: its ruler splitter and
// view, always maximised, with its own copies of the ruler, grid and
// guide-line display settings.
#pragma once

#include "MDIChildWndEx.h"
#include "RulerSplitterWnd.h"

class CCmdUI;
class CMainFrame;
struct tagDrawPar;

class CChildFrame : public CMDIChildWndEx {
    DECLARE_DYNCREATE(CChildFrame)
public:
    CChildFrame();

    BOOL PreCreateWindow(CREATESTRUCT& cs);
    void ActivateFrame(int nCmdShow = -1) override;
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) override;

    int m_bShowRuler = 1;
    int m_bShowGrid = 0;
    int m_bShowGuideLine = 1;
    CRulerSplitterWnd m_wndSplitter;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnClose();
    void OnViewRuler();
    void OnViewGrid();
    void OnViewGuideLine();
    void OnUpdateViewRuler(CCmdUI* pCmdUI);
    void OnUpdateViewGrid(CCmdUI* pCmdUI);
    void OnUpdateViewGuideLine(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    // Stores a toggled display setting where the drawing parameters live.
    static void StoreDisplay(BOOL tagDrawPar::*member, int value);
    void RedrawActiveView();

    CMainFrame* m_pMainFrame = nullptr;  // not owned
};

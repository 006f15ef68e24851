// CDlgModifyChange: the transform pane: a modeless window with five pages
// (Move, Rotate, Mirror, Size, Slope) chosen by picture tabs, bound to one
// document and view at a time.
#pragma once

#include "DlgModifyChangeMirror.h"
#include "DlgModifyChangeMove.h"
#include "DlgModifyChangeRotate.h"
#include "DlgModifyChangeSize.h"
#include "DlgModifyChangeSlope.h"

class CBaseDoc;
class CDockablePane;
class CBaseView;
class CDocument;
class CView;

#define IDD_MODIFYCHANGE 244
#define IDC_TAB_MOVE 2010
#define IDC_TAB_ROTATE 2011
#define IDC_TAB_MIRROR 2012
#define IDC_TAB_SIZE 2013
#define IDC_TAB_SLOPE 2014

class CDlgModifyChange : public CDialogEx {
    DECLARE_DYNAMIC(CDlgModifyChange)
public:
    CDlgModifyChange();
    ~CDlgModifyChange() override;

    // Binds pane and pages; with the window made, the pages re-read the
    // selection (Move, Rotate, Mirror, Slope, Size).
    void SetDocView(CBaseDoc* pDoc, CBaseView* pView);
    CBaseDoc* GetDoc() const { return m_pDoc; }
    // Creates the window (once) with the frame as parent.
    bool CreatePane(CWnd* pParent);
    // Binds, re-reads and shows the pane: in its docking pane when it has
    // one, else centred on the frame; nTab 1 to 5 makes that page current,
    // 0 keeps the current one.
    void ShowPane(CBaseDoc* pDoc, CBaseView* pView, int nTab);
    // The docking pane the window lives in (set before the first showing).
    void SetHost(CDockablePane* pHost) { m_pHost = pHost; }
    // Unbinds pane and pages from a document that is going.
    void ForgetDocument(CDocument* pDoc);
    void ForgetView(CView* pView);
    // The document's notices, posted to the pages when doc is the one bound.
    void NotifyRefresh(CDocument* pDoc);
    void NotifyEnable(CDocument* pDoc, bool bEnable);

    void OnTabMove() { SelectTab(1); }
    void OnTabRotate() { SelectTab(2); }
    void OnTabMirror() { SelectTab(3); }
    void OnTabSize() { SelectTab(4); }
    void OnTabSlope() { SelectTab(5); }
    void SelectTab(int nTab);
    int GetCurrentTab() const { return m_nCurTab; }
    bool IsInitialised() const { return m_bInitialised != 0; }
    // The page of tab nTab (1 to 5), null outside.
    CDlgModifyChangePage* GetPage(int nTab);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    CDlgModifyChangeMove m_pageMove;
    CDlgModifyChangeRotate m_pageRotate;
    CDlgModifyChangeSize m_pageSize;
    CDlgModifyChangeMirror m_pageMirror;
    CDlgModifyChangeSlope m_pageSlope;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    // The pages in refresh order.
    std::vector<CDlgModifyChangePage*> RefreshOrder();
    void RefreshPages();
    // Puts the window inside its docking pane.
    void EmbedInHost();

    CDockablePane* m_pHost = nullptr;  // not owned
    CBaseDoc* m_pDoc = nullptr;        // not owned
    CBaseView* m_pView = nullptr;      // not owned
    int m_nCurTab = 1;
    int m_nShownTab = 0;  // the page on show
    int m_bInitialised = 0;

    DECLARE_MESSAGE_MAP()
};

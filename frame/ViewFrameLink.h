// CViewFrameLink: the main frame's side of what the drawing views ask of it
// (status-bar panes, commands, the active view, the device state).
#pragma once

#include "ViewFrameCalls.h"

class CMainFrame;

class CViewFrameLink : public CViewFrameCalls {
public:
    explicit CViewFrameLink(CMainFrame* pFrame) : m_pFrame(pFrame) {}
    void RunCommand(UINT nID) override;
    void SetStatusText(UINT nID, const CString& text) override;
    CView* GetActiveView() override;
    int GetCurDevWorkState() override;
    void HideSortBar() override;
    void EditCut() override;
    bool GetShortcutCopy() override;
    void SetShortcutCopy(bool bCopied) override;
    void SelectionChanged() override;
    void FocusObjPropText() override;
    void ShowTransformPane(CView* pView, int nTab) override;
    void ViewGone(CView* pView) override;
    bool OverlayClick(CView* pView, const tagPOINTF& pt) override;
    bool OverlaySetCursor(CView* pView) override;
    bool GetOffsetValues(float& fLength, bool& bDeleteOld, bool& bArcTransition) override;
    void ToolChosen(int nKind) override;
    bool IsOffsetPaneShown() override;
    void HideOffsetPane() override;

private:
    CMainFrame* m_pFrame;  // not owned
};

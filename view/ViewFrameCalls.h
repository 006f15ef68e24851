// CViewFrameCalls: what the drawing view asks of the main frame (its
// commands, status bar and panes). The frame installs its implementation at
// start-up; until then a do-nothing default answers.
#pragma once

#include "ShapePoint.h"
#include "String.h"
#include "WinTypes.h"

class CView;

class CViewFrameCalls {
public:
    virtual ~CViewFrameCalls() = default;
    // Runs a frame command by id (the repeat-last-command table).
    virtual void RunCommand(UINT nID) { (void)nID; }
    // Text of the status-bar pane of command nID (0: the message pane).
    virtual void SetStatusText(UINT nID, const CString& text)
    {
        (void)nID;
        (void)text;
    }
    virtual CView* GetActiveView() { return nullptr; }
    // Non-zero while the current device marks.
    virtual int GetCurDevWorkState() { return 0; }
    virtual void HideSortBar() {}
    // The frame's cut command.
    virtual void EditCut() {}
    // Set by a copy: until then paste has nothing of ours.
    virtual bool GetShortcutCopy() { return false; }
    virtual void SetShortcutCopy(bool bCopied) { (void)bCopied; }
    // The view changed the selection or its shapes (panes follow).
    virtual void SelectionChanged() {}
    // The property pane's text field takes the keyboard focus.
    virtual void FocusObjPropText() {}
    // pView is going: nothing may keep it.
    virtual void ViewGone(CView* pView) { (void)pView; }
    // Shows the transform pane bound to the view and its document, on page
    // nTab (1 to 5; 0 keeps the current page).
    virtual void ShowTransformPane(CView* pView, int nTab)
    {
        (void)pView;
        (void)nTab;
    }

    // A left-button release in pView at pt (drawing units): the shaping
    // dialog, while it waits for its target there, overlays with the shape
    // clicked. True when the click was the dialog's.
    virtual bool OverlayClick(CView* pView, const tagPOINTF& pt)
    {
        (void)pView;
        (void)pt;
        return false;
    }
    // The offset pane's length, delete-old and arc-transition flags while
    // the pane is shown; false when it is hidden or its values are refused.
    virtual bool GetOffsetValues(float& fLength, bool& bDeleteOld, bool& bArcTransition)
    {
        (void)fLength;
        (void)bDeleteOld;
        (void)bArcTransition;
        return false;
    }

    // The cursor while the shaping dialog waits for its target click in
    // pView; false when it does not wait there.
    virtual bool OverlaySetCursor(CView* pView)
    {
        (void)pView;
        return false;
    }
    // A tool command switched the view to nKind: the offset pane goes, a
    // drawing toolbar is on screen (and the node-edit toolbar for node editing).
    virtual void ToolChosen(int nKind) { (void)nKind; }
    // The offset pane is on screen; its hiding.
    virtual bool IsOffsetPaneShown() { return false; }
    virtual void HideOffsetPane() {}

    static CViewFrameCalls& Get();
    // Not owned; null restores the default.
    static void Install(CViewFrameCalls* calls);
};

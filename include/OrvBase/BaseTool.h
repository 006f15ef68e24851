// CBaseTool: an interactive drawing tool of a view, fed the view's mouse
// events in drawing-view pixels. The view owns its current tool.
#pragma once

#include "WinTypes.h"

class CBaseView;

// Tool kinds (GetCadToolKind) the system tells apart.
#define CAD_TOOL_PICK 1
#define CAD_TOOL_EDITNODE 2
#define CAD_TOOL_CUT 3
#define CAD_TOOL_TEXT 9

class CBaseTool {
public:
    explicit CBaseTool(CBaseView* view) : m_pView(view) {}
    virtual int GetCadToolKind() const = 0;
    virtual ~CBaseTool() = default;
    CBaseTool(const CBaseTool&) = delete;
    CBaseTool& operator=(const CBaseTool&) = delete;

    virtual void OnRButtonUp(UINT nFlags, const POINT& pt) { (void)nFlags; (void)pt; }
    virtual void OnLButtonUp(UINT nFlags, const POINT& pt) { (void)nFlags; (void)pt; }
    virtual void OnMouseMove(UINT nFlags, const POINT& pt) { (void)nFlags; (void)pt; }
    virtual void OnLButtonDown(UINT nFlags, const POINT& pt) { (void)nFlags; (void)pt; }
    virtual void OnLButtonDblClk(UINT nFlags, const POINT& pt) { (void)nFlags; (void)pt; }
    virtual void OnRButtonDown(UINT nFlags, const POINT& pt) { (void)nFlags; (void)pt; }
    // TRUE when the tool used the wheel itself.
    virtual BOOL OnMouseWheel(UINT nFlags, short zDelta, const POINT& pt)
    {
        (void)nFlags; (void)zDelta; (void)pt;
        return FALSE;
    }
    // TRUE when the tool set the cursor.
    virtual BOOL OnSetCursor() { return FALSE; }
    // After the tool became the view's current one; 0 = ready.
    virtual int OnCreate() { return 0; }
    // The node-edit tool adds a node at its last clicked place.
    virtual BOOL AddNode() { return FALSE; }
    CBaseView* GetView() const { return m_pView; }

protected:
    CBaseView* m_pView; // not owned
};

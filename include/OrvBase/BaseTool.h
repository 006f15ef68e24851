// CBaseTool: an interactive drawing tool of a view. The view hands it its
// mouse events with the drawing point d (millimetres, y up) and the device
// point p; the view owns its current tool. A plain CBaseTool does nothing.
#pragma once

#include "ShapePoint.h"
#include "WinTypes.h"

class CBaseView;

// Tool kinds (GetCadToolKind) the system tells apart.
#define CAD_TOOL_PICK 1
#define CAD_TOOL_EDITNODE 2
#define CAD_TOOL_CUT 3
#define CAD_TOOL_TEXT 9

// Key and button state of mouse messages.
#ifndef MK_LBUTTON
#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
#define MK_MBUTTON 0x0010u
#endif

class CBaseTool {
public:
    explicit CBaseTool(CBaseView* view = nullptr) : m_pView(view) {}
    virtual int GetCadToolKind() const { return 0; }
    virtual ~CBaseTool() = default;
    CBaseTool(const CBaseTool&) = delete;
    CBaseTool& operator=(const CBaseTool&) = delete;

    virtual void OnRButtonUp(UINT nFlags, const POINT& p)
    {
        (void)nFlags;
        (void)p;
    }
    virtual void OnLButtonUp(UINT nFlags, const tagPOINTF& d, const POINT& p)
    {
        (void)nFlags;
        (void)d;
        (void)p;
    }
    virtual void OnMouseMove(UINT nFlags, const tagPOINTF& d, const POINT& p)
    {
        (void)nFlags;
        (void)d;
        (void)p;
    }
    // Non-zero when the tool took the press (its moves and release follow).
    virtual BOOL OnLButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p)
    {
        (void)nFlags;
        (void)d;
        (void)p;
        return FALSE;
    }
    virtual void OnLButtonDblClk(UINT nFlags, const tagPOINTF& d, const POINT& p)
    {
        (void)nFlags;
        (void)d;
        (void)p;
    }
    virtual void OnRButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p)
    {
        (void)nFlags;
        (void)d;
        (void)p;
    }
    // TRUE when the tool used the wheel itself.
    virtual BOOL OnMouseWheel(UINT nFlags, short zDelta, const POINT& p)
    {
        (void)nFlags;
        (void)zDelta;
        (void)p;
        return FALSE;
    }
    // A key pressed while the view has the focus; TRUE when the tool used it.
    virtual BOOL OnKeyDown(UINT nChar)
    {
        (void)nChar;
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
    CBaseView* m_pView;  // not owned
};

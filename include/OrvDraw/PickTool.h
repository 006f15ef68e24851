// CPickTool: the selection tool. A press outside the selection tracker starts
// a click or rubber-band selection that the release hands to the document
// (SelectByTool); a press on the tracker (its eight handles or its inside)
// drags the selection, previewed while moving and applied once, with an undo
// record, on release. The tool reaches document and view only through
// CPickToolHost.
#pragma once

#include "BaseTool.h"
#include "GdiplusTypes.h"

// Hit codes of the tracker (GetHitTrackermsg): corners, edge middles, inside.
enum {
    PICK_HIT_NONE = -1,
    PICK_HIT_TOPLEFT = 0,
    PICK_HIT_TOPRIGHT = 1,
    PICK_HIT_BOTTOMRIGHT = 2,
    PICK_HIT_BOTTOMLEFT = 3,
    PICK_HIT_TOP = 4,
    PICK_HIT_RIGHT = 5,
    PICK_HIT_BOTTOM = 6,
    PICK_HIT_LEFT = 7,
    PICK_HIT_MIDDLE = 8,
};

// What a running drag would do, for the host's preview.
struct tagPickDrag {
    int nHit = PICK_HIT_NONE;  // PICK_HIT_NONE: rubber band
    Gdiplus::RectF rcBand;     // rubber band, top-based
    float dx = 0, dy = 0;      // move
    tagPOINTF ptRef;           // resize reference point
    double dFx = 1, dFy = 1;   // resize factors
};

// The document and view side of the pick tool.
class CPickToolHost {
public:
    virtual ~CPickToolHost() = default;
    // Selection entry: press point a, release point b, key state (MK_SHIFT | MK_CONTROL).
    virtual int SelectByTool(const tagPOINTF& a, const tagPOINTF& b, int keys) = 0;
    virtual bool HasSelectedTracker() const = 0;
    virtual bool GetSelectionRect(Gdiplus::RectF& r) const = 0;
    // Half a tracker handle in millimetres at the view's zoom.
    virtual double GetHandleTolerance() const = 0;
    virtual int MoveSelection(float dx, float dy, bool record) = 0;
    virtual int ResizeSelection(const tagPOINTF& ref, double fx, double fy, bool record) = 0;
    // Shows the drag preview; null ends it.
    virtual void ShowPickPreview(const tagPickDrag* drag) = 0;
    // Cursor of a tracker hit code; false when the host sets none.
    virtual bool SetTrackerCursor(int hit) = 0;
    // The mouse position in millimetres; false when unknown.
    virtual bool GetCursorPoint(tagPOINTF& pt) const = 0;
};

class CPickTool : public CBaseTool {
public:
    CPickTool(CBaseView* view, CPickToolHost* host) : CBaseTool(view), m_pHost(host) {}
    int GetCadToolKind() const override { return CAD_TOOL_PICK; }

    BOOL OnLButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    void OnMouseMove(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    void OnLButtonUp(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    // The right button cancels a running drag.
    void OnRButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    BOOL OnSetCursor() override;

    // Hit code of the running tracker drag; PICK_HIT_NONE otherwise.
    int GetHitTrackermsg() const { return m_nState == State::Drag ? m_nHit : PICK_HIT_NONE; }
    // Tracker hit code at a point (PICK_HIT_NONE without a tracker).
    int HitTest(const tagPOINTF& pt) const;

private:
    enum class State { Idle, Band, Drag };
    // The edit a drag to d makes; false when it changes nothing.
    bool DragAt(const tagPOINTF& d, tagPickDrag& out) const;
    bool IsClick(const tagPOINTF& d) const;
    void End();

    CPickToolHost* m_pHost;  // not owned
    State m_nState = State::Idle;
    int m_nHit = PICK_HIT_NONE;
    tagPOINTF m_ptDown;
    Gdiplus::RectF m_rcDown;  // selection rectangle at the press
};

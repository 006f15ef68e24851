// CSketchTool: the base of the drawing tools. Each tool is a small state
// machine fed by the view: press, move, release, double click, keys; the
// right button or Escape cancels a shape in progress. While it works it
// shows a rubber band through its host; when a shape is complete it hands
// exactly one new shape to the host, which records one undo step.
#pragma once

#include <memory>

#include "BaseTool.h"
#include "CadToolKinds.h"
#include "SketchHost.h"

#ifndef VK_ESCAPE
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#endif
#ifndef VK_BACK
#define VK_BACK 0x08
#endif

class CSketchTool : public CBaseTool {
public:
    CSketchTool(CBaseView* view, CSketchHost* host) : CBaseTool(view), m_pHost(host) {}
    ~CSketchTool() override;

    // True while a shape is in progress.
    bool IsDrawing() const { return m_bDrawing; }
    void OnRButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    BOOL OnKeyDown(UINT nChar) override;
    // Drops the shape in progress.
    virtual void Cancel();

protected:
    void Begin() { m_bDrawing = true; }
    void ShowBand(const QPainterPath& path);
    // Ends the rubber band; hands shape (when any) to the host.
    void Finish(std::unique_ptr<CBaseShape> shape);
    // A press and release closer than two pixels make a click.
    bool IsClick(const tagPOINTF& a, const tagPOINTF& b) const;

    CSketchHost* m_pHost;  // not owned
    bool m_bDrawing = false;
};

// CPathTool: the family of tools that draw a path point by point: each
// press fixes a point, the cursor pulls the next segment, a press on the
// first point closes the path, a double click, Enter or EndDraw ends it
// open. Backspace takes the last point back; Escape or the right button
// with fewer than two points drops the path.
#pragma once

#include <vector>

#include "SketchTool.h"

class CPathTool : public CSketchTool {
public:
    using CSketchTool::CSketchTool;
    BOOL OnLButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    void OnMouseMove(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    void OnLButtonDblClk(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    void OnRButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    BOOL OnKeyDown(UINT nChar) override;
    void Cancel() override;
    // Ends the path open (the finish command of the tool's menu).
    void EndDraw() { End(false); }
    // Ends the path closed.
    void EndCDraw() { End(true); }
    const std::vector<tagPOINTF>& GetPoints() const { return m_vecPts; }
    // A point fixed as a press there would (typed coordinates); the first
    // one starts the path.
    void AddPoint(const tagPOINTF& d);

protected:
    // The shape through pts; null when it would be empty.
    virtual std::unique_ptr<CBaseShape> MakeShape(const std::vector<tagPOINTF>& pts, bool closed) const = 0;

private:
    void End(bool closed);
    void UpdateBand();
    std::vector<tagPOINTF> m_vecPts;  // fixed points
    tagPOINTF m_ptCursor;
};

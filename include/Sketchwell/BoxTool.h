// CBoxTool: the family of tools that draw a shape by dragging a box: press
// at one corner (or the centre), drag, release. Shift keeps the box square.
// A click without a drag makes nothing.
#pragma once

#include "GdiplusTypes.h"
#include "SketchTool.h"

class CBoxTool : public CSketchTool {
public:
    using CSketchTool::CSketchTool;
    BOOL OnLButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    void OnMouseMove(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    void OnLButtonUp(UINT nFlags, const tagPOINTF& d, const POINT& p) override;

protected:
    // The shape for the current drag; null while it would be empty.
    virtual std::unique_ptr<CBaseShape> MakeShape() const = 0;
    // The dragged box, top-based.
    Gdiplus::RectF GetBox() const;
    tagPOINTF m_ptStart, m_ptEnd;

private:
    void Track(UINT nFlags, const tagPOINTF& d);
};

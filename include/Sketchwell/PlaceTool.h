// CPlaceTool: the family of tools that place a shape with one click at the
// pressed point (points, texts, bar codes, control elements).
#pragma once

#include "SketchTool.h"

class CPlaceTool : public CSketchTool {
public:
    using CSketchTool::CSketchTool;
    BOOL OnLButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p) override;

protected:
    // The shape placed at d; null places nothing.
    virtual std::unique_ptr<CBaseShape> MakeShape(const tagPOINTF& d) const = 0;
};

// CBezierCurveTool: draws a smooth curve through the clicked points (each
// span a cubic Bezier whose tangents follow the neighbouring points).
#pragma once

#include "PathTool.h"

class CBezierCurveTool : public CPathTool {
public:
    using CPathTool::CPathTool;
    int GetCadToolKind() const override { return CAD_TOOL_CURVE; }
    // The curve through pts, closed or open.
    static QPainterPath SmoothPath(const std::vector<tagPOINTF>& pts, bool closed);

protected:
    std::unique_ptr<CBaseShape> MakeShape(const std::vector<tagPOINTF>& pts, bool closed) const override;
};

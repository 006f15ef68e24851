// CPolyLineTool: draws a polyline (straight segments) point by point.
#pragma once

#include "PathTool.h"

class CPolyLineTool : public CPathTool {
public:
    using CPathTool::CPathTool;
    int GetCadToolKind() const override { return CAD_TOOL_POLYLINE; }
    // Typed coordinates are not taken here; the tool keeps drawing.
    void InputPoint() {}

protected:
    std::unique_ptr<CBaseShape> MakeShape(const std::vector<tagPOINTF>& pts, bool closed) const override;
};

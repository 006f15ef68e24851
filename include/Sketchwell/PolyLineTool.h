// CPolyLineTool: draws a polyline (straight segments) point by point.
#pragma once

#include "PathTool.h"

class CPolyLineTool : public CPathTool {
public:
    using CPathTool::CPathTool;
    int GetCadToolKind() const override { return CAD_TOOL_POLYLINE; }
    // The next point typed in (its dialog opens on the last point); the
    // first one starts the polyline. False when the user cancelled.
    bool InputPoint();

protected:
    std::unique_ptr<CBaseShape> MakeShape(const std::vector<tagPOINTF>& pts, bool closed) const override;
};

// CPointTool: places a dot at each click.
#pragma once

#include "PlaceTool.h"

class CPointTool : public CPlaceTool {
public:
    using CPlaceTool::CPlaceTool;
    int GetCadToolKind() const override { return CAD_TOOL_POINT; }

protected:
    std::unique_ptr<CBaseShape> MakeShape(const tagPOINTF& d) const override;
};

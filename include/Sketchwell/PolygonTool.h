// CPolygonTool: draws a regular polygon in the dragged box.
#pragma once

#include "BoxTool.h"

class CPolygonTool : public CBoxTool {
public:
    using CBoxTool::CBoxTool;
    int GetCadToolKind() const override { return CAD_TOOL_POLYGON; }

protected:
    std::unique_ptr<CBaseShape> MakeShape() const override;
};

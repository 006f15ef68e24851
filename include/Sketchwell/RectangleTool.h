// CRectangleTool: draws a rectangle from corner to corner.
#pragma once

#include "BoxTool.h"

class CRectangleTool : public CBoxTool {
public:
    using CBoxTool::CBoxTool;
    int GetCadToolKind() const override { return CAD_TOOL_RECTANGLE; }

protected:
    std::unique_ptr<CBaseShape> MakeShape() const override;
};

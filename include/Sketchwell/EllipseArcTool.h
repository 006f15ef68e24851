// CEllipseArcTool: draws an ellipse in the dragged box.
#pragma once

#include "BoxTool.h"

class CEllipseArcTool : public CBoxTool {
public:
    using CBoxTool::CBoxTool;
    int GetCadToolKind() const override { return CAD_TOOL_ELLIPSE; }

protected:
    std::unique_ptr<CBaseShape> MakeShape() const override;
};

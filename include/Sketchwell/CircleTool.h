// CCircleTool: draws a circle from its centre (the press) out to the cursor.
#pragma once

#include "BoxTool.h"

class CCircleTool : public CBoxTool {
public:
    using CBoxTool::CBoxTool;
    int GetCadToolKind() const override { return CAD_TOOL_CIRCLE; }

protected:
    std::unique_ptr<CBaseShape> MakeShape() const override;
};

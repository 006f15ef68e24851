// CEncoderDistanceTool: places an encoder distance at each click.
#pragma once

#include "ElementTool.h"

class CEncoderDistanceTool : public CElementTool {
public:
    CEncoderDistanceTool(CBaseView* view, CSketchHost* host) : CElementTool(view, host, CAD_TOOL_ENCODER) {}
};

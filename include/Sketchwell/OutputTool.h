// COutputTool: places an output port at each click.
#pragma once

#include "ElementTool.h"

class COutputTool : public CElementTool {
public:
    COutputTool(CBaseView* view, CSketchHost* host) : CElementTool(view, host, CAD_TOOL_OUTPUT) {}
};

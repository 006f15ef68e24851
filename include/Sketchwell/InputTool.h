// CInputTool: places an input port at each click.
#pragma once

#include "ElementTool.h"

class CInputTool : public CElementTool {
public:
    CInputTool(CBaseView* view, CSketchHost* host) : CElementTool(view, host, CAD_TOOL_INPUT) {}
};

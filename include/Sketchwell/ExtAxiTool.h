// CExtAxiTool: places an extension axis at each click.
#pragma once

#include "ElementTool.h"

class CExtAxiTool : public CElementTool {
public:
    CExtAxiTool(CBaseView* view, CSketchHost* host) : CElementTool(view, host, CAD_TOOL_EXTAXIS) {}
};

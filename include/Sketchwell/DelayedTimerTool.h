// CDelayedTimerTool: places a delay timer at each click.
#pragma once

#include "ElementTool.h"

class CDelayedTimerTool : public CElementTool {
public:
    CDelayedTimerTool(CBaseView* view, CSketchHost* host) : CElementTool(view, host, CAD_TOOL_TIMER) {}
};

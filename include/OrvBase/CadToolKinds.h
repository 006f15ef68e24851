// The drawing tools' kinds beyond the base ones of BaseTool.h (pick, node
// edit, cut, text), and the groups of kinds the view tells apart. The view's
// mode and the repeat command keep these numbers.
#pragma once

#include "BaseTool.h"

enum : int {
    CAD_TOOL_POLYLINE = 4,
    CAD_TOOL_CIRCLE = 5,
    CAD_TOOL_ELLIPSE = 6,
    CAD_TOOL_RECTANGLE = 7,
    CAD_TOOL_CURVE = 8,
    CAD_TOOL_BARCODE = 10,
    CAD_TOOL_POLYGON = 11,
    CAD_TOOL_POINT = 12,
    CAD_TOOL_TIMER = 13,
    CAD_TOOL_INPUT = 14,
    CAD_TOOL_OUTPUT = 15,
    CAD_TOOL_ENCODER = 16,
    CAD_TOOL_PICTURE = 17,
    CAD_TOOL_SORT = 18,
    CAD_TOOL_EXTAXIS = 19,
};

// Tools that draw a figure by dragging or clicking its points.
constexpr bool IsFigureTool(int kind)
{
    return (kind >= CAD_TOOL_POLYLINE && kind <= CAD_TOOL_CURVE) || kind == CAD_TOOL_POLYGON;
}
// Tools that place their shape with one click and end.
constexpr bool IsPlacingTool(int kind)
{
    return kind == CAD_TOOL_TEXT || kind == CAD_TOOL_BARCODE || (kind >= CAD_TOOL_TIMER && kind <= CAD_TOOL_ENCODER) ||
           kind == CAD_TOOL_EXTAXIS;
}

/*
 * Places an element shape at the given point, its kind derived from the kind of the tool.
 */
#include "ElementTool.h"

#include "ElementShape.h"

int CElementTool::ElementKindOf(int toolKind)
{
    switch (toolKind) {
        case CAD_TOOL_TIMER:
            return CAD_SHAPE_DELAY;
        case CAD_TOOL_INPUT:
            return CAD_SHAPE_INPUT;
        case CAD_TOOL_OUTPUT:
            return CAD_SHAPE_OUTPUT;
        case CAD_TOOL_ENCODER:
            return CAD_SHAPE_ENCODER;
        case CAD_TOOL_EXTAXIS:
            return CAD_SHAPE_EXTAXIS;
        default:
            // Zero marks a tool kind that has no element; MakeShape then returns null instead of
            // building a shape of unknown kind.
            return 0;
    }
}

std::unique_ptr<CBaseShape> CElementTool::MakeShape(const tagPOINTF& d) const
{
    const int kind = ElementKindOf(m_nToolKind);
    if (kind == 0)
        return nullptr;
    return std::make_unique<CElementShape>(kind, d);
}

// CElementTool: places a control element (delay timer, input port, output
// port, encoder distance, extension axis) at each click.
#pragma once

#include "PlaceTool.h"

class CElementTool : public CPlaceTool {
public:
    // toolKind: the CAD_TOOL_ kind; the element placed follows from it.
    CElementTool(CBaseView* view, CSketchHost* host, int toolKind) : CPlaceTool(view, host), m_nToolKind(toolKind) {}
    int GetCadToolKind() const override { return m_nToolKind; }
    // The element shape kind a tool kind places (0: none).
    static int ElementKindOf(int toolKind);

protected:
    std::unique_ptr<CBaseShape> MakeShape(const tagPOINTF& d) const override;

private:
    int m_nToolKind;
};

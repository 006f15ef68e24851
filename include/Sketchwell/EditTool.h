// CEditTool: the node-edit tool. A press on a node of a selected shape
// (within four pixels) grabs it; dragging previews the shape with the node
// moved; the release puts the edited shape in the original's place as one
// undo step. Presses elsewhere are left to the view.
#pragma once

#include "SketchTool.h"

class CEditTool : public CSketchTool {
public:
    using CSketchTool::CSketchTool;
    int GetCadToolKind() const override { return CAD_TOOL_EDITNODE; }
    BOOL OnLButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    void OnMouseMove(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    void OnLButtonUp(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    // The node grabbed (-1 none).
    int GetNodeIndex() const { return m_bDrawing ? m_nIndex : -1; }

private:
    std::unique_ptr<CBaseShape> Edited(const tagPOINTF& d) const;
    CBaseShape* m_pShape = nullptr;  // not owned
    int m_nIndex = -1;
    tagPOINTF m_ptStart;
};

// CSortTool: puts the selected shapes into marking order by clicks. Each
// click on a selected, unlocked, real shape makes it the next one in the
// order; the selected shapes keep their places in the list among the others.
// A whole session (from the sort command until the tool ends) is one undo
// step. When every selected shape has been clicked, the next click starts
// the order again. The right button or Escape ends the tool.
#pragma once

#include <vector>

#include "SketchTool.h"

class CSortTool : public CSketchTool {
public:
    using CSketchTool::CSketchTool;
    int GetCadToolKind() const override { return CAD_TOOL_SORT; }
    BOOL OnLButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    void OnRButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    BOOL OnKeyDown(UINT nChar) override;
    // The shapes clicked so far, in order (references).
    const std::vector<CBaseShape*>& GetClicked() const { return m_vecClicked; }

private:
    // The selected shape under d that takes part, or null.
    CBaseShape* HitShape(const tagPOINTF& d, const std::vector<CBaseShape*>& set) const;

    std::vector<CBaseShape*> m_vecClicked;
    unsigned m_nStep = 0;  // the session's undo step (0: none yet)
};

// CCutTool: the trim tool. A click on an unlocked path takes away the part
// of it between the two crossings with other shapes that lie nearest the
// click on either side (or the path's end when there is none on that side);
// what is left replaces the path as polylines (one undo step). A path that
// crosses nothing stays. The right button or Escape ends the tool.
#pragma once

#include <vector>

#include "SketchTool.h"

class CCutTool : public CSketchTool {
public:
    using CSketchTool::CSketchTool;
    using Points = std::vector<tagPOINTF>;

    int GetCadToolKind() const override { return CAD_TOOL_CUT; }
    BOOL OnLButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    void OnRButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p) override;
    BOOL OnKeyDown(UINT nChar) override;

    // The pieces of path left when the part around click between its
    // nearest crossings with others is taken away; false (pieces empty)
    // when path crosses nothing, or a closed path only once.
    static bool TrimAt(const Points& path, bool bClosed, const std::vector<Points>& others, const tagPOINTF& click,
                       std::vector<Points>& pieces);
};

// The outline preview paths of a parameter set's outline block.
#include "MarkMgrShared.h"

using namespace kvt::markmgr;

// The outline preview of the set's outline block: type 0 traces the shapes'
// paths, 1 the box around all shapes, 2 each shape's box; contains 0 leaves
// out shapes whose box lies inside another's. The result is scaled about the
// centre of all shapes, then moved by the offsets.
std::vector<tagMarkPolyline> OutlinePaths(const std::vector<std::vector<tagMarkPolyline>>& shapes, const tagZdcPar& zdc)
{
    std::vector<tagBox> boxes;
    tagBox all;
    for (const auto& paths : shapes) {
        boxes.push_back(BoxOf(paths));
        for (const tagMarkPolyline& path : paths)
            for (const tagMarkPoint& p : path.vecPoints)
                all.Add(p);
    }
    std::vector<tagMarkPolyline> out;
    if (!all.bValid)
        return out;
    const auto firstPath = [&]() -> const tagMarkPolyline* {
        for (const auto& paths : shapes)
            if (!paths.empty())
                return &paths[0];
        return nullptr;
    };
    if (zdc.nOutlineType == 1) {
        const tagMarkPolyline* f = firstPath();
        out.push_back(BoxPath(all, f ? f->nPen : 0, f ? f->nPenTable : 0));
    } else {
        for (size_t i = 0; i < shapes.size(); ++i) {
            bool inner = false;
            for (size_t j = 0; j < shapes.size() && !zdc.nOutlineContains && !inner; ++j)
                inner = j != i && boxes[i].Inside(boxes[j]) && !(boxes[j].Inside(boxes[i]) && j > i);
            if (inner || shapes[i].empty())
                continue;
            if (zdc.nOutlineType == 0)
                out.insert(out.end(), shapes[i].begin(), shapes[i].end());
            else
                out.push_back(BoxPath(boxes[i], shapes[i][0].nPen, shapes[i][0].nPenTable));
        }
    }
    const double cx = (all.x0 + all.x1) / 2.0, cy = (all.y0 + all.y1) / 2.0;
    for (tagMarkPolyline& path : out)
        for (tagMarkPoint& p : path.vecPoints) {
            p.x = cx + (p.x - cx) * zdc.fOutlineScaleX + zdc.fOutlineOffsetX;
            p.y = cy + (p.y - cy) * zdc.fOutlineScaleY + zdc.fOutlineOffsetY;
        }
    return out;
}

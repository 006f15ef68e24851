/*
 * Cuts a drawing into a grid of dWidth by dHeight blocks and gives each its clipped paths, moved
 * so that the block's centre lies at the origin, with the axis moves that lead there from the
 * block before. The grid starts at the left and upper edges of the paths' box. An empty result
 * means that sizes, paths or axes allow no split.
 */
#include "BlockParts.h"

#include <algorithm>
#include <cmath>

std::vector<tagMarkPart> SplitIntoBlocks(const std::vector<tagMarkPolyline>& paths, const tagBlockPar& par)
{
    std::vector<tagMarkPart> parts;
    tagPathBox box;
    if (par.dWidth <= 0.0 || par.dHeight <= 0.0 || par.dOverlap < 0.0 || !PathsBox(paths, box))
        return parts;
    // The 1e-9 keeps rounding from adding a block: a width of 100 in blocks of 50 gives 2, 100.1
    // gives 3. Paths without any width still get one column.
    const double cols = std::max(1.0, std::ceil((box.x1 - box.x0) / par.dWidth - 1e-9));
    const double rows = std::max(1.0, std::ceil((box.y1 - box.y0) / par.dHeight - 1e-9));
    const bool hasY = par.nAxisY == 0 || par.nAxisY == 1;
    // A single row does without a Y axis; several rows need one that differs from the X axis.
    if (cols * rows > 10000 || (rows > 1 && !hasY) || (hasY && par.nAxisY == par.nAxisX))
        return parts;
    const int axisX = par.nAxisX == 1 ? 1 : 0;
    // Each block grows by half the overlap on every side, so neighbours share dOverlap.
    const double half = par.dOverlap / 2.0;
    double lastX = 0.0, lastY = 0.0;
    for (int r = 0; r < static_cast<int>(rows); ++r) {
        for (int i = 0; i < static_cast<int>(cols); ++i) {
            // Odd rows run backwards: three columns go 0 1 2, then 2 1 0, so a change of row needs
            // no X move.
            const int c = (r % 2 == 0) ? i : static_cast<int>(cols) - 1 - i;
            const double x0 = box.x0 + c * par.dWidth;
            const double y1 = box.y1 - r * par.dHeight;
            const double cx = x0 + par.dWidth / 2.0;
            const double cy = y1 - par.dHeight / 2.0;
            tagMarkPart part;
            part.vecPaths = ClipPaths(paths, x0 - half, y1 - par.dHeight - half, x0 + par.dWidth + half, y1 + half);
            MovePaths(part.vecPaths, -cx, -cy);
            // Moves are relative to the block before, so the first part has none.
            if (!parts.empty()) {
                part.dAxisMove[axisX] += par.nDirection * (cx - lastX);
                if (hasY)
                    part.dAxisMove[par.nAxisY] += par.nDirection * (cy - lastY);
            }
            lastX = cx;
            lastY = cy;
            parts.push_back(std::move(part));
        }
    }
    return parts;
}

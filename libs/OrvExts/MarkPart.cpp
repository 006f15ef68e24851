/*
 * Geometry that the part builders share, and the last step that turns parts into one job list.
 * Paths are measured, clipped to a strip and shifted, then PartsToJobPaths puts the axis moves
 * between them as control entries. Such an entry is a polyline without points, which is why
 * ClipPaths leaves control entries out.
 */
#include "MarkPart.h"

#include <algorithm>
#include <cmath>

#include "SegmentClip.h"

// Returns false and leaves the box as it was when there is no finite point.
bool PathsBox(const std::vector<tagMarkPolyline>& paths, tagPathBox& box)
{
    bool any = false;
    for (const tagMarkPolyline& path : paths)
        for (const tagMarkPoint& p : path.vecPoints) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            // The first point sets all four sides, so the old content of the box never counts.
            box.x0 = any ? std::min(box.x0, p.x) : p.x;
            box.x1 = any ? std::max(box.x1, p.x) : p.x;
            box.y0 = any ? std::min(box.y0, p.y) : p.y;
            box.y1 = any ? std::max(box.y1, p.y) : p.y;
            any = true;
        }
    return any;
}

namespace {
tagMarkPoint At(const tagMarkPoint& a, const tagMarkPoint& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
}  // namespace

// Cuts paths to the box, borders included. A path that leaves and comes back gives several open
// pieces, each with the pen of its source.
std::vector<tagMarkPolyline> ClipPaths(const std::vector<tagMarkPolyline>& paths, double x0, double y0, double x1,
                                       double y1)
{
    std::vector<tagMarkPolyline> out;
    for (const tagMarkPolyline& path : paths) {
        if (path.IsControl() || path.vecPoints.empty())
            continue;
        std::vector<tagMarkPoint> pts = path.vecPoints;
        // The closing edge becomes a real segment, otherwise it would be missing from the pieces.
        if (path.bClosed && pts.size() > 2)
            pts.push_back(pts.front());
        tagMarkPolyline piece;
        piece.nPen = path.nPen;
        piece.nPenTable = path.nPenTable;
        // Drops pieces of fewer than two points, such as a line that only touches the border; real
        // single dots are handled separately below.
        const auto flush = [&] {
            if (piece.vecPoints.size() > 1)
                out.push_back(piece);
            piece.vecPoints.clear();
        };
        if (pts.size() == 1) {
            const tagMarkPoint& p = pts[0];
            if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) {
                piece.vecPoints = pts;
                out.push_back(piece);
            }
            continue;
        }
        bool whole = true;
        for (size_t i = 1; i < pts.size(); ++i) {
            double t0, t1;
            if (!ClipSegmentToBox(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, x0, y0, x1, y1, t0, t1)) {
                whole = false;
                flush();
                continue;
            }
            whole = whole && t0 == 0.0 && t1 == 1.0;
            const tagMarkPoint a = At(pts[i - 1], pts[i], t0);
            // A start above 0 means the segment comes in from outside, so a new piece begins. With
            // a box from x = 0 to 10, a level line from -5 to 5 has t0 = 0.5 and starts at 0.
            if (t0 > 0.0 || piece.vecPoints.empty()) {
                flush();
                piece.vecPoints.push_back(a);
            }
            piece.vecPoints.push_back(At(pts[i - 1], pts[i], t1));
            if (t1 < 1.0)
                flush();
        }
        // A closed path wholly inside stays closed.
        if (whole && path.bClosed && piece.vecPoints.size() > 3) {
            // The last point repeats the first and has to go before the flag is set. A triangle
            // has 3 + 1 = 4 points here, hence the limit.
            piece.vecPoints.pop_back();
            piece.bClosed = true;
        }
        flush();
    }
    return out;
}

void MovePaths(std::vector<tagMarkPolyline>& paths, double dx, double dy)
{
    for (tagMarkPolyline& path : paths)
        for (tagMarkPoint& p : path.vecPoints) {
            p.x += dx;
            p.y += dy;
        }
}

// Returns an open copy with points added on long segments; the closing edge is written out as
// points. With maxLen 3 a segment of 10 gets ceil(3.33) = 4 pieces of 2.5. A maxLen of zero or
// less adds nothing.
tagMarkPolyline Subdivide(const tagMarkPolyline& path, double maxLen)
{
    tagMarkPolyline out = path;
    out.vecPoints.clear();
    std::vector<tagMarkPoint> pts = path.vecPoints;
    if (path.bClosed && pts.size() > 2)
        pts.push_back(pts.front());
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i > 0 && maxLen > 0.0) {
            const double len = std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
            // A length that is not finite counts as one piece, as it cannot be cast to int.
            const int n = std::isfinite(len) ? static_cast<int>(std::clamp(std::ceil(len / maxLen), 1.0, 100000.0)) : 1;
            for (int k = 1; k < n; ++k)
                out.vecPoints.push_back(At(pts[i - 1], pts[i], double(k) / n));
        }
        out.vecPoints.push_back(pts[i]);
    }
    out.bClosed = false;
    return out;
}

std::vector<tagMarkPolyline> PartsToJobPaths(const std::vector<tagMarkPart>& parts)
{
    std::vector<tagMarkPolyline> out;
    // Moves add up until a part has paths. If the parts move by 0, 10 and 10 and the second is
    // empty, a single move of 20 stands before the third. Moves after the last part with paths are
    // dropped.
    double pending[2] = {0.0, 0.0};
    for (const tagMarkPart& part : parts) {
        pending[0] += part.dAxisMove[0];
        pending[1] += part.dAxisMove[1];
        if (part.vecPaths.empty())
            continue;
        for (int axis = 0; axis < 2; ++axis) {
            if (std::fabs(pending[axis]) < 1e-9)
                continue;
            tagMarkPolyline step;
            step.control.nKind = MARK_CTL_EXTAXIS;
            step.control.nPort = axis;
            step.control.dValue = pending[axis];
            out.push_back(step);
            pending[axis] = 0.0;
        }
        out.insert(out.end(), part.vecPaths.begin(), part.vecPaths.end());
    }
    return out;
}

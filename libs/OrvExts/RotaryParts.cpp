/*
 * Turns flat artwork into parts for a rotary axis, by equal angles, by groups such as characters,
 * or as repeated copies. The two splitters shift each part to x = 0 and store the turn from the
 * part before, so distance along x becomes rotation. Unusable settings give an empty list, which
 * callers can take as nothing to mark.
 */
#include "RotaryParts.h"

#include <algorithm>
#include <cmath>

namespace {
const double kRotaryPi = 3.14159265358979323846;
// More parts than this is a typing error, not a mark.
const int kMaxRotaryParts = 10000;

int RotaryAxis(const tagRotaryPar& par)
{
    // Any value but 1 means axis 0, which keeps the index into dAxisMove valid.
    return par.nAxis == 1 ? 1 : 0;
}
}  // namespace

// A full circumference is 360 degrees: at diameter 100 an arc of 31.416 gives 36.
double ArcToDegrees(double arc, double diameter)
{
    return diameter > 0.0 ? arc * 360.0 / (kRotaryPi * diameter) : 0.0;
}

std::vector<tagMarkPart> SplitByAngle(const std::vector<tagMarkPolyline>& paths, const tagRotaryPar& par,
                                      double stepDeg)
{
    std::vector<tagMarkPart> parts;
    tagPathBox box;
    if (par.dDiameter <= 0.0 || stepDeg <= 0.0 || !PathsBox(paths, box))
        return parts;
    // The reverse of ArcToDegrees: 36 degrees at diameter 100 make a strip 31.416 wide.
    const double width = kRotaryPi * par.dDiameter * stepDeg / 360.0;
    // The small deduction stops rounding from adding an empty strip when the width divides evenly.
    // Artwork with no width still gets one strip.
    const int count = std::max(1, static_cast<int>(std::ceil((box.x1 - box.x0) / width - 1e-9)));
    if (count > kMaxRotaryParts)
        return parts;
    for (int k = 0; k < count; ++k) {
        const double lo = box.x0 + k * width;
        tagMarkPart part;
        part.vecPaths = ClipPaths(paths, lo, box.y0, lo + width, box.y1);
        MovePaths(part.vecPaths, -(lo + width / 2.0), 0.0);
        // The first strip is marked where the axis stands.
        if (k > 0)
            part.dAxisMove[RotaryAxis(par)] = par.nDirection * stepDeg;
        // Empty strips are kept, because their turn has to reach the next strip with paths.
        parts.push_back(std::move(part));
    }
    return parts;
}

std::vector<tagMarkPart> SplitByGroups(const std::vector<std::vector<tagMarkPolyline>>& groups, const tagRotaryPar& par)
{
    struct tagCentred {
        double cx;
        const std::vector<tagMarkPolyline>* paths;
    };
    std::vector<tagCentred> order;
    for (const auto& g : groups) {
        tagPathBox box;
        if (PathsBox(g, box))
            order.push_back({(box.x0 + box.x1) / 2.0, &g});
    }
    // Going from left to right keeps all turns in one direction. Groups with equal centres stay in
    // their given order.
    std::stable_sort(order.begin(), order.end(), [](const tagCentred& a, const tagCentred& b) { return a.cx < b.cx; });
    std::vector<tagMarkPart> parts;
    if (par.dDiameter <= 0.0)
        return parts;
    for (size_t i = 0; i < order.size(); ++i) {
        tagMarkPart part;
        part.vecPaths = *order[i].paths;
        MovePaths(part.vecPaths, -order[i].cx, 0.0);
        // Centres at 10 and 25 on diameter 100 give 15 * 360 / 314.16, about 17.19 degrees.
        if (i > 0)
            part.dAxisMove[RotaryAxis(par)] =
                par.nDirection * ArcToDegrees(order[i].cx - order[i - 1].cx, par.dDiameter);
        parts.push_back(std::move(part));
    }
    return parts;
}

// Joins paths whose x ranges overlap or touch, so the hole of an "o" stays with its outline.
// Ranges 0..4, 1..3 and 5..8 give two groups. Letters that overlap in x end up in one group too.
std::vector<std::vector<tagMarkPolyline>> GroupByCharacter(const std::vector<tagMarkPolyline>& paths)
{
    struct tagSpan {
        double x0, x1;
        std::vector<tagMarkPolyline> paths;
    };
    std::vector<tagSpan> spans;
    for (const tagMarkPolyline& path : paths) {
        tagPathBox box;
        if (path.IsControl() || !PathsBox({path}, box))
            continue;
        spans.push_back({box.x0, box.x1, {path}});
    }
    // A single pass is enough only when the left edges are in order.
    std::sort(spans.begin(), spans.end(), [](const tagSpan& a, const tagSpan& b) { return a.x0 < b.x0; });
    std::vector<std::vector<tagMarkPolyline>> out;
    double end = 0.0;
    for (tagSpan& s : spans) {
        if (out.empty() || s.x0 > end) {
            out.push_back(std::move(s.paths));
            end = s.x1;
        } else {
            out.back().insert(out.back().end(), s.paths.begin(), s.paths.end());
            // A narrow inner path must not pull the end back: after 0..4 and 1..2, a path starting
            // at 3 still belongs to the group.
            end = std::max(end, s.x1);
        }
    }
    return out;
}

// Each copy keeps its place in x; only the turn before it separates it from the last one.
std::vector<tagMarkPart> RingParts(const std::vector<tagMarkPolyline>& paths, const tagRotaryPar& par, int count,
                                   double stepDeg)
{
    std::vector<tagMarkPart> parts;
    if (count < 1 || count > kMaxRotaryParts || paths.empty())
        return parts;
    for (int k = 0; k < count; ++k) {
        tagMarkPart part;
        part.vecPaths = paths;
        if (k > 0)
            part.dAxisMove[RotaryAxis(par)] = par.nDirection * stepDeg;
        parts.push_back(std::move(part));
    }
    return parts;
}

/*
 * Reorders shapes for marking by a greedy nearest-end search. SortShapesByMarkOrder cuts the
 * source into runs, collects each run's end points and passes them to ComputeMarkOrder, which
 * works on indexes within the run. The resulting steps are then turned back into shape pointers
 * and reverse flags. Shapes are neither created nor deleted; only their order and flags change.
 */
#include "ShapeOrder.h"

#include <cmath>
#include <limits>

#include "BaseShape.h"
#include "MarkTypes.h"

namespace {

double Distance(const tagPOINTF& a, const tagPOINTF& b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// Best shape found so far for one of the four end pairings; index -1 means none yet.
struct Candidate {
    double d = std::numeric_limits<double>::infinity();
    int nIndex = -1;
    bool bReversed = false;
};

// Picks the nearest end among the remaining shapes (lowest index on ties)
// and appends its step; true while shapes remain.
bool FindNearestShapeEnd(const tagPOINTF& a, const tagPOINTF& b,
                         std::map<int, std::pair<tagPOINTF, tagPOINTF>>& remaining, std::map<int, MarkStep>& steps)
{
    // d1 A-first (reversed), d2 A-last, d3 B-first, d4 B-last (reversed).
    Candidate c[4];
    c[0].bReversed = true;
    c[3].bReversed = true;
    for (const auto& [n, ends] : remaining) {
        const double d[4] = {Distance(a, ends.first), Distance(a, ends.second), Distance(b, ends.first),
                             Distance(b, ends.second)};
        // The first remaining shape is always taken (whatever its distance,
        // even NaN), so every call chooses one and the order always ends.
        for (int k = 0; k < 4; ++k)
            if (c[k].nIndex < 0 || d[k] < c[k].d) {
                c[k].d = d[k];
                c[k].nIndex = n;
            }
    }
    const Candidate &d1 = c[0], &d2 = c[1], &d3 = c[2], &d4 = c[3];
    const Candidate* pick;
    // Ties between pairings go to a fixed winner: with all four distances equal both first tests
    // fail and d3 is taken, which is not a reversing pairing.
    if (d1.d < d2.d) {
        if (d1.d < d3.d)
            pick = d1.d < d4.d ? &d1 : &d4;
        else
            pick = d3.d <= d4.d ? &d3 : &d4;
    } else if (d2.d < d3.d) {
        pick = d2.d <= d4.d ? &d2 : &d4;
    } else {
        pick = d3.d <= d4.d ? &d3 : &d4;
    }
    // Needs a non-empty map on entry, so that the pick holds a real index; ComputeMarkOrder sees
    // to that by requiring two shapes.
    remaining.erase(pick->nIndex);
    const bool lastReversed = steps.empty() ? false : steps.rbegin()->second.bReversed;
    steps[int(steps.size())] = MarkStep{pick->nIndex, pick->bReversed != lastReversed};
    return !remaining.empty();
}

}  // namespace

// With shapes (0,0)-(10,0), (30,0)-(20,0) and (11,0)-(15,0), shape 2 wins first at distance 1 from
// (10,0), then shape 1 by its last point at distance 5 from (15,0). The steps are 0, 2, and 1
// reversed.
bool ComputeMarkOrder(const std::vector<std::pair<tagPOINTF, tagPOINTF>>& ends, std::map<int, MarkStep>& steps)
{
    steps.clear();
    if (ends.size() < 2)
        return false;
    std::map<int, std::pair<tagPOINTF, tagPOINTF>> remaining;
    for (size_t i = 1; i < ends.size(); ++i)
        remaining[int(i)] = ends[i];
    // Must be in place before the loop, whose arguments read the newest step.
    steps[0] = MarkStep{0, false};
    while (FindNearestShapeEnd(ends[steps[0].nIndex].first, ends[steps.rbegin()->second.nIndex].second, remaining,
                               steps)) {
    }
    return true;
}

bool SortShapesByMarkOrder(std::vector<CBaseShape*> source, std::vector<CBaseShape*>& destination)
{
    destination.clear();
    if (source.empty())
        return false;
    // Flags from an earlier ordering are cleared for all shapes, since a run that is copied
    // unchanged doesn't set them.
    for (CBaseShape* s : source)
        s->m_bReverseOrder = 0;
    size_t start = 0;
    while (start < source.size()) {
        const bool real = source[start]->IsRealShape();
        size_t end = start + 1;
        while (end < source.size() && source[end]->IsRealShape() == real)
            ++end;
        const std::vector<CBaseShape*> run(source.begin() + long(start), source.begin() + long(end));
        std::vector<std::pair<tagPOINTF, tagPOINTF>> ends;
        // Starts false for control elements, so they are never asked for points. One shape without
        // a first or last point makes its whole run keep the source order.
        bool havePoints = real;
        for (CBaseShape* s : run) {
            std::pair<tagPOINTF, tagPOINTF> e;
            havePoints = havePoints && s->GetFlattenPathFirstPoint(e.first) && s->GetFlattenPathLastPoint(e.second);
            ends.push_back(e);
        }
        std::map<int, MarkStep> steps;
        if (havePoints && ComputeMarkOrder(ends, steps)) {
            for (const auto& [n, step] : steps) {
                run[size_t(step.nIndex)]->m_bReverseOrder = step.bReversed ? 1 : 0;
                destination.push_back(run[size_t(step.nIndex)]);
            }
        } else {
            destination.insert(destination.end(), run.begin(), run.end());
        }
        start = end;
    }
    return true;
}

void PutInMarkOrder(tagDocShape& doc)
{
    std::vector<CBaseShape*> ordered;
    SortShapesByMarkOrder(doc.vecShapes, ordered);
    doc.vecShapes = std::move(ordered);
    doc.bOrdered = true;
}

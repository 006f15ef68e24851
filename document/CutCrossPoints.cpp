/*
 * Cuts gaps into polylines where they cross others. RemoveCrossPoints puts the segments of every
 * path into one SegmentGrid and takes the paths in order: First finds a crossing, Split divides
 * the piece around it, and the remains go back on a stack until no crossing is left. A cut path's
 * old segments are then marked dead and its pieces added, so later paths meet the geometry as
 * already cut. CutAtFirstCrossing makes a single cut by plain nested loops, without the grid.
 */
#include "CutCrossPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "CommonFunc.h"

namespace crosscut {

namespace {

float Dist(const tagPOINTF& a, const tagPOINTF& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The crossing of segment p0-p1 of the path being cut with q0-q1 of
// another; false when they do not cross or only touch q's end points.
bool Crossing(const tagPOINTF& p0, const tagPOINTF& p1, const tagPOINTF& q0, const tagPOINTF& q1, tagPOINTF& x)
{
    const int s1 = PointSideXY(p0.x, p0.y, q0.x, q0.y, q1.x, q1.y, 1e-6);
    const int s2 = PointSideXY(p1.x, p1.y, q0.x, q0.y, q1.x, q1.y, 1e-6);
    // The product is positive only when both ends get the same non-zero side. A 0 for either end
    // passes, so a segment that starts or ends on the other's line is still examined.
    if (s1 * s2 > 0.1)
        return false;
    const int s3 = PointSideXY(q0.x, q0.y, p0.x, p0.y, p1.x, p1.y, 1e-6);
    const int s4 = PointSideXY(q1.x, q1.y, p0.x, p0.y, p1.x, p1.y, 1e-6);
    if (s3 * s4 > 0.1)
        return false;
    const float p[8] = {p0.x, p0.y, p1.x, p1.y, q0.x, q0.y, q1.x, q1.y};
    float out[2];
    if (!IntersectLinesXY(p, out, 0.001))
        return false;
    x = {out[0], out[1]};
    auto near = [&](const tagPOINTF& q) { return std::fabs(x.x - q.x) <= 1e-6 && std::fabs(x.y - q.y) <= 1e-6; };
    // Only q's ends are excluded; a crossing at an end of p counts.
    return !near(q0) && !near(q1);
}

// The point at distance h from x on the way to p. d must be the distance from x to p and not 0: x
// (0,0), p (10,0), h 2, d 10 give (2,0).
tagPOINTF Towards(const tagPOINTF& x, const tagPOINTF& p, float h, float d)
{
    return {x.x + (p.x - x.x) * h / d, x.y + (p.y - x.y) * h / d};
}

// What is left of a when a gap of 2h is cut around x on its segment k.
struct SplitResult {
    std::vector<Points> pieces;  // before the gap, then after it (either may be missing)
    // With a single piece its position does not tell which side of the gap it is from, so this
    // flag does.
    bool bBefore = false;        // pieces holds the piece before the gap
    size_t nCleanHead = 0;       // segments of that piece that were a's own
};

// Walks from x outwards over the vertices on both sides until one is about h away or farther;
// nearer ones vanish in the gap. Distance is straight from x, not along the path. h must be above
// 0. The line (0,0)-(10,0) cut at (5,0) with h 1 leaves (0,0)-(4,0) and (6,0)-(10,0).
SplitResult Split(const Points& a, size_t k, const tagPOINTF& x, float h)
{
    SplitResult r;
    // The test comes before the decrement, so m runs from k down to 0 without the unsigned index
    // wrapping.
    for (size_t m = k + 1; m-- > 0;) {
        const float d = Dist(a[m], x);
        // A vertex within 20% of h (0.8 to 1.2 for h 1) becomes the end itself, which avoids a
        // tiny extra segment.
        if (std::fabs(d - h) / h < 0.2f) {
            // At the path's first vertex a single point would remain, so there is no piece.
            if (m > 0) {
                r.pieces.emplace_back(a.begin(), a.begin() + long(m) + 1);
                r.bBefore = true;
                r.nCleanHead = m;
            }
            break;
        }
        if (d > h) {
            r.pieces.emplace_back(a.begin(), a.begin() + long(m) + 1);
            r.pieces.back().push_back(Towards(x, a[m], h, d));
            r.bBefore = true;
            // Segments 0 to m-1 are unchanged; segment m is the shortened one and has to be tested
            // again.
            r.nCleanHead = m;
            break;
        }
    }
    const size_t last = a.size() - 1;
    for (size_t m = k + 1; m <= last; ++m) {
        const float d = Dist(a[m], x);
        if (std::fabs(d - h) / h < 0.2f) {
            if (m < last)
                r.pieces.emplace_back(a.begin() + long(m), a.end());
            break;
        }
        if (d > h) {
            Points after{Towards(x, a[m], h, d)};
            after.insert(after.end(), a.begin() + long(m), a.end());
            r.pieces.push_back(std::move(after));
            break;
        }
    }
    return r;
}

// Segments of every path in a uniform grid, so that a crossing is looked
// for among the segments nearby only.
class SegmentGrid {
public:
    struct Seg {
        tagPOINTF a, b;
        size_t owner, list, index;
        bool alive;
    };

    SegmentGrid(const std::vector<Path>& paths)
    {
        size_t n = 0;
        double len = 0;
        bool any = false;
        for (const Path& p : paths)
            for (const Points& l : p.lists)
                for (size_t i = 0; i < l.size(); ++i) {
                    Grow(l[i], any);
                    if (i + 1 < l.size()) {
                        ++n;
                        len += Dist(l[i], l[i + 1]);
                    }
                }
        const double w = m_maxX - m_minX, hgt = m_maxY - m_minY;
        // The cell side is the larger of the mean segment length and the side of the square each
        // segment would get if they shared the box evenly: 100 segments of length 1 in a 100 by
        // 100 box give max(1, 10) = 10. The 1e-12 keeps a flat box from giving a zero area.
        double cell = n ? std::max(len / double(n), std::sqrt(std::max(w * hgt, 1e-12) / double(n))) : 1.0;
        m_cell = std::max(cell, 1e-3);
        for (size_t o = 0; o < paths.size(); ++o)
            for (size_t l = 0; l < paths[o].lists.size(); ++l)
                Add(paths[o].lists[l], o, l);
    }

    void Add(const Points& pts, size_t owner, size_t list)
    {
        for (size_t j = 0; j + 1 < pts.size(); ++j) {
            // The index in m_segs is the id held by the cells, so segments are never erased or
            // moved.
            const int id = int(m_segs.size());
            m_segs.push_back({pts[j], pts[j + 1], owner, list, j, true});
            m_owned[owner].push_back(id);
            ForCells(pts[j], pts[j + 1], [&](uint64_t key) { m_cells[key].push_back(id); });
        }
        // New stamps are 0, which no search uses, since First raises m_visit before comparing.
        m_stamp.resize(m_segs.size(), 0);
    }

    // Segments are only marked dead, which spares a search through the cells for their ids.
    void Kill(size_t owner)
    {
        for (int id : m_owned[owner])
            m_segs[size_t(id)].alive = false;
        m_owned[owner].clear();
    }

    // The first crossing of p0-p1 with a segment not of owner, in the
    // order of the other paths, their lists and segments.
    bool First(const tagPOINTF& p0, const tagPOINTF& p1, size_t owner, tagPOINTF& x)
    {
        // A new number makes all earlier stamps stale at once. A segment lies in several cells and
        // is tested once per search.
        ++m_visit;
        const Seg* best = nullptr;
        tagPOINTF bx{};
        ForCells(p0, p1, [&](uint64_t key) {
            auto it = m_cells.find(key);
            if (it == m_cells.end())
                return;
            for (int id : it->second) {
                if (m_stamp[size_t(id)] == m_visit)
                    continue;
                m_stamp[size_t(id)] = m_visit;
                const Seg& s = m_segs[size_t(id)];
                if (!s.alive || s.owner == owner)
                    continue;
                // Cells come in no useful order, so the lowest owner, list and index win here;
                // candidates after the best are dropped before the costlier crossing test. The
                // result need not be the crossing nearest p0.
                if (best && std::tie(s.owner, s.list, s.index) > std::tie(best->owner, best->list, best->index))
                    continue;
                tagPOINTF c;
                if (Crossing(p0, p1, s.a, s.b, c)) {
                    best = &s;
                    bx = c;
                }
            }
        });
        if (best)
            x = bx;
        return best != nullptr;
    }

private:
    void Grow(const tagPOINTF& p, bool& any)
    {
        if (!any) {
            m_minX = m_maxX = p.x;
            m_minY = m_maxY = p.y;
            any = true;
            return;
        }
        m_minX = std::min(m_minX, double(p.x));
        m_maxX = std::max(m_maxX, double(p.x));
        m_minY = std::min(m_minY, double(p.y));
        m_maxY = std::max(m_maxY, double(p.y));
    }
    long long Cell(double v, double lo) const { return (long long)std::floor((v - lo) / m_cell); }

    template <class F>
    void ForCells(const tagPOINTF& a, const tagPOINTF& b, F&& f) const
    {
        const long long x0 = Cell(std::min(a.x, b.x), m_minX), x1 = Cell(std::max(a.x, b.x), m_minX);
        const long long y0 = Cell(std::min(a.y, b.y), m_minY), y1 = Cell(std::max(a.y, b.y), m_minY);
        // Covers the segment's bounding box and one cell around it, so that neighbours just over a
        // cell border are found. The key keeps the low 32 bits of each index, -1 becoming
        // 4294967295; cells that share a key only add candidates, as Crossing decides.
        for (long long cx = x0 - 1; cx <= x1 + 1; ++cx)
            for (long long cy = y0 - 1; cy <= y1 + 1; ++cy)
                f((uint64_t(uint32_t(cx)) << 32) | uint32_t(cy));
    }

    double m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0, m_cell = 1;
    std::vector<Seg> m_segs;
    std::unordered_map<uint64_t, std::vector<int>> m_cells;
    std::unordered_map<size_t, std::vector<int>> m_owned;
    std::vector<unsigned> m_stamp;
    unsigned m_visit = 0;
};

}  // namespace

// Pieces are appended to what the vector holds, and null entries in others are skipped. True can
// come with no piece added, when the gap swallows all of a.
bool CutAtFirstCrossing(const Points& a, const std::vector<const Points*>& others, double cutLength,
                        std::vector<Points>& pieces)
{
    // Written as a negation so that a NaN length is refused too.
    if (a.size() < 2 || !(cutLength > 0))
        return false;
    for (size_t k = 0; k + 1 < a.size(); ++k)
        for (const Points* b : others)
            for (size_t j = 0; b && j + 1 < b->size(); ++j) {
                tagPOINTF x;
                if (Crossing(a[k], a[k + 1], (*b)[j], (*b)[j + 1], x)) {
                    SplitResult r = Split(a, k, x, float(cutLength * 0.5));
                    for (Points& piece : r.pieces)
                        pieces.push_back(std::move(piece));
                    return true;
                }
            }
    return false;
}

std::vector<CutResult> RemoveCrossPoints(const std::vector<Path>& paths, double cutLength)
{
    std::vector<CutResult> out(paths.size());
    if (!(cutLength > 0))
        return out;
    const float h = float(cutLength * 0.5);
    SegmentGrid grid(paths);
    for (size_t o = 0; o < paths.size(); ++o) {
        const Path& p = paths[o];
        // A path skipped here stays in the grid, so others are still cut where they cross it.
        if (!p.bCuttable || p.lists.empty() || p.lists.front().size() < 2)
            continue;
        // Pieces still to look at, the next one last; with the number of
        // leading segments known to cross nothing.
        std::vector<std::pair<Points, size_t>> todo{{p.lists.front(), 0}};
        // Fills in order along the path, because the piece before a gap is taken off the stack
        // first.
        std::vector<Points> done;
        // Each cut takes length away; the cap only guards against rounding.
        size_t budget = 4 * p.lists.front().size() + 1024;
        bool cut = false;
        while (!todo.empty()) {
            auto [piece, clean] = std::move(todo.back());
            todo.pop_back();
            bool split = false;
            // Starting at clean relies on the grid staying unchanged while this path is worked on.
            // Once budget is 0, remaining pieces go to done untested.
            for (size_t k = clean; budget && k + 1 < piece.size(); ++k) {
                tagPOINTF x;
                if (!grid.First(piece[k], piece[k + 1], o, x))
                    continue;
                SplitResult r = Split(piece, k, x, h);
                --budget;
                cut = split = true;
                // The piece before the gap is looked at first; only its
                // last segment can be new.
                for (size_t i = r.pieces.size(); i-- > 0;)
                    todo.emplace_back(std::move(r.pieces[i]), i == 0 && r.bBefore ? r.nCleanHead : 0);
                break;
            }
            if (!split)
                done.push_back(std::move(piece));
        }
        if (!cut)
            continue;
        out[o].bCut = true;
        // Kill must come before Add, or the new pieces would be marked dead as well; Add must come
        // before done is moved away.
        grid.Kill(o);
        for (size_t i = 0; i < done.size(); ++i)
            grid.Add(done[i], o, i);
        out[o].pieces = std::move(done);
    }
    return out;
}

}  // namespace crosscut

#include "AutoConnectPaths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace autoconn {

namespace {

float Dist(const tagPOINTF& a, const tagPOINTF& b)
{
    return std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y));
}

// A path being built: the given points until it first changes, then its
// own buffer (points from head on, room kept in front), read backwards when
// bRev, so that joins at either end and turning it round cost only what is
// added. Nothing is allocated for a path that never changes.
struct State {
    const Points* src = nullptr;
    Points buf;
    size_t head = 0;
    bool bOwn = false;
    bool bRev = false;
    std::vector<size_t> joined;  // the paths taken in, after its own
    bool bClosed = false;
    bool bAlive = true;
    unsigned gen = 0;

    size_t Size() const { return bOwn ? buf.size() - head : src->size(); }
    bool Free() const { return bAlive && !bClosed && Size() >= 2; }
    tagPOINTF First() const { return bOwn ? (bRev ? buf.back() : buf[head]) : src->front(); }
    tagPOINTF Last() const { return bOwn ? (bRev ? buf[head] : buf.back()) : src->back(); }
    void Own()
    {
        if (bOwn)
            return;
        // Room on both sides for the joins to come.
        head = src->size();
        buf.reserve(3 * head);
        buf.resize(head);
        buf.insert(buf.end(), src->begin(), src->end());
        bOwn = true;
    }
    void PushBack(const tagPOINTF& p) { bRev ? RawPushFront(p) : buf.push_back(p); }
    void PushFront(const tagPOINTF& p) { bRev ? buf.push_back(p) : RawPushFront(p); }
    void PopFront() { bRev ? buf.pop_back() : void(++head); }
    Points Logical() const
    {
        return bRev ? Points(buf.rbegin(), buf.rend() - std::ptrdiff_t(head))
                    : Points(buf.begin() + std::ptrdiff_t(head), buf.end());
    }

private:
    void RawPushFront(const tagPOINTF& p)
    {
        if (head == 0) {
            const size_t n = buf.size(), room = std::max<size_t>(n, 8);
            Points grown;
            grown.reserve(room + 2 * n);
            grown.resize(room);
            grown.insert(grown.end(), buf.begin(), buf.end());
            buf.swap(grown);
            head = room;
        }
        buf[--head] = p;
    }
};

// End points by grid cell (cells as wide as the gap, so a match lies in
// the 3 x 3 cells around a point); entries of paths that changed since go stale.
class EndHash {
public:
    EndHash(double cell, size_t paths) : m_cell(std::max(cell, 1e-4)) { m_cells.reserve(2 * paths); }

    void Add(const tagPOINTF& p, size_t idx, unsigned gen) { m_cells[Key(Cell(p.x), Cell(p.y))].push_back({idx, gen}); }

    template <class F>
    void Near(const tagPOINTF& p, F&& f) const
    {
        const long long cx = Cell(p.x), cy = Cell(p.y);
        for (long long x = cx - 1; x <= cx + 1; ++x)
            for (long long y = cy - 1; y <= cy + 1; ++y)
                if (auto it = m_cells.find(Key(x, y)); it != m_cells.end())
                    for (const auto& [idx, gen] : it->second)
                        f(idx, gen);
    }

private:
    long long Cell(float v) const { return (long long)std::floor(double(v) / m_cell); }
    static uint64_t Key(long long x, long long y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

    double m_cell;
    std::unordered_map<uint64_t, std::vector<std::pair<size_t, unsigned>>> m_cells;
};

// a joined with b by the first rule that holds; false when none does. The
// list appended second loses its point at the joint when that coincides
// and it has more than two points.
bool Join(State& a, const Points& b, float g)
{
    const bool bDrops = b.size() > 2;
    a.Own();
    if (float d = Dist(a.Last(), b.front()); d <= g) {
        for (size_t k = d < 1e-5f && bDrops ? 1 : 0; k < b.size(); ++k)
            a.PushBack(b[k]);
    } else if (d = Dist(a.First(), b.back()); d <= g) {
        if (d < 1e-5f && a.Size() > 2)
            a.PopFront();
        for (size_t k = b.size(); k-- > 0;)
            a.PushFront(b[k]);
    } else if (d = Dist(a.First(), b.front()); d <= g) {
        a.bRev = !a.bRev;
        for (size_t k = d < 1e-5f && bDrops ? 1 : 0; k < b.size(); ++k)
            a.PushBack(b[k]);
    } else if (d = Dist(a.Last(), b.back()); d <= g) {
        for (size_t k = b.size() - (d < 1e-5f && bDrops ? 1 : 0); k-- > 0;)
            a.PushBack(b[k]);
    } else {
        return false;
    }
    return true;
}

// Whether a and b would join (the rules of Join, nothing changed).
bool Meets(const State& a, const Points& b, float g)
{
    return Dist(a.Last(), b.front()) <= g || Dist(a.First(), b.back()) <= g || Dist(a.First(), b.front()) <= g ||
           Dist(a.Last(), b.back()) <= g;
}

}  // namespace

std::vector<Joined> AutoConnect(const std::vector<Points>& paths, double gap)
{
    std::vector<Joined> out;
    if (!(gap >= 0))
        return out;
    const float g = float(gap);
    std::vector<State> st(paths.size());
    EndHash ends(gap, paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        st[i].src = &paths[i];
        // Ends that meet already: a closed outline has no free ends.
        st[i].bClosed = paths[i].size() >= 2 && Dist(paths[i].front(), paths[i].back()) <= 1e-5f;
        if (st[i].Free()) {
            ends.Add(paths[i].front(), i, 0);
            ends.Add(paths[i].back(), i, 0);
        }
    }
    std::vector<size_t> cand;
    for (size_t i = 0; i < st.size(); ++i) {
        while (st[i].Free()) {
            State& a = st[i];
            const float d = Dist(a.First(), a.Last());
            if (a.Size() > 2 && d <= g && d > 1e-5f) {
                a.Own();
                a.PushBack(a.First());
                a.bClosed = true;
                ++a.gen;
                break;
            }
            cand.clear();
            auto take = [&](size_t j, unsigned gen) {
                if (j > i && st[j].Free() && st[j].gen == gen)
                    cand.push_back(j);
            };
            ends.Near(a.First(), take);
            ends.Near(a.Last(), take);
            std::sort(cand.begin(), cand.end());
            cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
            bool joined = false;
            for (size_t j : cand) {
                // Later paths are still as given: nothing joined them yet.
                if (!Meets(a, paths[j], g))
                    continue;
                Join(a, paths[j], g);
                a.joined.push_back(j);
                a.joined.insert(a.joined.end(), st[j].joined.begin(), st[j].joined.end());
                ++a.gen;
                st[j].bAlive = false;
                // Two halves of an outline make it whole: no free ends left.
                a.bClosed = a.Size() > 2 && Dist(a.First(), a.Last()) <= 1e-5f;
                ends.Add(a.First(), i, a.gen);
                ends.Add(a.Last(), i, a.gen);
                joined = true;
                break;
            }
            if (!joined)
                break;
        }
    }
    for (size_t i = 0; i < st.size(); ++i) {
        State& s = st[i];
        if (!s.bAlive || !s.bOwn)
            continue;
        std::vector<size_t> sources{i};
        sources.insert(sources.end(), s.joined.begin(), s.joined.end());
        out.push_back({s.Logical(), std::move(sources), s.bClosed});
    }
    return out;
}

}  // namespace autoconn

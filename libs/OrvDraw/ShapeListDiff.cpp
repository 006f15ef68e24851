/*
 * Records the change between two shape lists as the shapes removed and added with their places,
 * and replays it in either direction. MakeShapeListDiff tries the smallest record first and checks
 * it with Rebuild, the routine ApplyShapeListDiff later replays it with. Shapes are handled as
 * bare pointers; none is copied or deleted here.
 */
#include "ShapeListDiff.h"

#include <unordered_set>

namespace {

using Placed = std::vector<std::pair<size_t, CBaseShape*>>;

// Takes out the shapes of gone (by address), then puts in the shapes of come
// at their places.
std::vector<CBaseShape*> Rebuild(const std::vector<CBaseShape*>& cur, const Placed& gone, const Placed& come)
{
    std::vector<CBaseShape*> rest;
    rest.reserve(cur.size());
    if (gone.empty()) {
        rest = cur;
    } else {
        std::unordered_set<CBaseShape*> out;
        // The recorded index plays no part in removal: a shape goes from wherever it stands in
        // cur.
        for (const auto& g : gone)
            out.insert(g.second);
        for (CBaseShape* s : cur)
            if (!out.count(s))
                rest.push_back(s);
    }
    std::vector<CBaseShape*> res;
    res.reserve(rest.size() + come.size());
    size_t j = 0;
    for (const auto& [index, shape] : come) {
        // Needs come in ascending order of index. With rest {A, C} and X at 1, A goes in first,
        // then X, and C follows after the loop. An index past the end just appends.
        while (res.size() < index && j < rest.size())
            res.push_back(rest[j++]);
        res.push_back(shape);
    }
    res.insert(res.end(), rest.begin() + long(j), rest.end());
    return res;
}

}  // namespace

tagShapeListDiff MakeShapeListDiff(const std::vector<CBaseShape*>& before, const std::vector<CBaseShape*>& after)
{
    tagShapeListDiff d;
    d.bValid = true;
    const std::unordered_set<CBaseShape*> inBefore(before.begin(), before.end());
    const std::unordered_set<CBaseShape*> inAfter(after.begin(), after.end());
    for (size_t i = 0; i < before.size(); ++i)
        if (!inAfter.count(before[i]))
            d.vecRemoved.emplace_back(i, before[i]);
    for (size_t i = 0; i < after.size(); ++i)
        if (!inBefore.count(after[i]))
            d.vecAdded.emplace_back(i, after[i]);
    // Shapes kept in both lists must keep their order; otherwise the changed
    // window between the common head and tail is recorded whole.
    if (Rebuild(before, d.vecRemoved, d.vecAdded) == after)
        return d;
    // From {A, B, C, D} to {A, C, B, D}, head and tail are both 1, so B and C are recorded as
    // removed and as added, each at places 1 and 2.
    size_t head = 0, tail = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    while (tail + head < before.size() && tail + head < after.size() &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    d.vecRemoved.clear();
    d.vecAdded.clear();
    for (size_t i = head; i + tail < before.size(); ++i)
        d.vecRemoved.emplace_back(i, before[i]);
    for (size_t i = head; i + tail < after.size(); ++i)
        d.vecAdded.emplace_back(i, after[i]);
    return d;
}

void CompactShapeLists(std::vector<CBaseShape*>& before, std::vector<CBaseShape*>& after, tagShapeListDiff& d)
{
    if (d.bValid || (before.empty() && after.empty()))
        return;
    d = MakeShapeListDiff(before, after);
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<CBaseShape*>().swap(before);
    std::vector<CBaseShape*>().swap(after);
}

std::vector<CBaseShape*> ApplyShapeListDiff(const std::vector<CBaseShape*>& cur, const tagShapeListDiff& d,
                                            bool forward)
{
    // Backward, the added shapes are taken out and the removed ones return to their old places.
    return forward ? Rebuild(cur, d.vecRemoved, d.vecAdded) : Rebuild(cur, d.vecAdded, d.vecRemoved);
}

// Appends to out without clearing it; a shape moved within a recorded window appears twice.
void GetShapeListDiffShapes(const tagShapeListDiff& d, std::vector<CBaseShape*>& out)
{
    for (const auto& r : d.vecRemoved)
        out.push_back(r.second);
    for (const auto& a : d.vecAdded)
        out.push_back(a.second);
}

// The vector-file settings of a group: joining lines and taking the place
// of the group it replaces.
#include <cmath>

#include "GroupShape.h"
#include "PolyLine.h"

namespace {
// Compares each axis on its own, edges included; with tol 0 only equal coordinates match.
bool Near(const tagPOINTF& a, const tagPOINTF& b, double tol)
{
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}
}  // namespace

void CGroupShape::MakeAutoLine(double tol)
{
    // Open polylines are joined end to start (either way round) while a
    // partner is found; closed ones and other shapes stay as they are.
    bool joined = true;
    // Each join removes one child, so the loop ends. The scan starts afresh after a join because
    // the longer line has a new end that an earlier child may meet.
    while (joined) {
        joined = false;
        for (size_t i = 0; i < m_vecChildren.size() && !joined; ++i) {
            auto* a = dynamic_cast<CPolyLine*>(m_vecChildren[i].get());
            if (!a || a->IsClosed() || a->GetPoints().size() < 2)
                continue;
            for (size_t j = i + 1; j < m_vecChildren.size() && !joined; ++j) {
                auto* b = dynamic_cast<CPolyLine*>(m_vecChildren[j].get());
                if (!b || b->IsClosed() || b->GetPoints().size() < 2)
                    continue;
                std::vector<tagPOINTF> pa = a->GetPoints(), pb = b->GetPoints();
                if (Near(pa.back(), pb.front(), tol)) {
                } else if (Near(pa.back(), pb.back(), tol)) {
                    std::reverse(pb.begin(), pb.end());
                } else if (Near(pa.front(), pb.back(), tol)) {
                    // b runs into a's start, so its points go first; the result is still stored in
                    // a.
                    std::swap(pa, pb);
                } else if (Near(pa.front(), pb.front(), tol)) {
                    std::reverse(pa.begin(), pa.end());
                } else {
                    continue;
                }
                // The meeting point is kept once, from pa: 3 points and 4 points give 6.
                pa.insert(pa.end(), pb.begin() + 1, pb.end());
                // More than 3 points here means a closed line keeps at least three once its
                // repeated end is dropped.
                const bool closed = pa.size() > 3 && Near(pa.front(), pa.back(), tol);
                if (closed)
                    pa.pop_back();
                a->SetPoints(pa);
                a->SetClosed(closed);
                m_vecChildren.erase(m_vecChildren.begin() + std::ptrdiff_t(j));
                joined = true;
            }
        }
    }
}

void CGroupShape::ReInitGroupDynaic()
{
    // A flat group, with only one side zero, is still placed.
    if (m_rcLastGroup.Width <= 0 && m_rcLastGroup.Height <= 0)
        return;
    const Gdiplus::RectF r = GetRectangle();
    const float dx = (m_rcLastGroup.X + m_rcLastGroup.Width / 2) - (r.X + r.Width / 2);
    // Y is the top edge and grows upwards, so the centre lies half a height below: top 10, height
    // 4 gives 8.
    const float dy = (m_rcLastGroup.Y - m_rcLastGroup.Height / 2) - (r.Y - r.Height / 2);
    Move(dx, dy);
}

void CGroupShape::TakeChildrenFrom(CGroupShape& other)
{
    // Taking from itself would append to the vector being walked and then clear it, losing the
    // children.
    if (&other == this)
        return;
    m_vecChildren.reserve(m_vecChildren.size() + other.m_vecChildren.size());
    for (auto& c : other.m_vecChildren)
        m_vecChildren.push_back(std::move(c));
    other.m_vecChildren.clear();
}

#include "ShapePieces.h"

#include <QList>
#include <QPolygonF>
#include <algorithm>
#include <cstdint>
#include <typeinfo>

#include "BezierCurve.h"
#include "CombineShape.h"
#include "GroupShape.h"
#include "PolyLine.h"

namespace {

// The kinds whose path joins their members' paths, one after another.
bool JoinsMembers(const CBaseShape* s)
{
    const std::type_info& t = typeid(*s);
    return t == typeid(CGroupShape) || t == typeid(CCombineShape);
}

size_t CountSegments(const CBaseShape* s, size_t enough)
{
    if (!JoinsMembers(s))
        return std::max<size_t>(s->GetPathSegments(), 1);
    const auto* g = static_cast<const CGroupShape*>(s);
    size_t sum = 0;
    for (size_t i = 0; i < g->GetChildCount() && sum < enough; ++i)
        if (const CBaseShape* m = g->GetChild(i))
            sum += CountSegments(m, enough - sum);
    return sum;
}

}  // namespace

bool CShapePieces::Takes(const CBaseShape* s)
{
    // Their flattened outline is the base one: their path's, flattened.
    const std::type_info& t = typeid(*s);
    return t == typeid(CPolyLine) || t == typeid(CBezierCurve) || JoinsMembers(s);
}

size_t CShapePieces::Segments(const CBaseShape* s, size_t enough)
{
    return CountSegments(s, enough);
}

size_t CShapePieces::Segments(const CGroupShape* g, size_t first, size_t count, size_t enough)
{
    size_t sum = 0;
    for (size_t i = first; i < first + count && sum < enough; ++i)
        if (const CBaseShape* m = g->GetChild(i))
            sum += CountSegments(m, enough - sum);
    return sum;
}

CShapePieces::CShapePieces(const CBaseShape* s, double tol, size_t piece)
    : m_nPiece(std::max<size_t>(piece, 1)),
      m_dTol(tol > 0 ? tol : 0.01),
      m_dScale(0.5 / m_dTol),
      m_xf(QTransform::fromScale(m_dScale, m_dScale)),
      m_bFloats(true)
{
    m_nTotal = CountSegments(s, SIZE_MAX);
    if (JoinsMembers(s)) {
        const auto* g = static_cast<const CGroupShape*>(s);
        m_vecGroups.push_back({g, 0, g->GetChildCount()});
    } else {
        SetSource(s);
    }
}

CShapePieces::CShapePieces(const CGroupShape* g, size_t first, size_t count, double tol, size_t piece)
    : m_nPiece(std::max<size_t>(piece, 1)),
      m_dTol(tol > 0 ? tol : 0.01),
      m_dScale(0.5 / m_dTol),
      m_xf(QTransform::fromScale(m_dScale, m_dScale)),
      m_bFloats(false)
{
    const size_t end = std::min(first + count, g->GetChildCount());
    m_nTotal = Segments(g, first, end - std::min(first, end), SIZE_MAX);
    m_vecGroups.push_back({g, first, end});
}

void CShapePieces::SetSource(const CBaseShape* s)
{
    m_pSource = s;
    m_nSegments = s->GetPathSegments();
    m_nNext = 0;
}

bool CShapePieces::NextSource()
{
    while (!m_vecGroups.empty()) {
        Walk& w = m_vecGroups.back();
        if (w.next >= w.end) {
            m_vecGroups.pop_back();
            continue;
        }
        const CBaseShape* m = w.group->GetChild(w.next++);
        if (!m)
            continue;
        if (JoinsMembers(m)) {
            const auto* g = static_cast<const CGroupShape*>(m);
            m_vecGroups.push_back({g, 0, g->GetChildCount()});
            continue;
        }
        SetSource(m);
        return true;
    }
    return false;
}

bool CShapePieces::Step(Clock::time_point until, const Out& out)
{
    do {
        if (!m_pSource && !NextSource())
            return true;
        if (m_nSegments == 0) {
            // A member that comes whole only.
            Emit(m_pSource->GetPath(), false, out);
            ++m_nDone;
        } else {
            const size_t to = std::min(m_nNext + m_nPiece, m_nSegments);
            QPainterPath piece;
            const bool lead = m_nNext > 0;
            if (lead)
                piece.moveTo(m_ptLast);
            m_pSource->AddPathSegments(piece, m_nNext, to);
            // A piece that starts a figure moved its path elsewhere.
            const bool joined = lead && QPointF(piece.elementAt(0)) == m_ptLast;
            Emit(piece, joined, out);
            m_ptLast = piece.currentPosition();
            m_nDone += to - m_nNext;
            m_nNext = to;
            if (m_nNext < m_nSegments)
                continue;
        }
        // The source is done: a later one starts its own figures.
        m_pSource = nullptr;
        m_bOpen = false;
    } while (Clock::now() < until);
    return !m_pSource && !NextSource();
}

void CShapePieces::Emit(const QPainterPath& piece, bool joined, const Out& out)
{
    const int elements = piece.elementCount();
    if (elements == 0)
        return;
    // Points as the shape's flattening gives them: scaled back (as floats).
    const auto take = [this](const QPolygonF& poly) {
        m_vecPoints.clear();
        m_vecPoints.reserve(size_t(poly.size()));
        for (QPointF p : poly) {
            p /= m_dScale;
            if (m_bFloats)
                p = QPointF(float(p.x()), float(p.y()));
            m_vecPoints.push_back(p);
        }
    };
    // Each figure with a segment gives one polygon; a figure without one (a
    // move at the end) gives none.
    const QList<QPolygonF> polys = piece.toSubpathPolygons(m_xf);
    for (qsizetype k = 0; k < polys.size(); ++k) {
        take(polys[k]);
        if (k == 0 && joined && m_bOpen) {
            out(m_vecPoints.data() + 1, m_vecPoints.size() - 1, true);
        } else {
            out(m_vecPoints.data(), m_vecPoints.size(), false);
            m_bOpen = true;
        }
    }
    // A figure's start at the end has its segments in the next piece, which
    // makes its line (a piece that added nothing to the lead-in move leaves
    // things as they were).
    if (piece.elementAt(elements - 1).isMoveTo() && !(elements == 1 && joined))
        m_bOpen = false;
}

/*
 * Builds GDI+ figures in a QPainterPath and transforms, flattens and measures them. Line, curve
 * and arc segments enter through MoveOrLine, which uses m_bNewFigure to choose between starting a
 * figure and joining the open one. Rectangles, ellipses, polygons and added paths set the flag
 * when done, so that the next segment starts afresh.
 */
#include "GraphicsPath.h"

#include <cmath>

namespace Gdiplus {

GraphicsPath::GraphicsPath(FillMode mode)
{
    SetFillMode(mode);
}

Status GraphicsPath::SetFillMode(FillMode mode)
{
    m_path.setFillRule(mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    return Ok;
}

Status GraphicsPath::Reset()
{
    // The fill rule has to survive a reset, but a fresh QPainterPath would bring back odd-even.
    const Qt::FillRule rule = m_path.fillRule();
    m_path = QPainterPath();
    m_path.setFillRule(rule);
    m_bNewFigure = true;
    return Ok;
}

// GDI+ joins consecutive segments of one figure; a new figure starts with a move.
void GraphicsPath::MoveOrLine(const QPointF& p)
{
    if (m_bNewFigure || m_path.elementCount() == 0) {
        m_path.moveTo(p);
        m_bNewFigure = false;
    } else if (m_path.currentPosition() != p) {
        // A segment that begins where the last one ended adds no joining line; one from (10, 0)
        // after an end at (0, 0) does.
        m_path.lineTo(p);
    }
}

Status GraphicsPath::CloseFigure()
{
    if (m_path.elementCount() > 0)
        m_path.closeSubpath();
    // Qt would go on from a position of its own after closing, so the next segment has to start
    // with a move.
    m_bNewFigure = true;
    return Ok;
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2)
{
    MoveOrLine(QPointF(x1, y1));
    m_path.lineTo(x2, y2);
    return Ok;
}

Status GraphicsPath::AddLines(const PointF* pts, int count)
{
    if (!pts || count < 1)
        return InvalidParameter;
    MoveOrLine(QPointF(pts[0].X, pts[0].Y));
    for (int i = 1; i < count; ++i)
        m_path.lineTo(pts[i].X, pts[i].Y);
    return Ok;
}

Status GraphicsPath::AddPolygon(const PointF* pts, int count)
{
    if (!pts || count < 2)
        return InvalidParameter;
    // Keeps the first point from being joined to an open figure.
    m_bNewFigure = true;
    AddLines(pts, count);
    return CloseFigure();
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& c1, const PointF& c2, const PointF& p2)
{
    MoveOrLine(QPointF(p1.X, p1.Y));
    m_path.cubicTo(c1.X, c1.Y, c2.X, c2.Y, p2.X, p2.Y);
    return Ok;
}

Status GraphicsPath::AddBeziers(const PointF* pts, int count)
{
    // One start point plus three per curve: 4, 7 or 10 points, and so on. Seven give two curves
    // that share pts[3].
    if (!pts || count < 4 || (count - 1) % 3 != 0)
        return InvalidParameter;
    MoveOrLine(QPointF(pts[0].X, pts[0].Y));
    for (int i = 1; i + 2 < count; i += 3)
        m_path.cubicTo(pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
    return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& r)
{
    m_path.addRect(r.X, r.Y, r.Width, r.Height);
    m_bNewFigure = true;
    return Ok;
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL w, REAL h)
{
    m_path.addEllipse(x, y, w, h);
    m_bNewFigure = true;
    return Ok;
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep)
{
    // Qt measures arcs counter-clockwise with y down; GDI+ clockwise.
    const QRectF r(x, y, w, h);
    // Built apart first, because arcMoveTo on m_path would break off the open figure. start = 0,
    // sweep = 90 in a 100 by 100 box at the origin runs from (100, 50) to (50, 100).
    QPainterPath arc;
    arc.arcMoveTo(r, -start);
    arc.arcTo(r, -start, -sweep);
    MoveOrLine(arc.elementAt(0));
    for (int i = 1; i < arc.elementCount(); ++i) {
        const auto e = arc.elementAt(i);
        if (e.type == QPainterPath::CurveToElement) {
            // A curve takes three elements, two control points and the end, so the index skips two
            // more.
            const auto c2 = arc.elementAt(i + 1), p = arc.elementAt(i + 2);
            m_path.cubicTo(e, c2, p);
            i += 2;
        } else {
            m_path.lineTo(e);
        }
    }
    return Ok;
}

Status GraphicsPath::AddPath(const GraphicsPath* p, bool connect)
{
    if (!p)
        return InvalidParameter;
    if (connect && m_path.elementCount() > 0)
        m_path.connectPath(p->m_path);
    else
        m_path.addPath(p->m_path);
    m_bNewFigure = true;
    return Ok;
}

Status GraphicsPath::Transform(const Matrix* m)
{
    if (m)
        m_path = m->qt().map(m_path);
    return Ok;
}

Status GraphicsPath::Flatten(const Matrix* m, REAL flatness)
{
    if (m)
        m_path = m->qt().map(m_path);
    if (flatness <= 0)
        return InvalidParameter;
    // Qt flattens to half a unit; scale so that half a unit is the flatness.
    const double s = 0.5 / flatness;
    // With flatness 0.25, s is 2: curves are split at double size and the points halved again
    // below.
    const QList<QPolygonF> polys = m_path.toSubpathPolygons(QTransform::fromScale(s, s));
    QPainterPath flat;
    flat.setFillRule(m_path.fillRule());
    for (const QPolygonF& poly : polys) {
        if (poly.isEmpty())
            continue;
        flat.moveTo(poly[0] / s);
        for (int i = 1; i < poly.size(); ++i)
            flat.lineTo(poly[i] / s);
    }
    m_path = flat;
    return Ok;
}

Status GraphicsPath::GetBounds(RectF* r, const Matrix* m) const
{
    if (!r)
        return InvalidParameter;
    // The path is mapped before measuring, which gives a tighter box under rotation than mapping
    // the finished box; the path itself is unchanged.
    const QRectF b = m ? m->qt().map(m_path).boundingRect() : m_path.boundingRect();
    *r = RectF(REAL(b.x()), REAL(b.y()), REAL(b.width()), REAL(b.height()));
    return Ok;
}

int GraphicsPath::GetPointCount() const
{
    // Control points count too: a single Bezier has four.
    return m_path.elementCount();
}

Status GraphicsPath::GetLastPoint(PointF* p) const
{
    // Qt would answer (0, 0) for an empty path, which looks like a real point.
    if (!p || m_path.elementCount() == 0)
        return InvalidParameter;
    const QPointF c = m_path.currentPosition();
    *p = PointF(REAL(c.x()), REAL(c.y()));
    return Ok;
}

}  // namespace Gdiplus

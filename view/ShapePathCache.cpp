#include "ShapePathCache.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_set>

#include "BaseShape.h"
#include "Graphics.h"
#include "GroupShape.h"

namespace {
// The finest flattening of the cached outlines, millimetres.
constexpr double kFlattenTol = 0.01;
// Below this many shapes a plain scan is as fast as the grid.
constexpr size_t kGridMin = 4096;
constexpr int kGridSide = 64;

QColor PenColorOf(unsigned rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// An arrow head of size px pointing along dir with its tip at tip.
void DrawArrowHead(QPainter& p, QPointF tip, QLineF dir, double px)
{
    const double len = dir.length();
    if (len <= 0)
        return;
    const QPointF u = (dir.p2() - dir.p1()) / len, n(-u.y(), u.x());
    const QPointF base = tip - u * px;
    const QPointF pts[] = {tip, base + n * (px * 0.45), base - n * (px * 0.45)};
    p.drawPolygon(pts, 3);
}

constexpr double kArrowPx = 8;  // arrow heads and start marks, device pixels
}  // namespace

namespace {
// The lines of a shape or batch into a part's points, counted first so that
// they are held at their size: a big drawing's lines are most of the cache.
// forEach(f) calls f(line, at) for every line, at(point) giving a QPointF.
// Returns the rectangle the points span.
template <class Part, class ForEach>
QRectF SetLines(Part& part, ForEach forEach)
{
    size_t points = 0, lines = 0, dots = 0;
    forEach([&](const auto& line, auto) {
        const size_t n = size_t(line.size());
        points += n > 1 ? n : 0;
        lines += n > 1;
        dots += n == 1;
    });
    part.points.clear();
    part.ends.clear();
    part.dots.clear();
    part.points.reserve(points);
    part.ends.reserve(lines);
    part.dots.reserve(dots);
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    const auto take = [&](std::vector<QPointF>& to, const QPointF& pt) {
        to.push_back(pt);
        x0 = std::min(x0, pt.x());
        x1 = std::max(x1, pt.x());
        y0 = std::min(y0, pt.y());
        y1 = std::max(y1, pt.y());
    };
    forEach([&](const auto& line, auto at) {
        // A lone point is a dot.
        const size_t n = size_t(line.size());
        if (n == 1)
            take(part.dots, at(line[0]));
        if (n < 2)
            return;
        for (size_t i = 0; i < n; ++i)
            take(part.points, at(line[i]));
        part.ends.push_back(uint32_t(part.points.size()));
    });
    return x0 > x1 ? QRectF() : QRectF(QPointF(x0, y0), QPointF(x1, y1));  // QRectF(): none
}

// Shapes of a plain group are flattened as their joined outline: members one
// batch at a time give the same lines without the whole join.
bool IsPlainGroup(const CBaseShape* s)
{
    return typeid(*s) == typeid(CGroupShape) &&
           static_cast<const CGroupShape*>(s)->GetChildCount() > CShapePathCache::kBatch;
}
}  // namespace

QPainterPath CShapePathCache::PathOf(const Part& part)
{
    // Made for one paint and gone with it: kept, it would hold the points
    // twice over, its elements and the paint engine's copy of them. A path,
    // not polylines: a polyline's ends and closing are drawn otherwise.
    QPainterPath path;
    path.reserve(int(part.points.size()));
    uint32_t from = 0;
    for (const uint32_t to : part.ends) {
        path.moveTo(part.points[from]);
        for (uint32_t i = from + 1; i < to; ++i)
            path.lineTo(part.points[i]);
        from = to;
    }
    return path;
}

void CShapePathCache::DrawDirections(QPainter& p, const Part& part, const QColor& color)
{
    // Drawn in device pixels: the marks keep their size at every zoom.
    const QTransform xf = p.transform();
    p.save();
    p.resetTransform();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(color, 1));
    uint32_t from = 0;
    for (const uint32_t to : part.ends) {
        const QPointF* pt = part.points.data() + from;
        const size_t n = to - from;
        from = to;
        // The first and last segments of some length: a line that stays on
        // its start has no direction to show.
        size_t a = 1;
        while (a < n && pt[a] == pt[0])
            ++a;
        if (a >= n)
            continue;
        size_t b = n - 2;
        while (b > 0 && pt[b] == pt[n - 1])
            --b;
        const QPointF s = xf.map(pt[0]);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(s, kArrowPx * 0.4, kArrowPx * 0.4);
        p.setBrush(color);
        // Mid first segment, and at the end unless the line closes on its start.
        // A short first segment (a flattened arc) takes the arrow just past its end.
        const QLineF first = xf.map(QLineF(pt[a - 1], pt[a]));
        if (const double len = first.length(); len > 0) {
            const QPointF u = (first.p2() - first.p1()) / len;
            const QPointF tip =
                len > kArrowPx * 1.5 ? first.pointAt(0.5) + u * (kArrowPx / 2) : first.p2() + u * kArrowPx;
            DrawArrowHead(p, tip, first, kArrowPx);
        }
        const QLineF last = xf.map(QLineF(pt[b], pt[n - 1]));
        if (QLineF(last.p2(), s).length() > 1)
            DrawArrowHead(p, last.p2(), last, kArrowPx);
    }
    p.restore();
}

void CShapePathCache::SetPixelSize(double units)
{
    // A quarter pixel, stepped by powers of two so that a zoom flattens
    // again only when it doubles; never coarser than a millimetre, never
    // finer than the hundredth the marks are made to.
    double tol = kFlattenTol;
    if (std::isfinite(units) && units > 0)
        tol = std::clamp(std::exp2(std::floor(std::log2(units / 4))), kFlattenTol, 1.0);
    m_dTol = tol;
}

void CShapePathCache::Flatten(const CBaseShape* s, Part& part, double tol)
{
    part.tol = tol;
    QRectF b;
    if (part.count) {
        // Each member on its own: the join's figures are its members' ones.
        const auto* g = static_cast<const CGroupShape*>(s);
        std::vector<QList<QPolygonF>> members;
        members.reserve(part.count);
        // Qt flattens curves to half a unit: scaled so that half a unit is tol.
        const double scale = 0.5 / tol;
        for (size_t i = part.first; i < part.first + part.count; ++i)
            if (const CBaseShape* m = g->GetChild(i))
                members.push_back(m->GetPath().toSubpathPolygons(QTransform::fromScale(scale, scale)));
        const auto at = [scale](const QPointF& p) { return p / scale; };
        b = SetLines(part, [&](auto&& f) {
            for (const QList<QPolygonF>& polys : members)
                for (const QPolygonF& poly : polys)
                    f(poly, at);
        });
    } else {
        std::vector<std::vector<tagPOINTF>> flat;
        s->GetFlattenPathPoints(flat, tol);
        const auto at = [](const tagPOINTF& p) { return QPointF(p.x, p.y); };
        b = SetLines(part, [&](auto&& f) {
            for (const std::vector<tagPOINTF>& line : flat)
                f(line, at);
        });
    }
    if (part.points.empty() && part.dots.empty())
        return;  // nothing drawn: the bounds stay as they were
    // A finer flattening strays from a coarser one by twice its tolerance.
    b.adjust(-2 * tol, -2 * tol, 2 * tol, 2 * tol);
    part.bounds = part.bounds.isNull() ? b : part.bounds.united(b);
}

CShapePathCache::Entry CShapePathCache::Build(const CBaseShape* s, double tol)
{
    Entry e;
    if (s->GetShapeKind() == CAD_SHAPE_PICTURE) {
        e.bPicture = true;
        const Gdiplus::RectF r = s->GetRectangle();
        e.bounds = QRectF(r.X, r.Y - r.Height, r.Width, r.Height);
        return e;
    }
    // Control elements have nothing to mark; the view shows their marker.
    if (!s->IsRealShape()) {
        Part& part = e.parts.emplace_back();
        part.path = s->GetPath();
        e.bounds = part.bounds = part.path.boundingRect();
        return e;
    }
    if (IsPlainGroup(s)) {
        e.bMembers = true;
        const size_t n = static_cast<const CGroupShape*>(s)->GetChildCount();
        e.parts.resize((n + kBatch - 1) / kBatch);
        for (size_t k = 0; k < e.parts.size(); ++k) {
            e.parts[k].first = k * kBatch;
            e.parts[k].count = std::min(kBatch, n - k * kBatch);
        }
    } else {
        e.parts.resize(1);
    }
    for (Part& part : e.parts) {
        Flatten(s, part, tol);
        if (!part.bounds.isNull())
            e.bounds = e.bounds.isNull() ? part.bounds : e.bounds.united(part.bounds);
    }
    return e;
}

void CShapePathCache::Invalidate(const CBaseShape* shape)
{
    m_map.erase(shape);
    m_bOrderValid = false;
}

void CShapePathCache::Clear()
{
    m_map.clear();
    m_bOrderValid = false;
}

void CShapePathCache::Sync(const std::vector<CBaseShape*>& shapes, uint64_t revision)
{
    // 100,000 shapes are 800 kB to compare at every paint.
    if (m_bOrderValid && revision == m_nRevision)
        return;
    m_nRevision = revision;
    if (m_bOrderValid && shapes == m_vecShapes)
        return;
    if (m_map.size() > shapes.size() + 64) {
        // Many shapes left the list: keep only the listed ones.
        std::unordered_set<const CBaseShape*> listed(shapes.begin(), shapes.end());
        std::erase_if(m_map, [&](const auto& kv) { return !listed.count(kv.first); });
    }
    m_vecShapes = shapes;
    m_vecEntries.assign(shapes.size(), nullptr);
    m_vecBounds.assign(shapes.size(), QRectF());
    for (size_t i = 0; i < shapes.size(); ++i) {
        const CBaseShape* s = shapes[i];
        if (!s)
            continue;
        auto it = m_map.find(s);
        if (it == m_map.end())
            it = m_map.emplace(s, Build(s, m_dTol)).first;
        m_vecEntries[i] = &it->second;
        m_vecBounds[i] = it->second.bounds.adjusted(-1e-3, -1e-3, 1e-3, 1e-3);
    }
    m_bOrderValid = true;
    BuildGrid();
}

void CShapePathCache::BuildGrid()
{
    m_vecCells.clear();
    m_nCols = m_nRows = 0;
    if (m_vecShapes.size() < kGridMin)
        return;
    m_rcAll = QRectF();
    for (size_t i = 0; i < m_vecBounds.size(); ++i)
        if (m_vecEntries[i])
            m_rcAll = m_rcAll.isNull() ? m_vecBounds[i] : m_rcAll.united(m_vecBounds[i]);
    if (m_rcAll.width() <= 0 || m_rcAll.height() <= 0)
        return;
    m_nCols = m_nRows = kGridSide;
    m_vecCells.assign(size_t(m_nCols * m_nRows), {});
    const double cw = m_rcAll.width() / m_nCols, ch = m_rcAll.height() / m_nRows;
    for (size_t i = 0; i < m_vecBounds.size(); ++i) {
        if (!m_vecEntries[i])
            continue;
        const QRectF& b = m_vecBounds[i];
        const int c0 = std::clamp(int((b.left() - m_rcAll.left()) / cw), 0, m_nCols - 1);
        const int c1 = std::clamp(int((b.right() - m_rcAll.left()) / cw), 0, m_nCols - 1);
        const int r0 = std::clamp(int((b.top() - m_rcAll.top()) / ch), 0, m_nRows - 1);
        const int r1 = std::clamp(int((b.bottom() - m_rcAll.top()) / ch), 0, m_nRows - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_vecCells[size_t(r * m_nCols + c)].push_back(i);
    }
    m_vecMark.assign(m_vecShapes.size(), 0);
}

void CShapePathCache::Collect(const QRectF& visible, std::vector<size_t>& out) const
{
    const QRectF v = visible.intersected(m_rcAll);
    if (v.isEmpty() && !visible.intersects(m_rcAll))
        return;
    const double cw = m_rcAll.width() / m_nCols, ch = m_rcAll.height() / m_nRows;
    const int c0 = std::clamp(int((v.left() - m_rcAll.left()) / cw), 0, m_nCols - 1);
    const int c1 = std::clamp(int((v.right() - m_rcAll.left()) / cw), 0, m_nCols - 1);
    const int r0 = std::clamp(int((v.top() - m_rcAll.top()) / ch), 0, m_nRows - 1);
    const int r1 = std::clamp(int((v.bottom() - m_rcAll.top()) / ch), 0, m_nRows - 1);
    ++m_nQuery;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            for (size_t i : m_vecCells[size_t(r * m_nCols + c)])
                if (m_vecMark[i] != m_nQuery) {
                    m_vecMark[i] = m_nQuery;
                    out.push_back(i);
                }
    std::sort(out.begin(), out.end());  // list order is drawing order
}

void CShapePathCache::Draw(QPainter& p, const QRectF& visible, const std::function<unsigned(int)>& color,
                           bool bDirections)
{
    QPen pen(Qt::black, 0);
    pen.setCosmetic(true);
    int lastPen = -1;
    // A small part of the drawing: only the shapes of the grid cells it meets.
    std::vector<size_t> near;
    const bool useGrid = m_nCols > 0 && visible.width() * visible.height() < 0.25 * m_rcAll.width() * m_rcAll.height();
    if (useGrid)
        Collect(visible, near);
    const size_t count = useGrid ? near.size() : m_vecShapes.size();
    for (size_t k = 0; k < count; ++k) {
        const size_t i = useGrid ? near[k] : k;
        // The bounds first: they lie together in memory, the shapes do not.
        if (!m_vecEntries[i] || !m_vecBounds[i].intersects(visible))
            continue;
        const CBaseShape* s = m_vecShapes[i];
        if (!s->IsVisible())
            continue;
        Entry& e = *m_vecEntries[i];
        if (e.bPicture) {
            Gdiplus::Graphics g(&p);
            s->Draw(&g);
            lastPen = -1;
            continue;
        }
        if (s->GetPenIndex() != lastPen) {
            lastPen = s->GetPenIndex();
            pen.setColor(PenColorOf(color(lastPen)));
            p.setPen(pen);
        }
        for (Part& part : e.parts) {
            if (e.bMembers && !part.bounds.intersects(visible))
                continue;
            if (part.tol > m_dTol)
                Flatten(s, part, m_dTol);  // zoomed in since it was made
            if (!part.path.isEmpty())
                p.drawPath(part.path);
            else if (!part.ends.empty())
                p.drawPath(PathOf(part));
            if (!part.dots.empty())
                p.drawPoints(part.dots.data(), int(part.dots.size()));
            if (bDirections && !part.ends.empty())
                DrawDirections(p, part, pen.color());
        }
    }
}

#include "ShapePathCache.h"

#include <QPainter>
#include <algorithm>
#include <unordered_set>

#include "BaseShape.h"
#include "Graphics.h"

namespace {
// Flattening tolerance of the cached outlines, millimetres.
constexpr double kFlattenTol = 0.01;
// Below this many shapes a plain scan is as fast as the grid.
constexpr size_t kGridMin = 4096;
constexpr int kGridSide = 64;

QColor PenColorOf(unsigned rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The start and the first and last segments of a flattened line that has
// length (repeated points skipped).
template <class Run>
void AddRun(std::vector<Run>& runs, const std::vector<tagPOINTF>& line)
{
    auto at = [&](size_t i) { return QPointF(line[i].x, line[i].y); };
    size_t a = 1;
    while (a < line.size() && at(a) == at(0))
        ++a;
    if (a >= line.size())
        return;
    size_t b = line.size() - 2;
    while (b > 0 && at(b) == at(line.size() - 1))
        --b;
    runs.push_back({at(0), QLineF(at(a - 1), at(a)), QLineF(at(b), at(line.size() - 1))});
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

void CShapePathCache::DrawDirections(QPainter& p, const Entry& e, const QColor& color)
{
    // Drawn in device pixels: the marks keep their size at every zoom.
    const QTransform xf = p.transform();
    p.save();
    p.resetTransform();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(color, 1));
    for (const Entry::Run& r : e.runs) {
        const QPointF s = xf.map(r.start);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(s, kArrowPx * 0.4, kArrowPx * 0.4);
        p.setBrush(color);
        // Mid first segment, and at the end unless the line closes on its start.
        // A short first segment (a flattened arc) takes the arrow just past its end.
        const QLineF first = xf.map(r.first);
        if (const double len = first.length(); len > 0) {
            const QPointF u = (first.p2() - first.p1()) / len;
            const QPointF tip =
                len > kArrowPx * 1.5 ? first.pointAt(0.5) + u * (kArrowPx / 2) : first.p2() + u * kArrowPx;
            DrawArrowHead(p, tip, first, kArrowPx);
        }
        const QLineF last = xf.map(r.last);
        if (QLineF(last.p2(), s).length() > 1)
            DrawArrowHead(p, last.p2(), last, kArrowPx);
    }
    p.restore();
}

CShapePathCache::Entry CShapePathCache::Build(const CBaseShape* s)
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
        e.path = s->GetPath();
        e.bounds = e.path.boundingRect();
        return e;
    }
    std::vector<std::vector<tagPOINTF>> lines;
    s->GetFlattenPathPoints(lines, kFlattenTol);
    for (const std::vector<tagPOINTF>& line : lines) {
        if (line.size() == 1) {
            e.dots.emplace_back(line[0].x, line[0].y);
            continue;
        }
        for (size_t i = 0; i < line.size(); ++i) {
            if (i == 0)
                e.path.moveTo(line[i].x, line[i].y);
            else
                e.path.lineTo(line[i].x, line[i].y);
        }
        AddRun(e.runs, line);
    }
    e.bounds = e.path.boundingRect();
    for (const QPointF& d : e.dots)
        e.bounds = e.bounds.isNull() ? QRectF(d, QSizeF(0, 0)) : e.bounds.united(QRectF(d, QSizeF(0, 0)));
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
            it = m_map.emplace(s, Build(s)).first;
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
                           bool bDirections) const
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
        const Entry& e = *m_vecEntries[i];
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
        p.drawPath(e.path);
        if (!e.dots.empty())
            p.drawPoints(e.dots.data(), int(e.dots.size()));
        if (bDirections && !e.runs.empty())
            DrawDirections(p, e, pen.color());
    }
}

#include "ShapePathCache.h"

#include <QPainter>
#include <unordered_set>

#include "BaseShape.h"
#include "Graphics.h"

namespace {
// Flattening tolerance of the cached outlines, millimetres.
constexpr double kFlattenTol = 0.01;

QColor ColorOf(unsigned rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}
}  // namespace

CShapePathCache::Entry CShapePathCache::Build(const CBaseShape* s)
{
    Entry e;
    if (s->GetShapeKind() == CAD_SHAPE_PICTURE) {
        e.bPicture = true;
        const Gdiplus::RectF r = s->GetRectangle();
        e.bounds = QRectF(r.X, r.Y - r.Height, r.Width, r.Height);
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
    }
    e.bounds = e.path.boundingRect();
    for (const QPointF& d : e.dots)
        e.bounds = e.bounds.isNull() ? QRectF(d, QSizeF(0, 0)) : e.bounds.united(QRectF(d, QSizeF(0, 0)));
    return e;
}

void CShapePathCache::Sync(const std::vector<CBaseShape*>& shapes)
{
    if (m_map.size() > shapes.size() + 64) {
        // Many shapes left the list: keep only the listed ones.
        std::unordered_set<const CBaseShape*> listed(shapes.begin(), shapes.end());
        std::erase_if(m_map, [&](const auto& kv) { return !listed.count(kv.first); });
    }
    for (const CBaseShape* s : shapes)
        if (s && !m_map.count(s))
            m_map.emplace(s, Build(s));
}

void CShapePathCache::Draw(QPainter& p, const std::vector<CBaseShape*>& shapes, const QRectF& visible,
                           const std::function<unsigned(int)>& color)
{
    QPen pen(Qt::black, 0);
    pen.setCosmetic(true);
    int lastPen = -1;
    for (const CBaseShape* s : shapes) {
        if (!s || !s->IsVisible())
            continue;
        auto it = m_map.find(s);
        if (it == m_map.end())
            continue;
        const Entry& e = it->second;
        // Bounds of zero width or height still count (lines along an axis).
        const QRectF b = e.bounds.adjusted(-1e-3, -1e-3, 1e-3, 1e-3);
        if (!b.intersects(visible))
            continue;
        if (e.bPicture) {
            Gdiplus::Graphics g(&p);
            s->Draw(&g);
            lastPen = -1;
            continue;
        }
        if (s->GetPenIndex() != lastPen) {
            lastPen = s->GetPenIndex();
            pen.setColor(ColorOf(color(lastPen)));
            p.setPen(pen);
        }
        p.drawPath(e.path);
        if (!e.dots.empty())
            p.drawPoints(e.dots.data(), int(e.dots.size()));
    }
}

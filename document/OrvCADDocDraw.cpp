// COrvCADDoc: what the document draws over its shapes: the sort tool's
// direction arrows between the selected shapes in marking order.
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <cfloat>
#include <cmath>
#include <unordered_set>

#include "OrvCADDoc.h"

std::vector<CBaseShape*> COrvCADDoc::GetSortChain() const
{
    // Selected means in the selection list (the pick tool keeps that, not
    // the shapes' own flags).
    const std::vector<CBaseShape*>& sel = GetSelection();
    const std::unordered_set<CBaseShape*> selected(sel.begin(), sel.end());
    std::vector<CBaseShape*> chain;
    for (CBaseShape* s : GetShapeVector())
        if (s && selected.count(s) && s->IsVisible() && s->IsRealShape())
            chain.push_back(s);
    return chain;
}

void COrvCADDoc::DrawSortArrows(QPainter& p, const QTransform& xf) const
{
    // White under a dashed brown line, solid in its second half with the
    // head at the next shape's start.
    const QColor brown(192, 128, 100);
    QPen white(Qt::white, 2.0);
    QPen second(brown, 1.5);
    QPen dashed = second;
    dashed.setDashPattern({6.0, 3.0, 6.0, 3.0});
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    bool havePrev = false;
    QPointF prev;
    for (CBaseShape* s : GetSortChain()) {
        tagPOINTF f{FLT_MAX, FLT_MAX};
        if (!s->GetFlattenPathFirstPoint(f) || f.x == FLT_MAX)
            continue;
        const QPointF cur = xf.map(QPointF(f.x, f.y));
        if (havePrev) {
            const QPointF m = (prev + cur) * 0.5;
            p.setPen(white);
            p.drawLine(prev, cur);
            p.setPen(second);
            p.drawLine(m, cur);
            p.setPen(dashed);
            p.drawLine(prev, m);
            const QPointF d = cur - prev;
            const double len = std::hypot(d.x(), d.y());
            if (len > 1) {
                const QPointF u = d / len, n(-u.y(), u.x());
                const double h = 8, w = 3.5;
                p.setPen(Qt::NoPen);
                p.setBrush(brown);
                p.drawPolygon(QPolygonF({cur, cur - u * h + n * w, cur - u * h - n * w}));
                p.setBrush(Qt::NoBrush);
            }
        }
        prev = cur;
        havePrev = true;
    }
    p.restore();
}

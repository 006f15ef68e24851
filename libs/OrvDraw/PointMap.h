// A transform taken apart once for many points (library-internal): the
// results of QTransform::map, bit for bit, with its dispatch made once for
// all the points instead of once per point.
#pragma once

#include <QPainterPath>
#include <QTransform>

#include <cstddef>

#include "BaseShape.h"

class CPointMap {
public:
    explicit CPointMap(const QTransform& t) : m_t(t), m_type(t.type()) {}

    // Calls body once with a function mapping one tagPOINTF in place, made
    // for this transform's kind: body applies it to every point.
    template <class Body>
    void Visit(Body&& body) const
    {
        const double m11 = m_t.m11(), m12 = m_t.m12(), m21 = m_t.m21(), m22 = m_t.m22();
        const double dx = m_t.dx(), dy = m_t.dy();
        const float fdx = float(dx), fdy = float(dy);
        if (m_type <= QTransform::TxTranslate && double(fdx) == dx && double(fdy) == dy) {
            // A float sum rounds as the double sum rounded to float does (a
            // double holds more than twice a float's digits): same result.
            body([fdx, fdy](tagPOINTF& p) {
                p.x += fdx;
                p.y += fdy;
            });
        } else if (m_type <= QTransform::TxTranslate) {
            body([dx, dy](tagPOINTF& p) {
                p.x = float(double(p.x) + dx);
                p.y = float(double(p.y) + dy);
            });
        } else if (m_type < QTransform::TxProject) {
            body([=](tagPOINTF& p) {
                const double x = p.x, y = p.y;
                p.x = float(m11 * x + m21 * y + dx);
                p.y = float(m12 * x + m22 * y + dy);
            });
        } else {
            body([this](tagPOINTF& p) {
                const QPointF q = m_t.map(QPointF(p.x, p.y));
                p.x = float(q.x());
                p.y = float(q.y());
            });
        }
    }

private:
    const QTransform m_t;
    const QTransform::TransformationType m_type;
};

// Maps n path elements in place as QTransform::map(x, y, ...) maps each one,
// bit for bit, with the kind of transform looked at once.
inline void MapElements(const QTransform& t, QPainterPath::Element* e, size_t n)
{
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22();
    const double dx = t.dx(), dy = t.dy();
    switch (t.type()) {
        case QTransform::TxNone:
            break;
        case QTransform::TxTranslate:
            for (size_t i = 0; i < n; ++i) {
                e[i].x = e[i].x + dx;
                e[i].y = e[i].y + dy;
            }
            break;
        case QTransform::TxScale:
            for (size_t i = 0; i < n; ++i) {
                e[i].x = m11 * e[i].x + dx;
                e[i].y = m22 * e[i].y + dy;
            }
            break;
        case QTransform::TxRotate:
        case QTransform::TxShear:
            for (size_t i = 0; i < n; ++i) {
                const double x = e[i].x, y = e[i].y;
                e[i].x = m11 * x + m21 * y + dx;
                e[i].y = m12 * x + m22 * y + dy;
            }
            break;
        default:
            for (size_t i = 0; i < n; ++i)
                t.map(e[i].x, e[i].y, &e[i].x, &e[i].y);
            break;
    }
}

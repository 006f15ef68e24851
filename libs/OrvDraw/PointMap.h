// A transform taken apart once for many points (library-internal): the
// results of QTransform::map, bit for bit, with its dispatch made once for
// all the points instead of once per point.
#pragma once

#include <QTransform>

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

// A transform taken apart once for many points (library-internal): the
// results of QTransform::map, bit for bit, without its dispatch per point.
#pragma once

#include <QTransform>

#include "BaseShape.h"

class CPointMap {
public:
    explicit CPointMap(const QTransform& t) : m_t(t), m_type(t.type()) {}

    void operator()(tagPOINTF& p) const
    {
        const double x = p.x, y = p.y;
        if (m_type <= QTransform::TxTranslate) {
            p.x = float(x + m_t.dx());
            p.y = float(y + m_t.dy());
        } else if (m_type < QTransform::TxProject) {
            p.x = float(m_t.m11() * x + m_t.m21() * y + m_t.dx());
            p.y = float(m_t.m12() * x + m_t.m22() * y + m_t.dy());
        } else {
            const QPointF q = m_t.map(QPointF(x, y));
            p.x = float(q.x());
            p.y = float(q.y());
        }
    }

private:
    const QTransform m_t;
    const QTransform::TransformationType m_type;
};

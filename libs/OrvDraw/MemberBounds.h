// Bounds of the members imports make (library-internal): the group's
// rectangle and the vector readers, which bound each shape as they make it,
// count them alike.
#pragma once

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "BezierCurve.h"
#include "PolyLine.h"
#include "ShapeGeometry.h"

// Bounds of the members imports make, straight from their points, as the
// bounds of the paths they draw (curves to their extremes, as Qt bounds a
// cubic) without building those paths.
class CBoundsOf {
public:
    void Add(double x, double y)
    {
        if (!m_any) {
            m_l = m_r = x;
            m_t = m_b = y;
            m_any = true;
            Shrink();
            return;
        }
        // As std::min and std::max take them (a NaN bound stays).
        bool grown = false;
        if (x < m_l)
            m_l = x, grown = true;
        if (m_r < x)
            m_r = x, grown = true;
        if (y < m_t)
            m_t = y, grown = true;
        if (m_b < y)
            m_b = y, grown = true;
        if (grown)
            Shrink();
    }
    // Where the cubic's derivative is zero on one axis, within the segment.
    void Cubic(const BEZIER_4POINTF& s)
    {
        // A segment whose four points lie well inside the bounds so far adds
        // nothing: the curve stays within its points' box, give or take
        // rounding far below the margin.
        if (Inside(s))
            return;
        const double x[4] = {s.p1.x, s.p2.x, s.p3.x, s.p4.x}, y[4] = {s.p1.y, s.p2.y, s.p3.y, s.p4.y};
        Add(x[0], y[0]);
        Add(x[3], y[3]);
        for (const double* v : {x, y}) {
            const double a = -v[0] + 3 * v[1] - 3 * v[2] + v[3], b = 2 * v[0] - 4 * v[1] + 2 * v[2], c = -v[0] + v[1];
            if (std::fabs(a) <= 1e-12) {
                if (std::fabs(b) > 1e-12)
                    At(x, y, -c / b);
                continue;
            }
            const double d = b * b - 4 * a * c;
            if (d < 0)
                continue;
            const double root = std::sqrt(d), rcp = 1 / (2 * a);
            At(x, y, (-b + root) * rcp);
            At(x, y, (-b - root) * rcp);
        }
    }
    bool Any() const { return m_any; }
    QRectF Rect() const { return QRectF(QPointF(m_l, m_t), QPointF(m_r, m_b)); }
    // As a shape's rectangle (top-based); empty when nothing was added.
    Gdiplus::RectF Rectangle() const { return m_any ? kvtgeo::TopBased(Rect()) : Gdiplus::RectF(); }

private:
    // The bounds less a margin, for Inside, as floats rounded inwards.
    void Shrink()
    {
        const double mx = 1e-9 * (std::fabs(m_l) + std::fabs(m_r) + 1),
                     my = 1e-9 * (std::fabs(m_t) + std::fabs(m_b) + 1);
        const float l = Inward(m_l + mx, 1), r = Inward(m_r - mx, -1);
        const float t = Inward(m_t + my, 1), b = Inward(m_b - my, -1);
        m_lo = V4f{l, t, l, t};
        m_hi = V4f{r, b, r, b};
    }
    static float Inward(double v, int dir)
    {
        float f = float(v);
        if (dir > 0 ? double(f) < v : double(f) > v)
            f = std::nextafter(f, dir > 0 ? HUGE_VALF : -HUGE_VALF);
        return f;
    }
    // The four points against the inner box, two points at a time; NaN
    // compares false.
    bool Inside(const BEZIER_4POINTF& s) const
    {
        const V4f a = {s.p1.x, s.p1.y, s.p2.x, s.p2.y}, b = {s.p3.x, s.p3.y, s.p4.x, s.p4.y};
        const V4i in = (a >= m_lo) & (a <= m_hi) & (b >= m_lo) & (b <= m_hi);
        return m_any && in[0] && in[1] && in[2] && in[3];
    }
    void At(const double* x, const double* y, double t)
    {
        if (!(t >= 0 && t <= 1))
            return;
        const double u = 1 - t;
        auto eval = [&](const double* v) {
            double a = v[0] * u + v[1] * t, b = v[1] * u + v[2] * t;
            const double c = v[2] * u + v[3] * t;
            a = a * u + b * t;
            b = b * u + c * t;
            return a * u + b * t;
        };
        Add(eval(x), eval(y));
    }
    double m_l = 0, m_t = 0, m_r = 0, m_b = 0;
    bool m_any = false;
    typedef float V4f __attribute__((vector_size(16)));
    typedef int V4i __attribute__((vector_size(16)));
    V4f m_lo = {}, m_hi = {};
};

// False for kinds whose path is not known here: the caller asks the path.
inline bool AddMemberBounds(const CBaseShape& c, CBoundsOf& bounds)
{
    if (typeid(c) == typeid(CPolyLine)) {
        for (const tagPOINTF& p : static_cast<const CPolyLine&>(c).GetPoints())
            bounds.Add(p.x, p.y);
        return true;
    }
    if (typeid(c) == typeid(CBezierCurve)) {
        for (const BEZIER_4POINTF& s : static_cast<const CBezierCurve&>(c).m_vecNodes) {
            if (s.LineType == 1) {
                bounds.Add(s.p1.x, s.p1.y);
                bounds.Add(s.p4.x, s.p4.y);
            } else {
                bounds.Cubic(s);
            }
        }
        return true;
    }
    return false;
}

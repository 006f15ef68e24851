/*
 * Changes and applies an affine matrix held as a QTransform. The operations that take an order
 * hand their transform to Combine, the one place where that order is decided, while Invert
 * replaces the matrix itself.
 */
#include "Matrix.h"

namespace Gdiplus {

// QTransform maps row vectors (p * M), as GDI+ does: "prepend" applies op first.
void Matrix::Combine(const QTransform& op, MatrixOrder order)
{
    m_t = (order == MatrixOrderPrepend) ? op * m_t : m_t * op;
}

Status Matrix::Translate(REAL dx, REAL dy, MatrixOrder order)
{
    Combine(QTransform::fromTranslate(dx, dy), order);
    return Ok;
}

Status Matrix::Scale(REAL sx, REAL sy, MatrixOrder order)
{
    Combine(QTransform::fromScale(sx, sy), order);
    return Ok;
}

Status Matrix::Rotate(REAL degrees, MatrixOrder order)
{
    QTransform r;
    r.rotate(degrees);
    Combine(r, order);
    return Ok;
}

Status Matrix::RotateAt(REAL degrees, const PointF& c, MatrixOrder order)
{
    QTransform r;
    // QTransform's own calls act on points in reverse order, so a point is moved by -c, turned,
    // then moved back. 90 degrees about (10, 0) takes (11, 0) to (1, 0), then (0, 1) and last (10,
    // 1).
    r.translate(c.X, c.Y);
    r.rotate(degrees);
    r.translate(-c.X, -c.Y);
    Combine(r, order);
    return Ok;
}

Status Matrix::Shear(REAL sx, REAL sy, MatrixOrder order)
{
    QTransform s;
    s.shear(sx, sy);
    Combine(s, order);
    return Ok;
}

Status Matrix::Multiply(const Matrix* m, MatrixOrder order)
{
    if (!m)
        return InvalidParameter;
    Combine(m->m_t, order);
    return Ok;
}

Status Matrix::Invert()
{
    bool ok = false;
    const QTransform inv = m_t.inverted(&ok);
    // A singular matrix, such as a scale by 0, has no inverse and stays unchanged.
    if (!ok)
        return InvalidParameter;
    m_t = inv;
    return Ok;
}

Status Matrix::TransformPoints(PointF* pts, int count) const
{
    if (!pts || count < 0)
        return InvalidParameter;
    for (int i = 0; i < count; ++i) {
        const QPointF q = m_t.map(QPointF(pts[i].X, pts[i].Y));
        pts[i] = PointF(REAL(q.x()), REAL(q.y()));
    }
    return Ok;
}

Status Matrix::GetElements(REAL* m) const
{
    if (!m)
        return InvalidParameter;
    // m needs room for six values; the last two are the translation.
    m[0] = REAL(m_t.m11());
    m[1] = REAL(m_t.m12());
    m[2] = REAL(m_t.m21());
    m[3] = REAL(m_t.m22());
    m[4] = REAL(m_t.dx());
    m[5] = REAL(m_t.dy());
    return Ok;
}

}  // namespace Gdiplus

// GDI+ affine matrix over QTransform. GDI+ prepends by default.
#pragma once

#include <QTransform>

#include "GdiplusTypes.h"

namespace Gdiplus {

// Keeps the whole matrix in one QTransform, m_t, which the operations change in place and the
// queries read. Changing operations hand back a Status, and those that compose take an order that
// defaults to prepending. Qt code exchanges the transform directly through qt() and setQt(), so
// both sides see the same state.
class Matrix {
public:
    Matrix() = default;
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : m_t(m11, m12, m21, m22, dx, dy) {}
    explicit Matrix(const QTransform& t) : m_t(t) {}

    Matrix* Clone() const { return new Matrix(m_t); }  // caller owns the copy
    Status Reset()
    {
        m_t.reset();
        return Ok;
    }
    Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status Rotate(REAL degrees, MatrixOrder order = MatrixOrderPrepend);
    Status RotateAt(REAL degrees, const PointF& centre, MatrixOrder order = MatrixOrderPrepend);
    Status Shear(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status Multiply(const Matrix* m, MatrixOrder order = MatrixOrderPrepend);
    Status Invert();
    // A matrix that flattens an axis has determinant 0 and no inverse: (0, 0, 0, 1, dx, dy) gives
    // false whatever the offsets are.
    bool IsInvertible() const { return m_t.isInvertible(); }
    bool IsIdentity() const { return m_t.isIdentity(); }
    Status TransformPoints(PointF* pts, int count = 1) const;
    Status GetElements(REAL* m) const;
    // Narrowed to REAL from Qt's own number type.
    REAL OffsetX() const { return REAL(m_t.dx()); }
    REAL OffsetY() const { return REAL(m_t.dy()); }

    const QTransform& qt() const { return m_t; }
    void setQt(const QTransform& t) { m_t = t; }

private:
    void Combine(const QTransform& op, MatrixOrder order);
    QTransform m_t;
};

}  // namespace Gdiplus

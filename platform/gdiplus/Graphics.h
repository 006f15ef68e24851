// GDI+ graphics object drawing through a QPainter.
#pragma once

#include <QPainter>
#include <memory>

#include "Bitmap.h"
#include "Brush.h"
#include "GdiplusTypes.h"
#include "GraphicsPath.h"
#include "Matrix.h"
#include "Pen.h"

namespace Gdiplus {

// Offers the GDI+ drawing calls on top of one QPainter, borrowed from the caller or owned for an
// image. The calls go through m_pPainter, which is null when there is nothing to draw on; they
// then return an error status. Shapes are placed through the painter's world transform, which the
// transform calls change and which stays in force until the next change. Overloads that take
// points or rectangles unpack them and pass on to the versions with plain coordinates.
class Graphics {
public:
    // Draws on a painter the caller keeps alive (not owned).
    explicit Graphics(QPainter* painter);
    // Paints on an image of its own painter, ended with the object.
    explicit Graphics(QImage* image);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // bmp must not be null and has to outlive the result, which paints straight into its image.
    static Graphics* FromImage(Bitmap* bmp) { return new Graphics(&bmp->qt()); }  // caller owns it

    Status Clear(const Color& c);
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLine(const Pen* pen, const PointF& a, const PointF& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
    Status DrawLines(const Pen* pen, const PointF* pts, int count);
    Status DrawPolygon(const Pen* pen, const PointF* pts, int count);
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h);
    Status DrawRectangle(const Pen* pen, const RectF& r) { return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height); }
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h);
    Status DrawPath(const Pen* pen, const GraphicsPath* path);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h);
    Status FillRectangle(const Brush* brush, const RectF& r)
    {
        return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
    }
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h);
    Status DrawImage(const Bitmap* bmp, const RectF& dest);
    Status DrawImage(const QImage& img, const RectF& dest);

    Status SetTransform(const Matrix* m);
    Status GetTransform(Matrix* m) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* m, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL deg, MatrixOrder order = MatrixOrderPrepend);
    Status SetSmoothingMode(SmoothingMode mode);
    // The mode last set here; a render hint the painter already had is not looked at.
    SmoothingMode GetSmoothingMode() const { return m_smoothing; }

    QPainter* painter() const { return m_pPainter; }

private:
    QPen ToQPen(const Pen* pen) const;
    // Declared before m_pPainter, which the image constructor initialises from it.
    std::unique_ptr<QPainter> m_ownPainter;
    QPainter* m_pPainter;
    SmoothingMode m_smoothing = SmoothingModeDefault;
};

}  // namespace Gdiplus

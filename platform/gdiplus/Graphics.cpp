/*
 * Carries out GDI+ drawing calls on a QPainter that is either passed in or created for an image.
 * Calls check the painter and their pointers first and answer with an error status instead of
 * drawing. Pens and brushes are turned into Qt ones at the time of the call, while the transform
 * lives in the painter itself and is shared with whoever else uses it. Translating, scaling and
 * rotating all end in MultiplyTransform, which decides the order.
 */
#include "Graphics.h"

#include <QPolygonF>

namespace Gdiplus {

namespace {
QColor ToQColor(const Color& c)
{
    // QColor takes alpha last, GDI+ first.
    return QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA());
}

QPolygonF ToPolygon(const PointF* pts, int count)
{
    QPolygonF poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i)
        poly.append(QPointF(pts[i].X, pts[i].Y));
    return poly;
}
}  // namespace

Graphics::Graphics(QPainter* painter) : m_pPainter(painter) {}

// A null pointer or null image gives no painter, and the drawing calls then fail with a status.
// The image must outlive this object.
Graphics::Graphics(QImage* image)
    : m_ownPainter(image && !image->isNull() ? std::make_unique<QPainter>(image) : nullptr),
      m_pPainter(m_ownPainter.get())
{
}

Graphics::~Graphics()
{
    // Only a painter made here is ended; one passed in stays active for its owner.
    if (m_ownPainter)
        m_ownPainter->end();
}

// Pen widths are in world units as in GDI+; width 0 is one device pixel.
QPen Graphics::ToQPen(const Pen* pen) const
{
    QPen p(ToQColor([&] {
        Color c;
        pen->GetColor(&c);
        return c;
    }()));
    p.setWidthF(pen->GetWidth());
    // A cosmetic pen ignores the transform, so it stays one pixel wide at any zoom.
    p.setCosmetic(pen->GetWidth() <= 0);
    switch (pen->GetDashStyle()) {
        case DashStyleDash:
            p.setStyle(Qt::DashLine);
            break;
        case DashStyleDot:
            p.setStyle(Qt::DotLine);
            break;
        case DashStyleDashDot:
            p.setStyle(Qt::DashDotLine);
            break;
        default:
            break;
    }
    // Qt has one cap for both ends, so the end cap decides for the start as well.
    p.setCapStyle(pen->GetEndCap() == LineCapRound ? Qt::RoundCap : Qt::FlatCap);
    return p;
}

Status Graphics::Clear(const Color& c)
{
    if (!m_pPainter)
        return GenericError;
    // Saved because the fill needs device coordinates and its own composition mode; restore brings
    // back the caller's settings.
    m_pPainter->save();
    m_pPainter->resetTransform();
    // Source mode replaces the pixels, alpha included; the default mode would blend, and a fully
    // transparent colour would change nothing.
    m_pPainter->setCompositionMode(QPainter::CompositionMode_Source);
    m_pPainter->fillRect(QRect(0, 0, m_pPainter->device()->width(), m_pPainter->device()->height()), ToQColor(c));
    m_pPainter->restore();
    return Ok;
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    if (!m_pPainter || !pen)
        return InvalidParameter;
    m_pPainter->setPen(ToQPen(pen));
    m_pPainter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    return Ok;
}

Status Graphics::DrawLines(const Pen* pen, const PointF* pts, int count)
{
    if (!m_pPainter || !pen || !pts || count < 2)
        return InvalidParameter;
    m_pPainter->setPen(ToQPen(pen));
    m_pPainter->drawPolyline(ToPolygon(pts, count));
    return Ok;
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* pts, int count)
{
    if (!m_pPainter || !pen || !pts || count < 2)
        return InvalidParameter;
    m_pPainter->setPen(ToQPen(pen));
    // Without this the painter's current brush would fill the shape.
    m_pPainter->setBrush(Qt::NoBrush);
    m_pPainter->drawPolygon(ToPolygon(pts, count));
    return Ok;
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h)
{
    if (!m_pPainter || !pen)
        return InvalidParameter;
    m_pPainter->setPen(ToQPen(pen));
    m_pPainter->setBrush(Qt::NoBrush);
    m_pPainter->drawRect(QRectF(x, y, w, h));
    return Ok;
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h)
{
    if (!m_pPainter || !pen)
        return InvalidParameter;
    m_pPainter->setPen(ToQPen(pen));
    m_pPainter->setBrush(Qt::NoBrush);
    m_pPainter->drawEllipse(QRectF(x, y, w, h));
    return Ok;
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    if (!m_pPainter || !pen || !path)
        return InvalidParameter;
    // Takes the pen as an argument, so the painter's own pen and brush are left alone.
    m_pPainter->strokePath(path->qt(), ToQPen(pen));
    return Ok;
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    if (!m_pPainter || !brush || !path)
        return InvalidParameter;
    m_pPainter->fillPath(path->qt(), ToQColor(brush->GetFillColor()));
    return Ok;
}

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h)
{
    if (!m_pPainter || !brush)
        return InvalidParameter;
    m_pPainter->fillRect(QRectF(x, y, w, h), ToQColor(brush->GetFillColor()));
    return Ok;
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h)
{
    if (!m_pPainter || !brush)
        return InvalidParameter;
    // Filled as a path because drawEllipse would also outline it with the painter's current pen.
    QPainterPath p;
    p.addEllipse(QRectF(x, y, w, h));
    m_pPainter->fillPath(p, ToQColor(brush->GetFillColor()));
    return Ok;
}

Status Graphics::DrawImage(const Bitmap* bmp, const RectF& dest)
{
    if (!bmp)
        return InvalidParameter;
    return DrawImage(bmp->qt(), dest);
}

Status Graphics::DrawImage(const QImage& img, const RectF& dest)
{
    if (!m_pPainter || img.isNull())
        return InvalidParameter;
    m_pPainter->drawImage(QRectF(dest.X, dest.Y, dest.Width, dest.Height), img);
    return Ok;
}

Status Graphics::SetTransform(const Matrix* m)
{
    if (!m_pPainter || !m)
        return InvalidParameter;
    m_pPainter->setWorldTransform(m->qt());
    return Ok;
}

Status Graphics::GetTransform(Matrix* m) const
{
    if (!m_pPainter || !m)
        return InvalidParameter;
    m->setQt(m_pPainter->worldTransform());
    return Ok;
}

Status Graphics::ResetTransform()
{
    if (!m_pPainter)
        return GenericError;
    // Also drops a transform the painter had before this object was made; keep it with
    // GetTransform if it is needed again.
    m_pPainter->resetTransform();
    return Ok;
}

Status Graphics::MultiplyTransform(const Matrix* m, MatrixOrder order)
{
    if (!m_pPainter || !m)
        return InvalidParameter;
    const QTransform cur = m_pPainter->worldTransform();
    // Points are row vectors, so the left matrix acts first. With a scale of 2 set, a translation
    // by 10 sends x = 0 to 20 when prepended (10, then doubled) and to 10 when appended.
    m_pPainter->setWorldTransform(order == MatrixOrderPrepend ? m->qt() * cur : cur * m->qt());
    return Ok;
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    const Matrix m(QTransform::fromTranslate(dx, dy));
    return MultiplyTransform(&m, order);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order)
{
    const Matrix m(QTransform::fromScale(sx, sy));
    return MultiplyTransform(&m, order);
}

Status Graphics::RotateTransform(REAL deg, MatrixOrder order)
{
    QTransform t;
    // Positive angles turn the x axis towards the y axis: 90 degrees takes (1, 0) to (0, 1).
    t.rotate(deg);
    const Matrix m(t);
    return MultiplyTransform(&m, order);
}

Status Graphics::SetSmoothingMode(SmoothingMode mode)
{
    if (!m_pPainter)
        return GenericError;
    m_smoothing = mode;
    // The remaining modes, the default one included, turn antialiasing off.
    m_pPainter->setRenderHint(QPainter::Antialiasing,
                              mode == SmoothingModeAntiAlias || mode == SmoothingModeHighQuality);
    return Ok;
}

}  // namespace Gdiplus

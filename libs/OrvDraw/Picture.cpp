/*
 * Holds a raster image as a shape: a rectangle m_w by m_h at the local origin, carried to its
 * place by m_xf, with y pointing up. Drawing, hit testing and archiving go by these members. A
 * null image is a valid state that keeps its size and place and is drawn as the base shape. Save
 * stores the pixels as PNG, and Read charges their count to the archive's budget before decoding
 * them.
 */
#include "Picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QString>

#include <cmath>
#include <mutex>

#include "ShapeArchive.h"
#include "ShapeGeometry.h"

// On failure the picture still takes the given place, with a null image instead of any earlier
// one.
bool CPicture::LoadImage(const CString& path, const Gdiplus::RectF& place)
{
    // Only regular files: opening a pipe or device would block the caller.
    const QString file = QString::fromWCharArray(path.GetString());
    QImage img;
    if (!QFileInfo(file).isFile() || !img.load(file) || img.isNull()) {
        SetImage(QImage(), place);
        return false;
    }
    SetImage(img, place);
    return true;
}

bool CPicture::ReadBounded(QImageReader& reader, QImage& out)
{
    static std::once_flag once;
    // The limit is in megabytes and shared by the whole process, so it is set once. The shift
    // drops a part megabyte and the added 1 covers it: 10.5 MB gives 11.
    std::call_once(once, [] {
        const uint64_t needed = (CShapeArchiveIn::kBudgetPixels * CShapeArchiveIn::kBytesPerPixel >> 20) + 1;
        if (uint64_t(QImageReader::allocationLimit()) < needed)
            QImageReader::setAllocationLimit(int(needed));
    });
    return reader.read(&out);
}

void CPicture::SetImage(const QImage& img, const Gdiplus::RectF& place)
{
    m_img = img;
    m_w = place.Width;
    m_h = place.Height;
    // place.Y is the top edge: X 10, Y 50, Height 20 puts the origin at (10, 30), and the box
    // spans y 30 to 50. An earlier rotation or scaling in m_xf is replaced.
    m_xf = QTransform::fromTranslate(place.X, place.Y - place.Height);
}

QPainterPath CPicture::LocalPath() const
{
    QPainterPath p;
    p.addRect(QRectF(0, 0, m_w, m_h));
    return p;
}

bool CPicture::IsMe(const tagPOINTF& pt, double tol) const
{
    return GetPath().contains(QPointF(pt.x, pt.y)) || CParamShape::IsMe(pt, tol);
}

// The image's top row goes to the top edge: flip rows, as y points up.
void CPicture::DrawToGraphics(Gdiplus::Graphics* g, const Gdiplus::Color& color, float penWidth) const
{
    if (!g || !g->painter())
        return;
    if (m_img.isNull()) {
        CParamShape::DrawToGraphics(g, color, penWidth);
        return;
    }
    QPainter* p = g->painter();
    p->save();
    // Applied left to right: flip, placement, then the painter's own map, multiplied in because
    // this call replaces it. The flip takes y to m_h - y.
    p->setWorldTransform(QTransform(1, 0, 0, -1, 0, m_h) * m_xf * p->worldTransform());
    p->drawImage(QRectF(0, 0, m_w, m_h), m_img);
    p->restore();
}

bool CPicture::Save(CShapeArchiveOut& ar) const
{
    SavePlacement(ar);
    ar.NumberF64(m_w);
    ar.NumberF64(m_h);
    QByteArray png;
    if (!m_img.isNull()) {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        m_img.save(&buf, "PNG");
    }
    // A null image is stored as zero bytes, which Read takes as a picture without pixels.
    ar.Bytes(std::string(png.constData(), size_t(png.size())));
    ar.NotePixels(uint64_t(m_img.width()) * uint64_t(m_img.height()));
    return true;
}

bool CPicture::Read(CShapeArchiveIn& ar)
{
    if (!ReadPlacement(ar))
        return false;
    m_w = ar.F64();
    m_h = ar.F64();
    // Must outlive the reader below: fromRawData wraps these bytes without copying them.
    const std::string png = ar.Bytes();
    if (!std::isfinite(m_w) || !std::isfinite(m_h))
        ar.FailNumber("a picture's size in the file is not a number");
    if (!ar.Ok())
        return false;
    m_img = QImage();
    if (png.empty())
        return true;
    // The size from the header, charged before any pixel is decoded.
    QByteArray data = QByteArray::fromRawData(png.data(), qsizetype(png.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        ar.Fail("a picture in the file cannot be decoded");
        return false;
    }
    const uint64_t pixels = uint64_t(size.width()) * uint64_t(size.height());
    if (!ar.Charge(0, pixels))
        return false;
    // The budget bounds the picture, not the reader's own smaller limit: what
    // the budget let a save write must open again.
    if (!ReadBounded(reader, m_img))
        ar.Fail("a picture in the file cannot be decoded");
    return ar.Ok();
}

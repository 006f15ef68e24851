// GDI+ bitmap over QImage.
#pragma once

#include <QImage>

#include "GdiplusTypes.h"

namespace Gdiplus {

// Wraps one QImage as a GDI+ bitmap, so that Graphics can paint on it or draw from it through
// qt().
class Bitmap {
public:
    // Sizes below 1 become 1, because a QImage with no width or height is null and cannot be
    // painted on.
    Bitmap(int width, int height) : m_img(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_ARGB32) {}
    explicit Bitmap(const QImage& img) : m_img(img) {}
    explicit Bitmap(const wchar_t* path);
    Status GetLastStatus() const { return m_img.isNull() ? GenericError : Ok; }
    unsigned GetWidth() const { return unsigned(m_img.width()); }
    unsigned GetHeight() const { return unsigned(m_img.height()); }
    Status GetPixel(int x, int y, Color* c) const;
    Status SetPixel(int x, int y, const Color& c);
    const QImage& qt() const { return m_img; }
    QImage& qt() { return m_img; }

private:
    QImage m_img;
};

}  // namespace Gdiplus

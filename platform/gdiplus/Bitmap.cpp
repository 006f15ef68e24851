/*
 * Loads a bitmap from a file and reads or writes single pixels, with coordinates checked against
 * the image first.
 */
#include "Bitmap.h"

#include <QString>

namespace Gdiplus {

Bitmap::Bitmap(const wchar_t* path)
{
    // A null path or a failed load leaves the image null, which GetLastStatus reports.
    if (path)
        m_img.load(QString::fromWCharArray(path));
}

Status Bitmap::GetPixel(int x, int y, Color* c) const
{
    if (!c || !m_img.valid(x, y))
        return InvalidParameter;
    *c = Color(ARGB(m_img.pixel(x, y)));
    return Ok;
}

Status Bitmap::SetPixel(int x, int y, const Color& c)
{
    if (!m_img.valid(x, y))
        return InvalidParameter;
    m_img.setPixel(x, y, c.GetValue());
    return Ok;
}

}  // namespace Gdiplus

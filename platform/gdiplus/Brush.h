// GDI+ brushes: only solid fills are drawn by the system.
#pragma once

#include "GdiplusTypes.h"

namespace Gdiplus {

class Brush {
public:
    virtual ~Brush() = default;
    virtual Color GetFillColor() const = 0;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& c) : m_color(c) {}
    Color GetFillColor() const override { return m_color; }
    Status SetColor(const Color& c)
    {
        m_color = c;
        return Ok;
    }
    Status GetColor(Color* c) const
    {
        if (!c)
            return InvalidParameter;
        *c = m_color;
        return Ok;
    }

private:
    Color m_color;
};

}  // namespace Gdiplus

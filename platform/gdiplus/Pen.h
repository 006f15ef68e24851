// GDI+ pen: colour and width (in the units of the world transform).
#pragma once

#include "GdiplusTypes.h"

namespace Gdiplus {

// Describes how a line is to be stroked, without drawing anything itself. The pen is a plain
// value: setters store what they are given and return Ok, and drawing code reads it back through
// the getters.
enum DashStyle { DashStyleSolid = 0, DashStyleDash = 1, DashStyleDot = 2, DashStyleDashDot = 3 };
enum LineCap { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2, LineCapArrowAnchor = 0x14 };

class Pen {
public:
    explicit Pen(const Color& c, REAL width = 1.0f) : m_color(c), m_width(width) {}
    // The implicit copy constructor takes the dash style and end cap along with colour and width.
    Pen* Clone() const { return new Pen(*this); }  // caller owns the copy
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
    // Stored as given; zero and negative widths are not refused here.
    Status SetWidth(REAL w)
    {
        m_width = w;
        return Ok;
    }
    REAL GetWidth() const { return m_width; }
    Status SetDashStyle(DashStyle s)
    {
        m_dash = s;
        return Ok;
    }
    DashStyle GetDashStyle() const { return m_dash; }
    Status SetEndCap(LineCap c)
    {
        m_endCap = c;
        return Ok;
    }
    LineCap GetEndCap() const { return m_endCap; }

private:
    Color m_color;
    REAL m_width;
    DashStyle m_dash = DashStyleSolid;
    LineCap m_endCap = LineCapFlat;
};

}  // namespace Gdiplus

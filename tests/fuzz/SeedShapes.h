// Shapes the seeds of the drawing fuzz programs are made of, one of each
// kind; the caller owns them.
#pragma once

#include <QPainterPath>
#include <vector>

#include "BaseShape.h"
#include "Circle.h"
#include "EllipseArc.h"
#include "Fonts.h"
#include "Points.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"

namespace kvtfuzz {

// A line, a rectangle, a circle, an arc, a polygon and points.
inline std::vector<CBaseShape*> SeedLineShapes()
{
    return {new CPolyLine({{0, 0}, {5, 1}, {3, 7}}, true),
            new CRectangle(Gdiplus::RectF(1, 9, 8, 4)),
            new CCircle(3, 3, 2),
            new CEllipseArc(Gdiplus::RectF(0, 4, 6, 4), 30, 250),
            new CPolygon(Gdiplus::RectF(0, 6, 6, 6), 6, 0.5),
            new CPoints({{1, 1}, {2, 2}})};
}

// One cubic segment, for a curve.
inline QPainterPath SeedCurvePath()
{
    QPainterPath p;
    p.moveTo(0, 0);
    p.cubicTo(1, 5, 4, 5, 6, 0);
    return p;
}

inline CFonts* SeedText()
{
    auto* text = new CFonts();
    FONTS_PAR fp;
    fp.dHeight = 4;
    text->SetFonts(L"Ab1", 3, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
    return text;
}

}  // namespace kvtfuzz

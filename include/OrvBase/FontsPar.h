// FONTS_PAR: how a text is laid out. Sizes in millimetres.
#pragma once

#define TEXT_KIND_NORMAL 0
#define TEXT_KIND_BARCODE 1  // a barcode or 2-D code: never filled
#define TEXT_KIND_ARC 2
#define TEXT_KIND_DOTMATRIX 3  // dots: never filled

struct FONTS_PAR {
    double dHeight = 5.0;      // cap height of the text
    double dWidthRatio = 1.0;  // horizontal scale of the glyphs
    double dCharSpace = 0.0;   // extra space between characters
    double dLineSpace = 1.0;   // extra space between lines
    double dAngle = 0.0;       // degrees
    int nAlign = 0;            // 0 left, 1 centre, 2 right
    int bBold = 0;
    int bItalic = 0;
    int nTextKind = TEXT_KIND_NORMAL;
    // Arc texts: the base line is a circle about the text's reference point.
    double dArcRadius = 20.0;
    double dArcAngle = 90.0;  // where the middle of the text stands, degrees
    int bArcInside = 0;       // read from inside the circle (counter-clockwise)
    bool operator==(const FONTS_PAR& o) const = default;
};

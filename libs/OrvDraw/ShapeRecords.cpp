// The property lists of the shape-edit records.
#include "Bezier4PointF.h"
#include "FontsChar.h"
#include "ShapeModify.h"

bool BEZIER_4POINTF::AddAllProp(bool bSave, bool bReset)
{
    SetSaveMode(bSave);
    VukBase::AddAllProp(bSave, bReset);
    AddProp("SmoothType", &SmoothType);
    AddProp("LineType", &LineType);
    AddProp("p1", &p1);
    AddProp("p2", &p2);
    AddProp("p3", &p3);
    AddProp("p4", &p4);
    AddProp("dev4P", dev4P, 4);
    AddProp("ArcCenterPoint", &ArcCenterPoint);
    AddProp("ArcEndPoint", &ArcEndPoint);
    AddProp("ArcStartPoint", &ArcStartPoint);
    return true;
}

bool SHAPE_MODIFY::AddAllProp(bool bSave, bool bReset)
{
    SetSaveMode(bSave);
    VukBase::AddAllProp(bSave, bReset);
    AddProp("cmd", &cmd);
    AddProp("par1", &par1);
    AddProp("par2", &par2);
    AddProp("par3", &par3);
    AddProp("par4", &par4);
    AddProp("refPoint", &refPoint);
    return true;
}

// Only the name travels; the base's registration is not called.
bool FONTSCHAR::AddAllProp(bool bSave, bool bReset)
{
    SetSaveMode(bSave);
    if (bReset && !bSave) {
        Name = strName.c_str();  // after a read
        return true;
    }
    strName = Name.str();
    ClearProps();
    AddProp("strName", &strName);
    return true;
}

QPainterPath FONTSCHAR::ToPath() const
{
    QPainterPath p;
    const size_t n = std::min(vecPoints.size(), vecTypes.size());
    for (size_t i = 0; i < n; ++i) {
        const QPointF q(vecPoints[i].x, vecPoints[i].y);
        const uint8_t t = vecTypes[i] & 0x07;
        if (t == 0) {
            p.moveTo(q);
        } else if (t == 3 && i + 2 < n) {
            p.cubicTo(q, QPointF(vecPoints[i + 1].x, vecPoints[i + 1].y),
                      QPointF(vecPoints[i + 2].x, vecPoints[i + 2].y));
            i += 2;
            if (vecTypes[i] & 0x80)
                p.closeSubpath();
            continue;
        } else {
            p.lineTo(q);
        }
        if (vecTypes[i] & 0x80)
            p.closeSubpath();
    }
    return p;
}

void FONTSCHAR::FromPath(const QPainterPath& path)
{
    vecPoints.clear();
    vecTypes.clear();
    vecPoints.reserve(size_t(path.elementCount()));
    vecTypes.reserve(size_t(path.elementCount()));
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const auto e = path.elementAt(i);
        vecPoints.push_back(tagPOINTF{float(e.x), float(e.y)});
        switch (e.type) {
            case QPainterPath::MoveToElement:
                // A figure that ended where it began is closed.
                if (!vecTypes.empty() && vecTypes.size() > 1)
                    vecTypes.back() |= 0x80;
                vecTypes.push_back(0);
                break;
            case QPainterPath::LineToElement:
                vecTypes.push_back(1);
                break;
            default:
                vecTypes.push_back(3);
                break;
        }
    }
    if (vecTypes.size() > 1)
        vecTypes.back() |= 0x80;
}

// The property lists of the shape-edit records.
#include "Bezier4PointF.h"

#include <algorithm>
#include <cstring>

#include "FontsChar.h"
#include "ShapeModify.h"

namespace {
// Alike to the bit, so that a record saves the bytes it was given (0 and -0 differ).
bool SameBits(const tagPOINTF& a, const tagPOINTF& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

BEZIER_4POINTF::BEZIER_4POINTF(const BEZIER_4POINTF& o) : VukRecord()
{
    *this = o;
}

BEZIER_4POINTF::BEZIER_4POINTF(BEZIER_4POINTF&& o) noexcept : VukRecord()
{
    *this = std::move(o);
}

void BEZIER_4POINTF::CopyPlain(const BEZIER_4POINTF& o)
{
    p1 = o.p1;
    p2 = o.p2;
    p3 = o.p3;
    p4 = o.p4;
    LineType = o.LineType;
    SmoothType = o.SmoothType;
    m_ptExtra = o.m_ptExtra;
}

BEZIER_4POINTF& BEZIER_4POINTF::operator=(const BEZIER_4POINTF& o)
{
    if (this == &o)
        return *this;
    CopyPlain(o);
    // A block this record has stays where it is: registered properties point into it.
    if (SidePoints() || o.SidePoints())
        for (int i = 0; i < EXTRA_COUNT; ++i)
            Extras()[i] = o.Extra(i);
    return *this;
}

BEZIER_4POINTF& BEZIER_4POINTF::operator=(BEZIER_4POINTF&& o) noexcept
{
    // A record with a block of its own keeps it (no allocation then): as a copy.
    if (SidePoints() || this == &o)
        return *this = static_cast<const BEZIER_4POINTF&>(o);
    CopyPlain(o);
    if (o.SidePoints())
        SetSidePoints(o.TakeSidePoints());
    return *this;
}

// Segments are most of a big drawing's memory: the streaming base (one
// pointer, no table), the points, the two words and the one further point.
static_assert(sizeof(BEZIER_4POINTF) <= 56, "a curve segment record grew");

tagPOINTF* BEZIER_4POINTF::Extras()
{
    if (!SidePoints()) {
        auto x = std::make_unique<tagPOINTF[]>(EXTRA_COUNT);
        std::fill_n(x.get(), int(EXTRA_COUNT), m_ptExtra);
        SetSidePoints(std::move(x));
    }
    return SidePoints();
}

void BEZIER_4POINTF::SetExtra(int i, const tagPOINTF& p)
{
    if (i < 0 || i >= EXTRA_COUNT)
        return;
    if (!SidePoints() && SameBits(p, m_ptExtra))
        return;
    Extras()[i] = p;
}

void BEZIER_4POINTF::SetExtras(const tagPOINTF* seven)
{
    if (!SidePoints() &&
        std::all_of(seven, seven + EXTRA_COUNT, [&](const tagPOINTF& p) { return SameBits(p, seven[0]); })) {
        m_ptExtra = seven[0];
        return;
    }
    std::copy_n(seven, int(EXTRA_COUNT), Extras());
}

void BEZIER_4POINTF::SwapArcEnds()
{
    if (tagPOINTF* x = SidePoints())
        std::swap(x[EXTRA_ARC_START], x[EXTRA_ARC_END]);
}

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
    // The stream reads into the points where they lie: each its own.
    tagPOINTF* x = Extras();
    AddProp("dev4P", x + EXTRA_DEV, 4);
    AddProp("ArcCenterPoint", x + EXTRA_ARC_CENTER);
    AddProp("ArcEndPoint", x + EXTRA_ARC_END);
    AddProp("ArcStartPoint", x + EXTRA_ARC_START);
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

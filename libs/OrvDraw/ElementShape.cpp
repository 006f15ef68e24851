/*
 * Implements the marker shapes that stand for a delay, an input or output port, an encoder
 * distance or an extra axis. One class serves them all: the kind fixed at construction selects the
 * default value, the type name, the symbol drawn and the limits Read enforces. The position is the
 * centre of a square of fixed size, which both drawing and hit testing are measured from.
 */
#include "ElementShape.h"

#include <cmath>

#include "ShapeArchive.h"

namespace {
// Bounds of the values read from a file: a day of delay, 16 ports, 8 axes, 10 m.
const double kMaxDelayMs = 86400000.0;
const int kMaxPort = 15;
const int kMaxAxis = 7;
const double kMaxDistance = 10000.0;
}  // namespace

// An unknown kind becomes a delay, so the switches below can treat their default case as one known
// kind. The default value is 200 for a delay and 10 for an encoder or axis.
CElementShape::CElementShape(int kind, const tagPOINTF& at)
    : m_nKind(IsElementKind(kind) ? kind : CAD_SHAPE_DELAY), m_pt(at)
{
    if (m_nKind == CAD_SHAPE_DELAY)
        m_dValue = 200.0;
    else if (m_nKind == CAD_SHAPE_ENCODER || m_nKind == CAD_SHAPE_EXTAXIS)
        m_dValue = 10.0;
}

bool CElementShape::IsElementKind(int kind)
{
    return kind == CAD_SHAPE_DELAY || kind == CAD_SHAPE_INPUT || kind == CAD_SHAPE_OUTPUT ||
           kind == CAD_SHAPE_ENCODER || kind == CAD_SHAPE_EXTAXIS;
}

CString CElementShape::GetTypeName() const
{
    switch (m_nKind) {
        case CAD_SHAPE_INPUT:
            return L"InputPort";
        case CAD_SHAPE_OUTPUT:
            return L"OutputPort";
        case CAD_SHAPE_ENCODER:
            return L"EncoderDistance";
        case CAD_SHAPE_EXTAXIS:
            return L"ExtAxis";
        default:
            return L"DelayTimer";
    }
}

// A square with a sign inside: a clock hand for the timer, an arrow in for
// an input, out for an output, a bar for the encoder, a cross for the axis.
QPainterPath CElementShape::GetPath() const
{
    // The symbol reaches 0.6 of the half side from the centre, which keeps it inside the square.
    const double h = ELEMENT_MARKER_SIZE / 2, x = m_pt.x, y = m_pt.y, s = h * 0.6;
    QPainterPath p;
    p.addRect(x - h, y - h, 2 * h, 2 * h);
    switch (m_nKind) {
        case CAD_SHAPE_DELAY:
            p.addEllipse(QPointF(x, y), s, s);
            // Both hands start at the centre; without the second moveTo, the next line would run
            // from the tip of the first hand.
            p.moveTo(x, y);
            p.lineTo(x, y + s * 0.8);
            p.moveTo(x, y);
            p.lineTo(x + s * 0.6, y);
            break;
        case CAD_SHAPE_INPUT:
        case CAD_SHAPE_OUTPUT: {
            // The sign mirrors one arrow for both directions. With h = 5, s is 3: an input's tip
            // lies at x + 3 with its barbs starting at x + 0.9, y ± 1.8, and an output's tip lies
            // at x - 3.
            const double d = m_nKind == CAD_SHAPE_INPUT ? 1 : -1;
            p.moveTo(x - d * s, y);
            p.lineTo(x + d * s, y);
            p.moveTo(x + d * s * 0.3, y + s * 0.6);
            p.lineTo(x + d * s, y);
            p.lineTo(x + d * s * 0.3, y - s * 0.6);
            break;
        }
        case CAD_SHAPE_ENCODER:
            p.moveTo(x - s, y);
            p.lineTo(x + s, y);
            p.moveTo(x - s, y - s * 0.5);
            p.lineTo(x - s, y + s * 0.5);
            p.moveTo(x + s, y - s * 0.5);
            p.lineTo(x + s, y + s * 0.5);
            break;
        default:
            p.moveTo(x - s, y);
            p.lineTo(x + s, y);
            p.moveTo(x, y - s);
            p.lineTo(x, y + s);
            break;
    }
    return p;
}

// Only the place follows a transform: the marker keeps its size.
void CElementShape::TransformBy(const QTransform& t)
{
    const QPointF q = t.map(QPointF(m_pt.x, m_pt.y));
    m_pt.x = float(q.x());
    m_pt.y = float(q.y());
}

bool CElementShape::IsMe(const tagPOINTF& pt, double tol) const
{
    // The tolerance widens the square on each side, and the whole area counts as a hit, not just
    // the drawn lines.
    const double h = ELEMENT_MARKER_SIZE / 2 + tol;
    return std::fabs(double(pt.x) - m_pt.x) <= h && std::fabs(double(pt.y) - m_pt.y) <= h;
}

void CElementShape::GetFlattenPathPoints(std::vector<std::vector<tagPOINTF>>& out, double) const
{
    // A marker yields no outlines; clearing also drops what the caller's list held before.
    out.clear();
}

bool CElementShape::Save(CShapeArchiveOut& ar) const
{
    // Read takes the fields in this same order, so a change here must be matched there. The kind
    // is not among them: it comes from the record header, through CFileUtil::CreateShape.
    SaveBase(ar);
    ar.F32(m_pt.x);
    ar.F32(m_pt.y);
    ar.F64(m_dValue);
    ar.I32(m_nPort);
    ar.I32(m_nLevel);
    return true;
}

bool CElementShape::Read(CShapeArchiveIn& ar)
{
    if (!ReadBase(ar))
        return false;
    m_pt.x = ar.F32();
    m_pt.y = ar.F32();
    m_dValue = ar.F64();
    m_nPort = ar.I32();
    m_nLevel = ar.I32();
    if (!ar.Ok())
        return false;
    // The limits depend on the kind: a value of 20000 is accepted for a delay but refused for an
    // encoder, and port 8 is accepted for an input but refused for an axis.
    const double maxValue = m_nKind == CAD_SHAPE_DELAY ? kMaxDelayMs : kMaxDistance;
    const int maxPort = m_nKind == CAD_SHAPE_EXTAXIS ? kMaxAxis : kMaxPort;
    // The finite tests are needed because NaN compares false with both limits and would otherwise
    // pass.
    if (!std::isfinite(m_pt.x) || !std::isfinite(m_pt.y) || !std::isfinite(m_dValue) || m_dValue < 0 ||
        m_dValue > maxValue || m_nPort < 0 || m_nPort > maxPort || (m_nLevel != 0 && m_nLevel != 1)) {
        ar.Fail("an element's values are out of range");
        return false;
    }
    return true;
}

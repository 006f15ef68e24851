#include "BezierCurve.h"

#include "GCodeContext.h"
#include "ShapeArchive.h"
#include "ShapeXml.h"

// Every element is a node: end points and Bezier control points alike.
void CBezierCurve::GetEditPoint(std::vector<tagPOINTF>& pts) const
{
    pts.clear();
    for (int i = 0; i < m_path.elementCount(); ++i) {
        const auto e = m_path.elementAt(i);
        pts.push_back(tagPOINTF{float(e.x), float(e.y)});
    }
}

bool CBezierCurve::ModifyEditPoint(int index, float dx, float dy)
{
    if (index < 0 || index >= m_path.elementCount())
        return false;
    const auto e = m_path.elementAt(index);
    m_path.setElementPositionAt(index, e.x + dx, e.y + dy);
    return true;
}

bool CBezierCurve::Save(CShapeArchiveOut& ar) const
{
    SaveBase(ar);
    ar.Path(m_path);
    return true;
}

bool CBezierCurve::Read(CShapeArchiveIn& ar)
{
    if (!ReadBase(ar))
        return false;
    m_path = ar.Path();
    return ar.Ok();
}

void CBezierCurve::AddSegment(const BEZIER_4POINTF& seg)
{
    const QPointF a(seg.p1.x, seg.p1.y);
    if (m_path.elementCount() == 0 || m_path.currentPosition() != a)
        m_path.moveTo(a);
    if (seg.LineType == 1)
        m_path.lineTo(seg.p4.x, seg.p4.y);
    else
        m_path.cubicTo(seg.p2.x, seg.p2.y, seg.p3.x, seg.p3.y, seg.p4.x, seg.p4.y);
}

void CBezierCurve::GetSegments(std::vector<BEZIER_4POINTF>& out) const
{
    out.clear();
    QPointF cur, start;
    auto pt = [](const QPointF& q) { return tagPOINTF{float(q.x()), float(q.y())}; };
    for (int i = 0; i < m_path.elementCount(); ++i) {
        const auto e = m_path.elementAt(i);
        BEZIER_4POINTF seg;
        switch (e.type) {
        case QPainterPath::MoveToElement: cur = start = e; continue;
        case QPainterPath::LineToElement: {
            const QPointF to = e;
            seg.p1 = pt(cur);
            seg.p2 = pt(cur + (to - cur) / 3);
            seg.p3 = pt(cur + (to - cur) * 2 / 3);
            seg.p4 = pt(to);
            seg.LineType = 1;
            cur = to;
            break;
        }
        default: {
            if (i + 2 >= m_path.elementCount())
                return;
            seg.p1 = pt(cur);
            seg.p2 = pt(e);
            seg.p3 = pt(m_path.elementAt(i + 1));
            cur = m_path.elementAt(i + 2);
            seg.p4 = pt(cur);
            i += 2;
            break;
        }
        }
        out.push_back(seg);
    }
}

bool CBezierCurve::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff)
        return false;
    using namespace kvtxml;
    std::vector<BEZIER_4POINTF> segs;
    GetSegments(segs);
    std::wstring s = L"<BezierCurve>";
    for (size_t i = 0; i < segs.size(); ++i) {
        const BEZIER_4POINTF& b = segs[i];
        s += L"<Bezier" + Attr(L"id", double(i)) + L">";
        const tagPOINTF* pts[4] = {&b.p1, &b.p2, &b.p3, &b.p4};
        for (int k = 0; k < 4; ++k)
            s += L"<P" + std::to_wstring(k + 1) + Attr(L"x", pts[k]->x) + Attr(L"y", pts[k]->y) + L"/>";
        s += L"</Bezier>";
    }
    buff->WriteText(s + L"</BezierCurve>");
    return true;
}

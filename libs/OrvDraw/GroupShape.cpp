#include "GroupShape.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "BezierCurve.h"
#include "FileUtil.h"
#include "GCodeContext.h"
#include "PolyLine.h"
#include "ShapeArchive.h"
#include "ShapeGeometry.h"
#include "ShapeXml.h"

namespace {

// Bounds of the members imports make, straight from their points, as the
// bounds of the paths they draw (curves to their extremes, as Qt bounds a
// cubic) without building those paths.
class CBoundsOf {
public:
    void Add(double x, double y)
    {
        if (!m_any) {
            m_l = m_r = x;
            m_t = m_b = y;
            m_any = true;
            Shrink();
            return;
        }
        // As std::min and std::max take them (a NaN bound stays).
        bool grown = false;
        if (x < m_l)
            m_l = x, grown = true;
        if (m_r < x)
            m_r = x, grown = true;
        if (y < m_t)
            m_t = y, grown = true;
        if (m_b < y)
            m_b = y, grown = true;
        if (grown)
            Shrink();
    }
    // Where the cubic's derivative is zero on one axis, within the segment.
    void Cubic(const BEZIER_4POINTF& s)
    {
        // A segment whose four points lie well inside the bounds so far adds
        // nothing: the curve stays within its points' box, give or take
        // rounding far below the margin.
        if (Inside(s))
            return;
        const double x[4] = {s.p1.x, s.p2.x, s.p3.x, s.p4.x}, y[4] = {s.p1.y, s.p2.y, s.p3.y, s.p4.y};
        Add(x[0], y[0]);
        Add(x[3], y[3]);
        for (const double* v : {x, y}) {
            const double a = -v[0] + 3 * v[1] - 3 * v[2] + v[3], b = 2 * v[0] - 4 * v[1] + 2 * v[2], c = -v[0] + v[1];
            if (std::fabs(a) <= 1e-12) {
                if (std::fabs(b) > 1e-12)
                    At(x, y, -c / b);
                continue;
            }
            const double d = b * b - 4 * a * c;
            if (d < 0)
                continue;
            const double root = std::sqrt(d), rcp = 1 / (2 * a);
            At(x, y, (-b + root) * rcp);
            At(x, y, (-b - root) * rcp);
        }
    }
    bool Any() const { return m_any; }
    QRectF Rect() const { return QRectF(QPointF(m_l, m_t), QPointF(m_r, m_b)); }

private:
    // The bounds less a margin, for Inside, as floats rounded inwards.
    void Shrink()
    {
        const double mx = 1e-9 * (std::fabs(m_l) + std::fabs(m_r) + 1),
                     my = 1e-9 * (std::fabs(m_t) + std::fabs(m_b) + 1);
        const float l = Inward(m_l + mx, 1), r = Inward(m_r - mx, -1);
        const float t = Inward(m_t + my, 1), b = Inward(m_b - my, -1);
        m_lo = V4f{l, t, l, t};
        m_hi = V4f{r, b, r, b};
    }
    static float Inward(double v, int dir)
    {
        float f = float(v);
        if (dir > 0 ? double(f) < v : double(f) > v)
            f = std::nextafter(f, dir > 0 ? HUGE_VALF : -HUGE_VALF);
        return f;
    }
    // The four points against the inner box, two points at a time; NaN
    // compares false.
    bool Inside(const BEZIER_4POINTF& s) const
    {
        const V4f a = {s.p1.x, s.p1.y, s.p2.x, s.p2.y}, b = {s.p3.x, s.p3.y, s.p4.x, s.p4.y};
        const V4i in = (a >= m_lo) & (a <= m_hi) & (b >= m_lo) & (b <= m_hi);
        return m_any && in[0] && in[1] && in[2] && in[3];
    }
    void At(const double* x, const double* y, double t)
    {
        if (!(t >= 0 && t <= 1))
            return;
        const double u = 1 - t;
        auto eval = [&](const double* v) {
            double a = v[0] * u + v[1] * t, b = v[1] * u + v[2] * t;
            const double c = v[2] * u + v[3] * t;
            a = a * u + b * t;
            b = b * u + c * t;
            return a * u + b * t;
        };
        Add(eval(x), eval(y));
    }
    double m_l = 0, m_t = 0, m_r = 0, m_b = 0;
    bool m_any = false;
    typedef float V4f __attribute__((vector_size(16)));
    typedef int V4i __attribute__((vector_size(16)));
    V4f m_lo = {}, m_hi = {};
};

// False for kinds whose path is not known here: the caller asks the path.
bool AddMemberBounds(const CBaseShape& c, CBoundsOf& bounds)
{
    if (typeid(c) == typeid(CPolyLine)) {
        for (const tagPOINTF& p : static_cast<const CPolyLine&>(c).GetPoints())
            bounds.Add(p.x, p.y);
        return true;
    }
    if (typeid(c) == typeid(CBezierCurve)) {
        for (const BEZIER_4POINTF& s : static_cast<const CBezierCurve&>(c).m_vecNodes) {
            if (s.LineType == 1) {
                bounds.Add(s.p1.x, s.p1.y);
                bounds.Add(s.p4.x, s.p4.y);
            } else {
                bounds.Cubic(s);
            }
        }
        return true;
    }
    return false;
}

// Adds c's bounds as the group counts a member; false when c's path ends
// in a lone move, which joining the paths drops (the joined path must be asked).
bool AddMemberRect(const CBaseShape& c, CBoundsOf& bounds)
{
    if (AddMemberBounds(c, bounds))
        return true;
    const QPainterPath p = c.GetPath();
    if (p.isEmpty())
        return true;
    if (p.elementAt(p.elementCount() - 1).type == QPainterPath::MoveToElement)
        return false;
    const QRectF r = p.boundingRect();
    bounds.Add(r.left(), r.top());
    bounds.Add(r.right(), r.bottom());
    return true;
}

}  // namespace

CGroupShape::~CGroupShape() = default;

CGroupShape::CGroupShape(const CGroupShape& o)
    : CBaseShape(o),
      m_strSourcePath(o.m_strSourcePath),
      m_strVecText(o.m_strVecText),
      m_bAutoLine(o.m_bAutoLine),
      m_rcLastGroup(o.m_rcLastGroup)
{
    std::copy(std::begin(o.m_nVecFilePar), std::end(o.m_nVecFilePar), std::begin(m_nVecFilePar));
    for (const auto& c : o.m_vecChildren)
        m_vecChildren.emplace_back(c->Clone());
}

CBaseShape* CGroupShape::Clone() const
{
    return new CGroupShape(*this);
}

QPainterPath CGroupShape::GetPath() const
{
    QPainterPath p;
    for (const auto& c : m_vecChildren)
        p.addPath(c->GetPath());
    return p;
}

Gdiplus::RectF CGroupShape::GetRectangle() const
{
    // A big import holds 100,000 members: their bounds together, as the
    // joined path's would be (a member without a segment adds nothing to it).
    CBoundsOf bounds;
    for (const auto& c : m_vecChildren)
        if (!AddMemberRect(*c, bounds))
            return CBaseShape::GetRectangle();  // joining drops that trailing point: count as it does
    return bounds.Any() ? kvtgeo::TopBased(bounds.Rect()) : Gdiplus::RectF();
}

Gdiplus::RectF CGroupShape::TransformAndBound(const QTransform& t)
{
    CBoundsOf bounds;
    bool joined = false;
    for (auto& c : m_vecChildren) {
        c->TransformBy(t);
        joined = joined || !AddMemberRect(*c, bounds);
    }
    if (joined)
        return CBaseShape::GetRectangle();
    return bounds.Any() ? kvtgeo::TopBased(bounds.Rect()) : Gdiplus::RectF();
}

void CGroupShape::TransformBy(const QTransform& t)
{
    for (auto& c : m_vecChildren)
        c->TransformBy(t);
}

void CGroupShape::SetPen(unsigned char pen)
{
    CBaseShape::SetPen(pen);
    for (auto& c : m_vecChildren)
        c->SetPen(pen);
}

void CGroupShape::DrawToGraphics(Gdiplus::Graphics* g, const Gdiplus::Color& color, float penWidth) const
{
    for (const auto& c : m_vecChildren)
        c->DrawToGraphics(g, color, penWidth);
}

bool CGroupShape::IsMe(const tagPOINTF& pt, double tol) const
{
    return std::any_of(m_vecChildren.begin(), m_vecChildren.end(), [&](const auto& c) { return c->IsMe(pt, tol); });
}

bool CGroupShape::ExportGCodeToBuff(GCodeContext* ctx) const
{
    for (const auto& c : m_vecChildren)
        c->ExportGCodeToBuff(ctx);
    return ctx != nullptr;
}

CBaseShape* CGroupShape::ToBezier() const
{
    auto g = std::make_unique<CGroupShape>();
    g->SetPen(m_nPen);
    g->SetCaption(GetCaption());
    for (const auto& c : m_vecChildren)
        if (CBaseShape* b = c->ToBezier())
            g->AddChild(b);
    return g->GetChildCount() ? g.release() : nullptr;
}

CBaseShape* CGroupShape::ToPolyLine(double tolerance) const
{
    auto g = std::make_unique<CGroupShape>();
    g->SetPen(m_nPen);
    for (const auto& c : m_vecChildren)
        if (CBaseShape* b = c->ToPolyLine(tolerance))
            g->AddChild(b);
    return g->GetChildCount() ? g.release() : nullptr;
}

void CGroupShape::SaveShapeChild(CBaseShape*, std::vector<CBaseShape*>& out, bool bRecursive) const
{
    for (const auto& c : m_vecChildren) {
        out.push_back(c.get());
        if (bRecursive)
            c->SaveShapeChild(const_cast<CGroupShape*>(this), out, true);
    }
}

std::vector<CBaseShape*> CGroupShape::GetMembers() const
{
    std::vector<CBaseShape*> v;
    v.reserve(m_vecChildren.size());
    for (const auto& c : m_vecChildren)
        v.push_back(c.get());
    return v;
}

int CGroupShape::DetachMembers(const std::vector<CBaseShape*>& keep)
{
    int n = 0;
    for (auto& c : m_vecChildren) {
        if (std::find(keep.begin(), keep.end(), c.get()) != keep.end()) {
            (void)c.release();  // still owned elsewhere
            ++n;
        } else {
            n += c->DetachMembers(keep);
        }
    }
    m_vecChildren.erase(std::remove(m_vecChildren.begin(), m_vecChildren.end(), nullptr), m_vecChildren.end());
    return n;
}

void CGroupShape::AddChild(CBaseShape* shape)
{
    if (shape)
        m_vecChildren.emplace_back(shape);
}

void CGroupShape::InsertChild(size_t index, CBaseShape* shape)
{
    if (!shape)
        return;
    index = std::min(index, m_vecChildren.size());
    m_vecChildren.emplace(m_vecChildren.begin() + long(index), shape);
}

CBaseShape* CGroupShape::ReleaseChild(CBaseShape* shape)
{
    auto it = std::find_if(m_vecChildren.begin(), m_vecChildren.end(), [&](const auto& c) { return c.get() == shape; });
    if (it == m_vecChildren.end())
        return nullptr;
    CBaseShape* s = it->release();
    m_vecChildren.erase(it);
    return s;
}

void CGroupShape::GetBasicShapeList(std::vector<CBaseShape*>& out) const
{
    for (const auto& c : m_vecChildren) {
        if (auto* g = dynamic_cast<const CGroupShape*>(c.get()))
            g->GetBasicShapeList(out);
        else
            out.push_back(c.get());
    }
}

bool CGroupShape::SaveChildren(CShapeArchiveOut& ar) const
{
    ar.U32(uint32_t(m_vecChildren.size()));
    for (const auto& c : m_vecChildren)
        CFileUtil::WriteShape(ar, *c);
    return true;
}

bool CGroupShape::ReadChildren(CShapeArchiveIn& ar)
{
    if (++ar.m_nDepth > QDX_MAX_DEPTH) {
        ar.Fail("groups in the file are nested too deep");
        return false;
    }
    // A member record takes at least six bytes.
    const uint32_t n = ar.Count(uint32_t(ar.Remaining() / 6));
    m_vecChildren.clear();
    for (uint32_t i = 0; i < n && ar.Ok(); ++i) {
        std::unique_ptr<CBaseShape> c(CFileUtil::ReadShape(ar));
        if (c && c->GetShapeKind() == CAD_SHAPE_DOCPARAM)
            ar.Fail("document parameters inside a group");
        else if (c)
            m_vecChildren.push_back(std::move(c));
    }
    --ar.m_nDepth;
    return ar.Ok();
}

bool CGroupShape::Save(CShapeArchiveOut& ar) const
{
    SaveBase(ar);
    if (!SaveChildren(ar))
        return false;
    ar.Text(CString(m_strSourcePath.c_str()));
    for (int v : m_nVecFilePar)
        ar.I32(v);
    ar.Text(m_strVecText);
    ar.I32(m_bAutoLine);
    return true;
}

bool CGroupShape::Read(CShapeArchiveIn& ar)
{
    if (!ReadBase(ar) || !ReadChildren(ar))
        return false;
    // Files before version 3 have no vector-file settings.
    if (ar.m_nVersion != 0 && ar.m_nVersion < 3)
        return true;
    m_strSourcePath = ar.Text().GetString();
    for (int& v : m_nVecFilePar)
        v = ar.I32();
    m_strVecText = ar.Text();
    m_bAutoLine = ar.I32();
    return ar.Ok();
}

bool CGroupShape::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff)
        return false;
    buff->WriteText(L"<Group>" + kvtxml::Children(GetMembers()) + L"</Group>");
    return true;
}

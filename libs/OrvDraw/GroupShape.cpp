/*
 * Implements a shape that owns other shapes and answers most calls by passing them on to its
 * members. Members are held by unique pointers, so adding takes ownership, releasing gives it
 * back, and copying clones each member. Listing functions hand out plain pointers that stay owned
 * by the group. Nested groups are handled by recursion, and saving and reading must keep the same
 * field order.
 */
#include "GroupShape.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "BezierCurve.h"
#include "FileUtil.h"
#include "GCodeContext.h"
#include "MemberBounds.h"
#include "PolyLine.h"
#include "ShapeArchive.h"
#include "ShapeGeometry.h"
#include "ShapeXml.h"

namespace {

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
    // Members are cloned rather than shared, so the copy can be transformed or destroyed without
    // touching the original.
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
    return bounds.Rectangle();
}

Gdiplus::RectF CGroupShape::TransformAndBound(const QTransform& t)
{
    CBoundsOf bounds;
    bool joined = false;
    for (auto& c : m_vecChildren) {
        c->TransformBy(t);
        // Once one member needs the joined path, the short circuit stops collecting bounds, but
        // the loop still runs on because every member must be transformed before that path is
        // asked for.
        joined = joined || !AddMemberRect(*c, bounds);
    }
    if (joined)
        return CBaseShape::GetRectangle();
    return bounds.Rectangle();
}

void CGroupShape::TransformBy(const QTransform& t)
{
    for (auto& c : m_vecChildren)
        c->TransformBy(t);
}

// Overwrites the members' own pens too, down through nested groups.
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

// Members that have no Bezier form are left out, and a group left with none gives null instead of
// an empty shape. The caller owns the result.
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

// Lists each member ahead of its own descendants; without bRecursive only direct members appear.
// Nested groups are listed themselves, unlike in GetBasicShapeList.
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

// Gives up ownership of the members found in keep, at any depth, without deleting them, and
// returns how many were let go. A kept group leaves whole: its own members are not searched.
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
    // Released entries are left as null pointers and swept out here, because erasing inside the
    // loop would invalidate its iterator.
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
    // An index past the end appends: 9 in a group of three becomes 3.
    index = std::min(index, m_vecChildren.size());
    m_vecChildren.emplace(m_vecChildren.begin() + long(index), shape);
}

// Looks at direct members only. The caller owns the returned shape; null means it was not found
// here.
CBaseShape* CGroupShape::ReleaseChild(CBaseShape* shape)
{
    auto it = std::find_if(m_vecChildren.begin(), m_vecChildren.end(), [&](const auto& c) { return c.get() == shape; });
    if (it == m_vecChildren.end())
        return nullptr;
    // Release must come before erase, or erasing the entry would delete the shape.
    CBaseShape* s = it->release();
    m_vecChildren.erase(it);
    return s;
}

// Flattens nested groups into their leaf shapes in drawing order; the groups themselves, and so
// any empty ones, do not appear.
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
    // The depth is kept in the archive, not in the group, because each nested group is read by a
    // different object. It is lowered again at the end, so sibling groups do not add up.
    if (++ar.m_nDepth > QDX_MAX_DEPTH) {
        ar.Fail("groups in the file are nested too deep");
        return false;
    }
    // A member record takes at least six bytes.
    const uint32_t n = ar.Count(uint32_t(ar.Remaining() / 6));
    // With 60 bytes remaining, the limit passed to Count above is 10 members, which ties the count
    // to the data that is really there.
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

// The order written here is the one Read expects: base data, members, source path, vector-file
// numbers, text, auto-line flag. A new field needs a place in both and a version check in Read.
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
    // Version 0 gets this far as well as 3 and later, so it is read as having these fields;
    // versions 1 and 2 have already returned with the members' values untouched.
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
    // The whole subtree is built as one string before WriteText passes it on, so a large group
    // needs memory for all its XML at once.
    buff->WriteText(L"<Group>" + kvtxml::Children(GetMembers()) + L"</Group>");
    return true;
}

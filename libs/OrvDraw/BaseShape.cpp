/*
 * Gives shapes their common behaviour: identity, saving and loading, conversion, export, drawing,
 * editing and hit tests. The geometry rests on two calls: GetPath supplies the outline that
 * measuring, picking and exporting start from, and TransformBy carries out each move, turn,
 * scaling, slant and mirroring. SaveBase and ReadBase must keep the same fields in the same order.
 * Rectangles leave this class with Y as the upper edge and y pointing up, and FromTopBased turns
 * them back for Qt's tests. The id generator is kept per thread, while the counters per kind are
 * shared behind a mutex.
 */
#include "BaseShape.h"

#include <QPainterPathStroker>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <random>

#include "BezierCurve.h"
#include "CombineShape.h"
#include "Format.h"
#include "GCodeContext.h"
#include "PolyLine.h"
#include "ShapeArchive.h"
#include "ShapeGeometry.h"
#include "ShapeXml.h"

using namespace kvtgeo;

namespace {
// Set and read for every shape a load makes: the library is loaded with the
// program, so the flag sits in the static block and costs no lookup.
__attribute__((tls_model("initial-exec"))) thread_local bool t_idFromFile = false;
constexpr uint32_t kMaxLinks = 100000;  // linked shapes of one shape in the document file
}  // namespace

// While the flag is up, the next shape made in this thread gets no new id, since ReadBase will
// overwrite it anyway.
CBaseShape::CIdFromFile::CIdFromFile()
{
    t_idFromFile = true;
}

CBaseShape::CIdFromFile::~CIdFromFile()
{
    // Lowered even when no shape took it, so that a later shape outside the load still gets an id.
    t_idFromFile = false;
}

// Only the outermost shape takes the loader's word: its base is made before
// any shape it makes of its own.
CBaseShape::CBaseShape()
{
    if (t_idFromFile)
        t_idFromFile = false;
    else
        m_guid = MakeGUID();
}

CBaseShape::~CBaseShape() = default;

// A copy gets its own id, while parent, master and links still name the same shapes as the source.
// Members missing from this list start at their defaults, so a new field that should survive
// copying has to be added here. Array values and caption are cloned, as each shape owns its own.
CBaseShape::CBaseShape(const CBaseShape& o)
    : m_nLinkFlag(o.m_nLinkFlag),
      m_guidMaster(o.m_guidMaster),
      m_bFollow(o.m_bFollow),
      m_bReverseOrder(o.m_bReverseOrder),
      m_vecLinkGUID(o.m_vecLinkGUID),
      m_nSameText(o.m_nSameText),
      m_guid(MakeGUID()),
      m_guidParent(o.m_guidParent),
      m_nPen(o.m_nPen),
      m_bLocked(o.m_bLocked),
      m_bVisible(o.m_bVisible),
      m_bSelected(o.m_bSelected),
      m_nMirrorFlag(o.m_nMirrorFlag),
      m_dSmoothRatio(o.m_dSmoothRatio),
      m_bZoomAntiX(o.m_bZoomAntiX),
      m_bZoomAntiY(o.m_bZoomAntiY),
      m_pDoc(o.m_pDoc),
      m_pView(o.m_pView)
{
    if (o.m_pArrayPar)
        m_pArrayPar = std::make_unique<tagArrayPar>(*o.m_pArrayPar);
    if (o.m_pCaption)
        m_pCaption = std::make_unique<CString>(*o.m_pCaption);
}

void CBaseShape::SetCaption(const CString& s)
{
    // An empty caption is stored as a null pointer; SaveBase relies on this when it takes the
    // pointer as the sign of a text.
    if (s.IsEmpty())
        m_pCaption.reset();
    else if (m_pCaption)
        *m_pCaption = s;
    else
        m_pCaption = std::make_unique<CString>(s);
}

GUID CBaseShape::MakeGUID()
{
    // Random (version 4) identifiers; one generator per thread.
    thread_local std::mt19937_64 gen{std::random_device{}()};
    const uint64_t a = gen(), b = gen();
    GUID g{};
    g.Data1 = uint32_t(a);
    g.Data2 = uint16_t(a >> 32);
    // The top four bits become the version: 0xABCD turns into 0x4BCD.
    g.Data3 = uint16_t(((a >> 48) & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = uint8_t(b >> (8 * i));
    // The top two bits become 10, the variant of the standard, so this byte lies between 0x80 and
    // 0xBF.
    g.Data4[0] = uint8_t((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

// Shapes that name the old id in their links or as parent are not updated here.
void CBaseShape::NewBaseID()
{
    m_guid = MakeGUID();
}

bool CBaseShape::SaveBase(CShapeArchiveOut& ar) const
{
    // The fixed parts go in one piece each: a document is mostly these.
    const bool caption = m_pCaption != nullptr;  // never empty
    // Two ids of 16 bytes, plus 4 for a zero length when there is no caption. With a caption, Text
    // writes the length itself, in the place where ReadBase expects it.
    char* p = ar.Room(caption ? 32 : 36);
    p = ar.Put(p, m_guid);
    p = ar.Put(p, m_guidParent);
    if (caption)
        ar.Text(*m_pCaption);
    else
        ar.Put(p, uint32_t(0));
    // 1 + 1 + 4 + 8 + 4 + 16 + 4 = 38 bytes up to the link count; a field added here changes this
    // size and the one in ReadBase.
    p = ar.Room(38);
    p = ar.Put(p, uint8_t(m_nPen));
    // One bit per flag: a shape that is locked and visible, with neither zoom flag set, gives 3.
    p = ar.Put(p,
               uint8_t((m_bLocked ? 1 : 0) | (m_bVisible ? 2 : 0) | (m_bZoomAntiX ? 4 : 0) | (m_bZoomAntiY ? 8 : 0)));
    p = ar.Put(p, uint32_t(m_nMirrorFlag));
    p = ar.Put(p, double(m_dSmoothRatio));
    p = ar.Put(p, int32_t(m_nLinkFlag));
    p = ar.Put(p, m_guidMaster);
    ar.Put(p, uint32_t(m_vecLinkGUID.size()));
    // ReadBase passes the same limit to Count, so a longer list must not go out as a good
    // document.
    if (m_vecLinkGUID.size() > kMaxLinks)
        ar.Fail("a shape has more linked shapes than a document holds");
    for (const GUID& g : m_vecLinkGUID)
        ar.Guid(g);
    // Most shapes are no array's source: one byte says what follows.
    const bool array = HasArrayPar();
    p = ar.Room(3);
    p = ar.Put(p, uint8_t(m_bFollow));
    p = ar.Put(p, uint8_t(m_bReverseOrder));
    // Bit 1 announces the array values below and bit 2 carries the same-text flag, so 3 means
    // both.
    ar.Put(p, uint8_t((array ? 1 : 0) | (m_nSameText ? 2 : 0)));
    if (array) {
        const tagArrayPar& a = *m_pArrayPar;
        ar.I32(a.nKind);
        ar.U8(a.bSameText);
        // ReadArrayPar lists the same members in the same order; the two lists have to change
        // together.
        for (int v : {a.bColumnFirst, a.bSerpentine, a.nColumns, a.nRows, a.bEdgeSpace, a.bReverse, a.nCount,
                      a.bKeepOrientation})
            ar.I32(v);
        for (float v : {a.fSpaceX, a.fSpaceY, a.fRadius, a.fStartAngle, a.fStepAngle})
            ar.NumberF32(v);
    }
    // The result is true in every case; a failure is recorded in the archive.
    return true;
}

namespace {
bool IsArray(const CBaseShape::tagArrayPar& a)
{
    // Kind 0 needs columns and rows, kind 1 a count; other kinds are no array. Kind 0 with 3
    // columns and 0 rows fails.
    return a.nKind == 0 ? a.nColumns >= 1 && a.nRows >= 1 : a.nKind == 1 && a.nCount >= 1;
}
}  // namespace

bool CBaseShape::HasArrayPar() const
{
    return m_pArrayPar != nullptr;  // only arrays are kept
}

const CBaseShape::tagArrayPar& CBaseShape::GetArrayPar() const
{
    // Shapes without an array share this default object. A reference to a shape's own values ends
    // with the next SetArrayPar, which replaces or drops them.
    static const tagArrayPar none;
    return m_pArrayPar ? *m_pArrayPar : none;
}

void CBaseShape::SetArrayPar(const tagArrayPar& par)
{
    // Values that make no array remove the stored ones, which lets HasArrayPar get by with a
    // pointer test.
    if (IsArray(par))
        m_pArrayPar = std::make_unique<tagArrayPar>(par);
    else
        m_pArrayPar.reset();
}

bool CBaseShape::ReadArrayPar(CShapeArchiveIn& ar, uint8_t flags)
{
    m_nSameText = (flags & 2) ? 1 : 0;
    // Old values go first, so a read that fails further down leaves the shape without an array.
    if (m_pArrayPar)
        m_pArrayPar.reset();
    if (!(flags & 1))
        return ar.Ok();
    tagArrayPar a;
    a.nKind = ar.I32();
    a.bSameText = ar.U8() ? 1 : 0;
    for (int* v : {&a.bColumnFirst, &a.bSerpentine, &a.nColumns, &a.nRows, &a.bEdgeSpace, &a.bReverse, &a.nCount,
                   &a.bKeepOrientation})
        *v = ar.I32();
    for (float* v : {&a.fSpaceX, &a.fSpaceY, &a.fRadius, &a.fStartAngle, &a.fStepAngle})
        *v = ar.F32();
    // Checked before the values are judged, so that a short file is not reported as a bad number.
    if (!ar.Ok())
        return false;
    const bool finite = std::isfinite(a.fSpaceX) && std::isfinite(a.fSpaceY) && std::isfinite(a.fRadius) &&
                        std::isfinite(a.fStartAngle) && std::isfinite(a.fStepAngle);
    if (!finite) {
        ar.FailNumber("an array's values are not numbers");
        return false;
    }
    // Unlike SetArrayPar, which drops such values quietly, a file holding them fails to load: its
    // flag byte promised an array.
    if (!IsArray(a)) {
        ar.Fail("an array's values are out of range");
        return false;
    }
    // Any value other than zero becomes 1, so a 7 in the file does not travel further.
    for (int* flag : {&a.bColumnFirst, &a.bSerpentine, &a.bEdgeSpace, &a.bReverse, &a.bKeepOrientation})
        *flag = *flag ? 1 : 0;
    m_pArrayPar = std::make_unique<tagArrayPar>(a);
    return true;
}

bool CBaseShape::ReadBase(CShapeArchiveIn& ar)
{
    using In = CShapeArchiveIn;
    // The fixed parts come in one piece each: a document is mostly these.
    const char* p = ar.Block(36);
    // Block gives null when the piece cannot be had, and p must not be read then.
    if (!p)
        return false;
    // Get moves p on by the size of its type, so the order of these calls is the file's layout.
    m_guid = In::Get<GUID>(p);
    m_guidParent = In::Get<GUID>(p);
    if (const uint32_t length = In::Get<uint32_t>(p))
        SetCaption(ar.Text(length));
    else  // most shapes have none
        m_pCaption.reset();
    // The caption's text lies between the two fixed pieces, so p has to be fetched anew.
    if (!(p = ar.Block(38)))
        return false;
    m_nPen = In::Get<uint8_t>(p);
    const uint8_t f = In::Get<uint8_t>(p);
    m_bLocked = f & 1;
    m_bVisible = f & 2;
    m_bZoomAntiX = f & 4;
    m_bZoomAntiY = f & 8;
    m_nMirrorFlag = In::Get<uint32_t>(p);
    m_dSmoothRatio = In::Get<double>(p);
    // An unusable ratio does not fail the load: 250 is replaced by 0.1, while 100 is still
    // accepted.
    if (!std::isfinite(m_dSmoothRatio) || m_dSmoothRatio <= 0 || m_dSmoothRatio > 100)
        m_dSmoothRatio = 0.1;
    m_nLinkFlag = In::Get<int32_t>(p);
    m_guidMaster = In::Get<GUID>(p);
    const uint32_t n = ar.Count(In::Get<uint32_t>(p), kMaxLinks);
    m_vecLinkGUID.clear();
    // Stops at the first archive error instead of filling the list with ids that were not read.
    for (uint32_t i = 0; i < n && ar.Ok(); ++i)
        m_vecLinkGUID.push_back(ar.Guid());
    // Array values come with version 5.
    const bool arrayByte = ar.m_nVersion == 0 || ar.m_nVersion >= 5;
    // Versions 1 to 4 end after two bytes. For them ReadArrayPar is not called, and the same-text
    // flag and array values keep what the shape had.
    if (!(p = ar.Block(arrayByte ? 3 : 2)))
        return false;
    m_bFollow = In::Get<uint8_t>(p);
    m_bReverseOrder = In::Get<uint8_t>(p);
    return arrayByte ? ReadArrayPar(ar, In::Get<uint8_t>(p)) : true;
}

bool CBaseShape::Save(CShapeArchiveOut& ar) const
{
    return SaveBase(ar);
}

bool CBaseShape::Read(CShapeArchiveIn& ar)
{
    return ReadBase(ar);
}

// The caller owns the result; it is null when the path has no figure with at least two elements.
CBaseShape* CBaseShape::ToBezier() const
{
    const QPainterPath p = GetPath();
    if (p.elementCount() < 2)
        return nullptr;
    // One curve per figure; several figures make a combined shape.
    std::vector<QPainterPath> figures;
    for (int i = 0; i < p.elementCount(); ++i) {
        const auto e = p.elementAt(i);
        if (e.type == QPainterPath::MoveToElement)
            figures.emplace_back();
        if (figures.empty())
            figures.emplace_back();
        QPainterPath& f = figures.back();
        if (e.type == QPainterPath::MoveToElement)
            f.moveTo(e);
        else if (e.type == QPainterPath::LineToElement)
            f.lineTo(e);
        else if (i + 2 < p.elementCount()) {
            // A cubic takes three path elements, two control points and the end point, so the two
            // that follow are consumed here and skipped.
            f.cubicTo(e, p.elementAt(i + 1), p.elementAt(i + 2));
            i += 2;
        }
    }
    std::vector<std::unique_ptr<CBezierCurve>> curves;
    for (const QPainterPath& f : figures) {
        // A lone move draws nothing and would make an empty curve.
        if (f.elementCount() < 2)
            continue;
        auto c = std::make_unique<CBezierCurve>(f);
        c->SetPen(m_nPen);
        curves.push_back(std::move(c));
    }
    if (curves.empty())
        return nullptr;
    if (curves.size() == 1) {
        curves.front()->SetCaption(GetCaption());
        return curves.front().release();
    }
    auto* comb = new CCombineShape();
    comb->SetPen(m_nPen);
    comb->SetCaption(GetCaption());
    // Ownership passes to the group one curve at a time; until then the vector frees them.
    for (auto& c : curves)
        comb->AddChild(c.release());
    return comb;
}

CBaseShape* CBaseShape::ToPolyLine(double tolerance) const
{
    const QList<QPolygonF> polys = Flatten(GetPath(), tolerance);
    std::vector<std::unique_ptr<CPolyLine>> lines;
    for (const QPolygonF& poly : polys) {
        if (poly.size() < 2)
            continue;
        // A closed outline repeats its first point at the end. The repeat is dropped and the flag
        // closes the line: a square of five points is kept as four.
        const bool closed = IsClosed(poly);
        QPolygonF open = poly;
        if (closed)
            open.removeLast();
        auto line = std::make_unique<CPolyLine>(ToPoints(open), closed);
        line->SetPen(m_nPen);
        lines.push_back(std::move(line));
    }
    if (lines.empty())
        return nullptr;
    if (lines.size() == 1)
        return lines.front().release();
    auto* comb = new CCombineShape();
    comb->SetPen(m_nPen);
    for (auto& l : lines)
        comb->AddChild(l.release());
    return comb;
}

// Adds at most one entry, holding all polylines under the shape's pen; an empty outline leaves
// data unchanged and returns false.
bool CBaseShape::GetMarkData(tagMarkDataPar& data, void*) const
{
    tagPathData d;
    d.nPen = m_nPen;
    GetFlattenPathPoints(d.vecPolys, 0.01);
    const bool any = !d.vecPolys.empty();
    if (any)
        data.vecFirst.push_back(std::move(d));
    return any;
}

bool CBaseShape::FillShape(const FILLED_PARS&)
{
    return false;
}

// Any other outline as polylines, several of them in a group.
bool CBaseShape::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff)
        return false;
    std::vector<std::vector<tagPOINTF>> polys;
    GetFlattenPathPoints(polys, 0.01);
    if (polys.empty())
        return false;
    std::wstring s;
    for (const auto& poly : polys)
        s += L"<PolyLine>" + kvtxml::Points(L"Point", poly) + L"</PolyLine>";
    // A single polyline is written bare; two or more share one Group element, so the shape remains
    // one item.
    buff->WriteText(polys.size() > 1 ? L"<Group>" + s + L"</Group>" : s);
    return true;
}

// One G0 to the start of each polyline, G1 along it; HPGL in plotter units (40 per mm).
bool CBaseShape::ExportGCodeToBuff(GCodeContext* ctx) const
{
    if (!ctx)
        return false;
    std::vector<std::vector<tagPOINTF>> polys;
    GetFlattenPathPoints(polys, 0.01);
    // Taken by value because a dot gets a second point, which must not change the list.
    for (auto poly : polys) {
        if (poly.size() == 1)
            poly.push_back(poly.front());  // a dot: move there, then mark it in place
        // The point (10, 2.5) as a start gives "G0 X10.000 Y2.500", or "PU400,100;" in plotter
        // units.
        for (size_t i = 0; i < poly.size(); ++i) {
            const tagPOINTF& p = poly[i];
            // Numbers with "." whatever the locale.
            if (ctx->bGCode)
                ctx->WriteLine(kvt::Format(L"%s X%.3f Y%.3f", i == 0 ? L"G0" : L"G1", double(p.x), double(p.y)));
            else
                ctx->WriteLine(kvt::Format(L"%s%d,%d;", i == 0 ? L"PU" : L"PD", int(std::lround(p.x * 40.0)),
                                           int(std::lround(p.y * 40.0))));
            // Leaves the end position in the context for whatever is written next.
            ctx->fLastX = p.x;
            ctx->fLastY = p.y;
        }
    }
    // Raises the pen after the last stroke, so that the next travel does not draw. A shape without
    // an outline writes nothing and still returns true.
    if (!ctx->bGCode && !polys.empty())
        ctx->WriteLine(L"PU;");
    return true;
}

void CBaseShape::DrawToGraphics(Gdiplus::Graphics* g, const Gdiplus::Color& color, float penWidth) const
{
    if (!g || !g->painter())
        return;
    Gdiplus::Pen pen(color, penWidth);
    const Gdiplus::GraphicsPath path(GetPath());
    g->DrawPath(&pen, &path);
}

void CBaseShape::Draw(Gdiplus::Graphics* g, bool bShowDirection) const
{
    DrawToGraphics(g, Gdiplus::Color(0, 0, 0), 0);
    if (bShowDirection && g) {
        tagPOINTF a;
        if (GetFlattenPathFirstPoint(a)) {
            Gdiplus::SolidBrush b(Gdiplus::Color(255, 0, 0));
            // A dot 0.6 across, centred on the point where the outline starts.
            g->FillEllipse(&b, a.x - 0.3f, a.y - 0.3f, 0.6f, 0.6f);
        }
    }
}

namespace {
// Draws a dashed grey preview from a mapped copy of the path; the shape itself does not change.
void DrawMapped(const CBaseShape& s, Gdiplus::Graphics* g, const QTransform& t)
{
    if (!g || !g->painter())
        return;
    Gdiplus::Pen pen(Gdiplus::Color(128, 128, 128), 0);
    pen.SetDashStyle(Gdiplus::DashStyleDash);
    const Gdiplus::GraphicsPath path(t.map(s.GetPath()));
    g->DrawPath(&pen, &path);
}
}  // namespace

void CBaseShape::DrawSlope(Gdiplus::Graphics* g, float x, float y, double degX, double degY) const
{
    // Qt applies the step added last first: the fixed point moves to zero, the slant acts there,
    // and the result moves back. Slope builds the same transform, so preview and final shape
    // agree.
    QTransform t;
    t.translate(x, y);
    t.shear(std::tan(degX * M_PI / 180), std::tan(degY * M_PI / 180));
    t.translate(-x, -y);
    DrawMapped(*this, g, t);
}

void CBaseShape::DrawReSize(Gdiplus::Graphics* g, float x, float y, double fx, double fy) const
{
    // Must match Zoom, or the shape would land elsewhere than its preview.
    QTransform t;
    t.translate(x, y);
    t.scale(fx, fy);
    t.translate(-x, -y);
    DrawMapped(*this, g, t);
}

void CBaseShape::DrawRotate(Gdiplus::Graphics* g, float cx, float cy, double degrees) const
{
    // With y up, positive angles turn counter-clockwise: 90 degrees about (10, 0) takes (12, 0) to
    // (10, 2). Rotate has to use the same steps.
    QTransform t;
    t.translate(cx, cy);
    t.rotate(degrees);
    t.translate(-cx, -cy);
    DrawMapped(*this, g, t);
}

void CBaseShape::SetPenArrow(Gdiplus::Graphics*, Gdiplus::Pen* pen) const
{
    if (pen)
        pen->SetEndCap(Gdiplus::LineCapArrowAnchor);
}

void CBaseShape::DrawEditPoints(Gdiplus::Graphics* g, float size) const
{
    if (!g)
        return;
    std::vector<tagPOINTF> pts;
    GetEditPoint(pts);
    Gdiplus::Pen pen(Gdiplus::Color(0, 0, 255), 0);
    for (const tagPOINTF& p : pts)
        g->DrawRectangle(&pen, p.x - size / 2, p.y - size / 2, size, size);
}

void CBaseShape::GetEditPoint(std::vector<tagPOINTF>& pts) const
{
    pts.clear();
    const QPainterPath p = GetPath();
    for (int i = 0; i < p.elementCount(); ++i) {
        const auto e = p.elementAt(i);
        // Points come from move and line elements alone; the three elements of a cubic, its end
        // point included, are left out.
        if (e.type != QPainterPath::CurveToElement && e.type != QPainterPath::CurveToDataElement)
            pts.push_back(tagPOINTF{float(e.x), float(e.y)});
    }
}

bool CBaseShape::ModifyEditPoint(int, float, float)
{
    return false;
}

// Nodes, then the centre and the corners of the bounds.
void CBaseShape::GetSnapPoint(std::vector<tagPOINTF>& pts) const
{
    // This call empties pts first, so it has to precede the points added below.
    GetEditPoint(pts);
    const Gdiplus::RectF r = GetRectangle();
    // Y is the upper edge, so the height is subtracted: Y 10 and height 10 put the centre at y =
    // 5.
    pts.push_back(tagPOINTF{r.X + r.Width / 2, r.Y - r.Height / 2});
    pts.push_back(tagPOINTF{r.X, r.Y});
    pts.push_back(tagPOINTF{r.X + r.Width, r.Y});
    pts.push_back(tagPOINTF{r.X + r.Width, r.Y - r.Height});
    pts.push_back(tagPOINTF{r.X, r.Y - r.Height});
}

void CBaseShape::Move(float dx, float dy)
{
    TransformBy(QTransform::fromTranslate(dx, dy));
}

void CBaseShape::Rotate(float cx, float cy, double degrees)
{
    QTransform t;
    t.translate(cx, cy);
    t.rotate(degrees);
    t.translate(-cx, -cy);
    TransformBy(t);
}

void CBaseShape::Zoom(float x, float y, double fx, double fy)
{
    QTransform t;
    t.translate(x, y);
    t.scale(fx, fy);
    t.translate(-x, -y);
    TransformBy(t);
}

// x' = x + tan(degX) (y - y0), y' = y + tan(degY) (x - x0).
void CBaseShape::Slope(float x, float y, double degX, double degY)
{
    const double sx = std::tan(degX * M_PI / 180.0), sy = std::tan(degY * M_PI / 180.0);
    QTransform t;
    t.translate(x, y);
    t.shear(sx, sy);
    t.translate(-x, -y);
    TransformBy(t);
}

void CBaseShape::Mirror(float x, float y, unsigned int flags)
{
    // Mirroring is scaling by -1 about the given point: with x = 10, a point at 12 goes to 8. Both
    // flags together amount to a half turn.
    const double fx = (flags & SHAPE_MIRROR_X) ? -1 : 1, fy = (flags & SHAPE_MIRROR_Y) ? -1 : 1;
    if (fx == 1 && fy == 1)
        return;
    Zoom(x, y, fx, fy);
}

Gdiplus::RectF CBaseShape::GetRectangle() const
{
    const QPainterPath p = GetPath();
    // An empty path yields a zero rectangle at the origin, so callers that must tell it from a
    // real one look at the element count, as IsInRect does.
    if (p.elementCount() == 0)
        return Gdiplus::RectF();
    return TopBased(p.boundingRect());
}

bool CBaseShape::IsInRect(const Gdiplus::RectF& r) const
{
    const QRectF box = FromTopBased(r), b = FromTopBased(GetRectangle());
    // The bounds must lie inside completely, with touching edges allowed; a shape without an
    // outline does not count as inside.
    return GetPath().elementCount() > 0 && box.left() <= b.left() && b.right() <= box.right() && box.top() <= b.top() &&
           b.bottom() <= box.bottom();
}

bool CBaseShape::IsInClientRectF(const Gdiplus::RectF& r) const
{
    const QRectF box = FromTopBased(r), b = FromTopBased(GetRectangle());
    // Compares bounds alone, touching included, which makes it a cheap first test for
    // IsSelectedForRect.
    return b.left() <= box.right() && box.left() <= b.right() && b.top() <= box.bottom() && box.top() <= b.bottom();
}

bool CBaseShape::IsSelectedForRect(const Gdiplus::RectF& r) const
{
    const QRectF box = FromTopBased(r);
    if (!IsInClientRectF(r))
        return false;
    for (const QPolygonF& poly : Flatten(GetPath(), 0.01)) {
        // A single point has no segment and needs its own test.
        if (poly.size() == 1 && box.contains(poly[0]))
            return true;
        // The outline itself has to reach the rectangle; overlapping bounds are not enough.
        for (int i = 1; i < poly.size(); ++i)
            if (SegmentHitsRect(poly[i - 1], poly[i], box))
                return true;
    }
    return false;
}

bool CBaseShape::IsMe(const tagPOINTF& pt, double tol) const
{
    const QPointF q(pt.x, pt.y);
    QRectF b = GetPath().boundingRect();
    // Turns away distant points before the costly flattening; the bounds grow by tol so that a
    // near miss still counts.
    if (!b.adjusted(-tol, -tol, tol, tol).contains(q))
        return false;
    int crossings = 0;
    // Flattening errs by a tenth of the pick tolerance, so it hardly shifts the result: 0.5 gives
    // 0.05. The floor of 0.001 limits the number of segments for tiny tolerances.
    for (const QPolygonF& poly : Flatten(GetPath(), std::max(0.001, tol / 10))) {
        if (poly.size() == 1 && std::hypot(poly[0].x() - q.x(), poly[0].y() - q.y()) <= tol)
            return true;
        for (int i = 1; i < poly.size(); ++i)
            if (SegmentDistance(q, poly[i - 1], poly[i]) <= tol)
                return true;
        // Closed figures are counted by parity: between two nested circles the count is 1 and the
        // shape is hit, inside the inner one it is 2 and the point lies in a hole.
        if (IsClosed(poly) && poly.containsPoint(q, Qt::OddEvenFill))
            ++crossings;
    }
    return crossings % 2 == 1;
}

void CBaseShape::GetOutRectPath(Gdiplus::GraphicsPath& path) const
{
    const QRectF b = FromTopBased(GetRectangle());
    path.Reset();
    // Uses the lower edge as Y, unlike GetRectangle, because the path's rectangle extends towards
    // larger y.
    path.AddRectangle(Gdiplus::RectF(float(b.x()), float(b.y()), float(b.width()), float(b.height())));
}

void CBaseShape::GetOutLinePath(Gdiplus::GraphicsPath& path) const
{
    path.Reset();
    path.qt() = GetPath();
}

void CBaseShape::GetFlattenPathPoints(std::vector<std::vector<tagPOINTF>>& out, double tol) const
{
    out.clear();
    // Empty polygons are dropped, so each list handed out has at least one point; the exports
    // above count on it.
    for (const QPolygonF& poly : Flatten(GetPath(), tol))
        if (!poly.isEmpty())
            out.push_back(ToPoints(poly));
}

bool CBaseShape::GetFlattenPathFirstPoint(tagPOINTF& pt) const
{
    std::vector<std::vector<tagPOINTF>> polys;
    GetFlattenPathPoints(polys, 0.01);
    if (polys.empty() || polys.front().empty())
        return false;
    // The start of the first polyline, in the order the exports write them.
    pt = polys.front().front();
    return true;
}

bool CBaseShape::GetFlattenPathLastPoint(tagPOINTF& pt) const
{
    std::vector<std::vector<tagPOINTF>> polys;
    GetFlattenPathPoints(polys, 0.01);
    if (polys.empty() || polys.back().empty())
        return false;
    // The end of the last polyline, which may belong to another figure than the first point.
    pt = polys.back().back();
    return true;
}

double CBaseShape::GetAngleFrom2Point(const tagPOINTF& a, const tagPOINTF& b)
{
    // Degrees from -180 to 180, counter-clockwise with y up: from (0, 0) to (0, 5) gives 90.
    return std::atan2(double(b.y) - a.y, double(b.x) - a.x) * 180.0 / M_PI;
}

void CBaseShape::PointfRotate(tagPOINTF& pt, const tagPOINTF& c, double degrees)
{
    // Both distances are taken before pt.x is overwritten, since the new y needs the old x.
    const double r = degrees * M_PI / 180.0, dx = pt.x - c.x, dy = pt.y - c.y;
    pt.x = float(c.x + dx * std::cos(r) - dy * std::sin(r));
    pt.y = float(c.y + dx * std::sin(r) + dy * std::cos(r));
}

void CBaseShape::SaveShapeChild(CBaseShape*, std::vector<CBaseShape*>&, bool) const {}

namespace {
std::mutex s_countMutex;
std::map<int, int> s_counts;
}  // namespace

int CBaseShape::NextCountNum(int kind)
{
    std::lock_guard<std::mutex> lock(s_countMutex);
    // A kind seen for the first time starts at zero in the map, so its first number is 1.
    return ++s_counts[kind];
}

void CBaseShape::MinusCountNum(int kind)
{
    std::lock_guard<std::mutex> lock(s_countMutex);
    // Stops at zero, so surplus calls cannot make later numbers negative.
    if (s_counts[kind] > 0)
        --s_counts[kind];
}

void CBaseShape::AllDelCountNum()
{
    std::lock_guard<std::mutex> lock(s_countMutex);
    // Resets the counter of this shape's own kind; the others go on.
    s_counts[GetShapeKind()] = 0;
}

QPainterPath CBaseShape::Stroke(const QPainterPath& p, double width)
{
    QPainterPathStroker s;
    // The width spreads evenly over both sides: 2 reaches 1 to either side of the path. The result
    // is the outline of that band, not a centre line.
    s.setWidth(width);
    return s.createStroke(p);
}

void CollectReachableShapes(const std::vector<CBaseShape*>& roots, std::vector<CBaseShape*>& out)
{
    ForEachReachableShape(roots, [&out](CBaseShape* s) { out.push_back(s); });
}

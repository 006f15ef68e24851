// Image-library drawings read into the document: one reader per element,
// groups, combined and filled shapes nested as the file nests them, the whole
// entry centred on a point and placed as one undo step.
#include <algorithm>
#include <cwchar>
#include <memory>
#include <optional>

#include <QWidget>

#include "BaseView.h"
#include "BezierCurve.h"
#include "Circle.h"
#include "CombineShape.h"
#include "EllipseArc.h"
#include "FileUtil.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "Lang.h"
#include "Logger.h"
#include "Markup.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "Points.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "ShapeArchive.h"
#include "UndoRecords.h"
#include "VectorLimits.h"
#include "WaitCursorScope.h"

struct COrvCADDoc::tagXmlReadCtx {
    CMarkup& xml;
    CString strTag{};
    CBaseShape* pParent = nullptr;
    const tagPOINTF* pCentre = nullptr;  // where the entry goes; null: where it is
    int nRead = 0;                       // shape elements read
    int nEmpty = 0;                      // shape elements without geometry, left out
    // The top-level shapes read so far, placed together once the entry is whole.
    std::vector<std::unique_ptr<CBaseShape>> vecTop{};
    bool bTooFar = false;  // a shape reaches beyond the bound: nothing is placed
    CString strFarTag{};   // the element that did
};

namespace {

double XmlDouble(const CString& s)
{
    return std::wcstod(s.GetString(), nullptr);
}
float XmlFloat(const CString& s)
{
    return float(XmlDouble(s));
}
int XmlInt(const CString& s)
{
    return int(std::wcstol(s.GetString(), nullptr, 10));
}

// True when the document file holds shape as it is: its record reads back.
// A number that is none (nan, inf, beyond a float) would otherwise go into
// the drawing and make its file one that never opens again.
bool DocumentCanHold(const CBaseShape& shape)
{
    CShapeArchiveOut out;
    CFileUtil::WriteShape(out, shape);
    CShapeArchiveIn in(out.Data(), out.Size());
    const std::unique_ptr<CBaseShape> back(CFileUtil::ReadShape(in));
    return back != nullptr;
}

// The "P" children of the next child named tag, in order (at most nMax).
std::vector<tagPOINTF> ReadXmlPoints(CMarkup& xml, const wchar_t* tag, size_t nMax = size_t(-1))
{
    std::vector<tagPOINTF> pts;
    if (!xml.FindChildElem(tag))
        return pts;
    xml.IntoElem();
    while (pts.size() < nMax && xml.FindChildElem(L"P"))
        pts.push_back(tagPOINTF{XmlFloat(xml.GetChildAttrib(L"x")), XmlFloat(xml.GetChildAttrib(L"y"))});
    xml.OutOfElem();
    return pts;
}

// The number of children named tag of the current element, counted from the
// start; the cursor is left as it was found.
int CountXmlChildren(CMarkup& xml, const wchar_t* tag)
{
    int n = 0;
    while (xml.FindChildElem(tag))
        ++n;
    return n;
}

// The user is told about the entry at path; the wait cursor ends first, as
// the message waits for the user, not for the program.
void TellAboutEntry(std::optional<CWaitCursorScope>& wait, const CString& text, const CString& path)
{
    wait.reset();
    AfxMessageBox((text + L"\n" + path).GetString(), MB_OK | MB_ICONEXCLAMATION);
}

// The language table's text of key with its one number.
CString LangWithNumber(const wchar_t* key, int n)
{
    CString text;
    text.Format(CLang::Instance()->GetString(key).GetString(), n);
    return text;
}

// A "PAR%d" text: 192 values, each ended by one blank. False (the rest of
// block as it was) when the text ends early.
bool ParseHatchBlock(const CString& text, unsigned char block[192])
{
    std::wstring rest = text.str();
    for (int i = 0; i < 192; ++i) {
        const size_t blank = rest.find(L' ');
        if (blank == std::wstring::npos || blank == 0)
            return false;
        block[i] = static_cast<unsigned char>(std::wcstol(rest.substr(0, blank).c_str(), nullptr, 10));
        rest.erase(0, blank + 1);
    }
    return true;
}

}  // namespace

bool COrvCADDoc::CursorDrawingPoint(tagPOINTF& pt) const
{
    const std::vector<CView*>& views = GetViews();
    CBaseView* view = views.empty() ? nullptr : dynamic_cast<CBaseView*>(views.front());
    QWidget* w = view ? view->GetClientWidget() : nullptr;
    if (!w)
        return false;
    const QPoint p = w->mapFromGlobal(QCursor::pos());
    pt = view->DP2LP(POINT{p.x(), p.y()});
    return true;
}

BOOL COrvCADDoc::ImportShapeXml(CString path)
{
    tagPOINTF cursor{};
    return ImportShapeXmlAt(path, CursorDrawingPoint(cursor) ? &cursor : nullptr);
}

BOOL COrvCADDoc::ImportShapeXmlAt(const CString& path, const tagPOINTF* pCentre)
{
    std::optional<CWaitCursorScope> wait(std::in_place);
    CMarkup xml;
    const bool loaded = xml.Load(path);
    tagXmlReadCtx ctx{.xml = xml, .pCentre = pCentre};
    if (loaded && xml.FindChildElem(L"Shape")) {
        xml.IntoElem();
        // The document holds containers nested as deep as its reader takes,
        // no deeper: an entry past that is refused before anything is placed.
        if (xml.NestingDepth({L"Group", L"Combine", L"Filled"}, QDX_MAX_DEPTH) > QDX_MAX_DEPTH) {
            CLogger::Instance()->Log(2, L"image library %s: groups nested deeper than %d", path.GetString(),
                                     QDX_MAX_DEPTH);
            TellAboutEntry(wait, LangWithNumber(L"IDS_IMGLIB_TOO_DEEP", QDX_MAX_DEPTH), path);
            return FALSE;
        }
        while (!ctx.bTooFar && xml.FindChildElem()) {
            xml.IntoElem();
            ctx.strTag = xml.GetTagName();
            ImportXmlElement(ctx);
            xml.OutOfElem();
        }
    }
    if (ctx.bTooFar) {
        // Refused whole, as the vector readers refuse such a file: the
        // shapes read so far go with it.
        CLogger::Instance()->Log(2, L"image library %s: element %s reaches beyond %.0f mm, nothing placed",
                                 path.GetString(), ctx.strFarTag.GetString(), VECTOR_MAX_COORD);
        TellAboutEntry(wait, LangWithNumber(L"IDS_IMGLIB_TOO_FAR", VECTOR_MAX_COORD_KM), path);
        return FALSE;
    }
    if (!ctx.vecTop.empty()) {
        CentreImported(ctx);
        // One step for the whole entry: undo takes away exactly what the
        // drop placed, and the record names those shapes only.
        std::vector<CBaseShape*> placed;
        placed.reserve(ctx.vecTop.size());
        for (std::unique_ptr<CBaseShape>& s : ctx.vecTop)
            placed.push_back(s.release());
        AddUndoItem(new CUND_Create(AppendShapes(placed)));
    }
    Redraw();
    RefreshObjectList();
    if (ctx.nRead > 0 && ctx.nEmpty > 0) {
        // The rest is there; the user learns that part of the entry was not.
        TellAboutEntry(wait, LangWithNumber(L"IDS_IMGLIB_ELEMENTS_EMPTY", ctx.nEmpty), path);
    }
    if (ctx.nRead > 0)
        return TRUE;
    // Nothing came of it: a drop must not look as if it worked.
    const CString why = loaded ? CString(L"no drawing") : xml.GetError();
    CLogger::Instance()->Log(2, L"image library %s: %s", path.GetString(), why.GetString());
    TellAboutEntry(wait, CLang::Instance()->GetString(L"IDS_IMGLIB_FILE_BAD"), path);
    return FALSE;
}

void COrvCADDoc::ImportXmlElement(tagXmlReadCtx& ctx)
{
    using Reader = void (COrvCADDoc::*)(tagXmlReadCtx&);
    static const std::pair<const wchar_t*, Reader> readers[] = {
        {L"Group", &COrvCADDoc::ImportXmlGroup},         {L"Combine", &COrvCADDoc::ImportXmlCombine},
        {L"Polygon", &COrvCADDoc::ImportXmlPolygon},     {L"Filled", &COrvCADDoc::ImportXmlFilled},
        {L"Fonts", &COrvCADDoc::ImportXmlFonts},         {L"PolyLine", &COrvCADDoc::ImportXmlPolyLine},
        {L"Circle", &COrvCADDoc::ImportXmlCircle},       {L"EllipseArc", &COrvCADDoc::ImportXmlEllipseArc},
        {L"Rectangle", &COrvCADDoc::ImportXmlRectangle}, {L"BezierCurve", &COrvCADDoc::ImportXmlBezierCurve},
        {L"Point", &COrvCADDoc::ImportXmlPoint},
    };
    for (const auto& r : readers)
        if (ctx.strTag == r.first) {
            ++ctx.nRead;
            (this->*r.second)(ctx);
            return;
        }
}

void COrvCADDoc::CentreImported(tagXmlReadCtx& ctx)
{
    if (!ctx.pCentre)
        return;
    // The entry keeps its layout: its shapes move together, the centre of
    // the box around all of them onto the point. Each centred on its own,
    // an entry of many top-level shapes would fall onto one spot.
    double left = 0, right = 0, top = 0, bottom = 0;
    for (size_t i = 0; i < ctx.vecTop.size(); ++i) {
        const Gdiplus::RectF r = ctx.vecTop[i]->GetRectangle();
        left = i ? std::min(left, double(r.X)) : r.X;
        right = i ? std::max(right, double(r.X) + r.Width) : double(r.X) + r.Width;
        top = i ? std::max(top, double(r.Y)) : r.Y;
        bottom = i ? std::min(bottom, double(r.Y) - r.Height) : double(r.Y) - r.Height;
    }
    const float dx = float(ctx.pCentre->x - (left + right) * 0.5);
    const float dy = float(ctx.pCentre->y - (top + bottom) * 0.5);
    for (const std::unique_ptr<CBaseShape>& s : ctx.vecTop)
        s->Move(dx, dy);
}

void COrvCADDoc::FinishImportedLeaf(CBaseShape* shape, tagXmlReadCtx& ctx)
{
    if (!DocumentCanHold(*shape)) {
        // Left out and counted with the elements without geometry.
        delete shape;
        --ctx.nRead;
        ++ctx.nEmpty;
        CLogger::Instance()->Log(2, L"image library: element %s with a number that is none left out",
                                 ctx.strTag.GetString());
        return;
    }
    if (!WithinVectorBound(shape->GetRectangle())) {
        delete shape;
        ctx.bTooFar = true;
        ctx.strFarTag = ctx.strTag;
        return;
    }
    KeepImported(shape, ctx);
}

void COrvCADDoc::KeepImported(CBaseShape* shape, tagXmlReadCtx& ctx)
{
    if (ctx.pParent)
        AddImportedShape(nullptr, shape, ctx.pParent);
    else
        ctx.vecTop.emplace_back(shape);
}

void COrvCADDoc::SkipEmptyXmlElement(tagXmlReadCtx& ctx)
{
    --ctx.nRead;
    ++ctx.nEmpty;
    CLogger::Instance()->Log(2, L"image library: element %s without geometry left out", ctx.strTag.GetString());
}

void COrvCADDoc::ImportXmlPoint(tagXmlReadCtx& ctx)
{
    // A set lists its dots inside; a single dot is the element's own place.
    std::vector<tagPOINTF> dots = ReadXmlPoints(ctx.xml, L"Point");
    if (dots.empty()) {
        if (ctx.xml.GetAttrib(L"x").IsEmpty() && ctx.xml.GetAttrib(L"y").IsEmpty())
            return SkipEmptyXmlElement(ctx);
        dots.push_back(tagPOINTF{XmlFloat(ctx.xml.GetAttrib(L"x")), XmlFloat(ctx.xml.GetAttrib(L"y"))});
    }
    FinishImportedLeaf(new CPoints(dots), ctx);
}

void COrvCADDoc::ImportXmlPolyLine(tagXmlReadCtx& ctx)
{
    std::vector<tagPOINTF> pts = ReadXmlPoints(ctx.xml, L"Point");
    if (pts.empty())
        return SkipEmptyXmlElement(ctx);
    FinishImportedLeaf(new CPolyLine(std::move(pts), false), ctx);
}

void COrvCADDoc::ImportXmlPolygon(tagXmlReadCtx& ctx)
{
    CMarkup& x = ctx.xml;
    tagPolygonPar par;
    par.angle = XmlDouble(x.GetAttrib(L"angle"));
    par.angle2 = XmlDouble(x.GetAttrib(L"angle2"));
    par.angle_diff = XmlDouble(x.GetAttrib(L"angle_diff"));
    par.angle2_diff = XmlDouble(x.GetAttrib(L"angle2_diff"));
    par.center0x = XmlFloat(x.GetAttrib(L"center0x"));
    par.center0y = XmlFloat(x.GetAttrib(L"center0y"));
    par.radius = XmlDouble(x.GetAttrib(L"radius"));
    par.radius2 = XmlDouble(x.GetAttrib(L"radius2"));
    par.radius_rate = XmlDouble(x.GetAttrib(L"radius_rate"));
    par.radius_rate2 = XmlDouble(x.GetAttrib(L"radius_rate2"));
    par.initX = XmlFloat(x.GetAttrib(L"initX"));
    par.initY = XmlFloat(x.GetAttrib(L"initY"));
    par.initW = XmlFloat(x.GetAttrib(L"initW"));
    par.initH = XmlFloat(x.GetAttrib(L"initH"));
    par.border = XmlInt(x.GetAttrib(L"border"));
    if (par.radius == 0 && par.radius2 == 0)
        return SkipEmptyXmlElement(ctx);
    auto* poly = new CPolygon;
    poly->SetPolygonPar(par);
    poly->SetCaption(x.GetAttrib(L"caption"));
    if (x.FindChildElem(L"Modify")) {
        // The count is the file's word: never more steps than are there.
        const int size = XmlInt(x.GetChildAttrib(L"nSize"));
        x.IntoElem();
        for (int i = 0; i < size && x.FindChildElem(L"M"); ++i) {
            SHAPE_MODIFY m;
            m.cmd = XmlInt(x.GetChildAttrib(L"cmd"));
            m.par1 = XmlDouble(x.GetChildAttrib(L"par1"));
            m.par2 = XmlDouble(x.GetChildAttrib(L"par2"));
            m.refPoint = tagPOINTF{XmlFloat(x.GetChildAttrib(L"ref_x")), XmlFloat(x.GetChildAttrib(L"ref_y"))};
            poly->AddModify(m);
        }
        x.OutOfElem();
    }
    FinishImportedLeaf(poly, ctx);
}

void COrvCADDoc::ImportXmlCircle(tagXmlReadCtx& ctx)
{
    const double start = XmlDouble(ctx.xml.GetAttrib(L"startDeg"));
    const std::vector<tagPOINTF> pts = ReadXmlPoints(ctx.xml, L"Point");
    if (pts.empty())
        return SkipEmptyXmlElement(ctx);
    auto* circle = new CCircle;
    circle->SetFromPoints(pts);
    circle->m_dStartDeg = start;
    circle->Move(m_ptPasteOffset[0], m_ptPasteOffset[1]);
    FinishImportedLeaf(circle, ctx);
}

void COrvCADDoc::ImportXmlEllipseArc(tagXmlReadCtx& ctx)
{
    const double start = XmlDouble(ctx.xml.GetAttrib(L"startDeg"));
    const double end = XmlDouble(ctx.xml.GetAttrib(L"endDeg"));
    // The outline is made again from the 13 points; the flattened points
    // before them are not needed for it.
    std::vector<tagPOINTF> p13 = ReadXmlPoints(ctx.xml, L"Point13", 13);
    if (p13.empty())
        return SkipEmptyXmlElement(ctx);
    p13.resize(13);
    auto* arc = new CEllipseArc;
    arc->SetFromPoint13(p13.data(), start, end);
    FinishImportedLeaf(arc, ctx);
}

void COrvCADDoc::ImportXmlRectangle(tagXmlReadCtx& ctx)
{
    int round[4];
    for (int i = 0; i < 4; ++i)
        round[i] = XmlInt(ctx.xml.GetAttrib((L"perR" + std::to_wstring(i + 1)).c_str()));
    std::vector<tagPOINTF> p8 = ReadXmlPoints(ctx.xml, L"Point8", 8);
    if (p8.empty())
        return SkipEmptyXmlElement(ctx);
    p8.resize(8);
    auto* rect = new CRectangle;
    rect->SetFromPoint8(round, p8.data());
    FinishImportedLeaf(rect, ctx);
}

void COrvCADDoc::ImportXmlBezierCurve(tagXmlReadCtx& ctx)
{
    CMarkup& x = ctx.xml;
    auto curve = std::make_unique<CBezierCurve>();
    bool any = false;
    while (x.FindChildElem(L"Bezier")) {
        any = true;
        x.IntoElem();
        BEZIER_4POINTF seg;
        tagPOINTF* pts[4] = {&seg.p1, &seg.p2, &seg.p3, &seg.p4};
        tagPOINTF last{0, 0};
        for (int k = 0; k < 4; ++k) {
            // A missing point repeats the one before it.
            if (x.FindChildElem((L"P" + std::to_wstring(k + 1)).c_str()))
                last = tagPOINTF{XmlFloat(x.GetChildAttrib(L"x")), XmlFloat(x.GetChildAttrib(L"y"))};
            *pts[k] = last;
        }
        x.OutOfElem();
        curve->AddSegment(seg);
    }
    if (!any)
        return SkipEmptyXmlElement(ctx);
    FinishImportedLeaf(curve.release(), ctx);
}

void COrvCADDoc::ImportXmlFonts(tagXmlReadCtx& ctx)
{
    CMarkup& x = ctx.xml;
    std::vector<FONTSCHAR> chars;
    if (x.FindChildElem(L"list")) {
        const int size = XmlInt(x.GetChildAttrib(L"nSize"));
        x.IntoElem();
        // Never more characters than the file has outlines for.
        const int have = std::min(size, CountXmlChildren(x, L"Point"));
        x.OutOfElem();
        x.IntoElem();  // the list again, its search from the start
        for (int i = 0; i < have; ++i) {
            FONTSCHAR fc;
            x.FindChildElem(L"Point");
            x.IntoElem();
            while (x.FindChildElem(L"P"))
                fc.vecPoints.push_back(tagPOINTF{XmlFloat(x.GetChildAttrib(L"x")), XmlFloat(x.GetChildAttrib(L"y"))});
            x.OutOfElem();
            if (x.FindChildElem(L"Type")) {
                x.IntoElem();
                while (x.FindChildElem(L"T"))
                    fc.vecTypes.push_back(static_cast<uint8_t>(XmlInt(x.GetChildAttrib(L"data"))));
                x.OutOfElem();
            }
            chars.push_back(std::move(fc));
        }
        x.OutOfElem();
    }
    if (chars.empty())
        return SkipEmptyXmlElement(ctx);
    const std::vector<tagPOINTF> four = ReadXmlPoints(x, L"FourPoint");
    auto* text = new CFonts;
    text->SetImported(chars, four, XmlFloat(x.GetAttrib(L"x")), XmlFloat(x.GetAttrib(L"y")), x.GetAttrib(L"Text"),
                      x.GetAttrib(L"FonstType"));
    FinishImportedLeaf(text, ctx);
}

void COrvCADDoc::ImportXmlChildren(tagXmlReadCtx& ctx, CBaseShape* parent, bool bFilled)
{
    CBaseShape* const outerParent = ctx.pParent;
    while (!ctx.bTooFar && ctx.xml.FindChildElem()) {
        ctx.xml.IntoElem();
        ctx.strTag = ctx.xml.GetTagName();
        if (bFilled && ctx.strTag == L"PARAMS") {
            ReadFillParams(ctx, static_cast<CFilledShape*>(parent));
        } else {
            ctx.pParent = parent;
            ImportXmlElement(ctx);
            ctx.pParent = outerParent;
        }
        ctx.xml.OutOfElem();
    }
}

void COrvCADDoc::ImportXmlGroupLike(tagXmlReadCtx& ctx, CGroupShape* group)
{
    ImportXmlChildren(ctx, group, false);
    if (ctx.bTooFar) {
        delete group;
        return;
    }
    if (group->GetChildCount() == 0) {
        delete group;
        return SkipEmptyXmlElement(ctx);
    }
    KeepImported(group, ctx);
}

void COrvCADDoc::ImportXmlGroup(tagXmlReadCtx& ctx)
{
    ImportXmlGroupLike(ctx, new CGroupShape);
}

void COrvCADDoc::ImportXmlCombine(tagXmlReadCtx& ctx)
{
    ImportXmlGroupLike(ctx, new CCombineShape);
}

void COrvCADDoc::ReadFillParams(tagXmlReadCtx& ctx, CFilledShape* filled)
{
    CMarkup& x = ctx.xml;
    filled->SetCaption(x.GetAttrib(L"NAME"));
    FILLED_PARS par = filled->GetParam();
    par.nKeepSeparate = XmlInt(x.GetAttrib(L"KEEPSEPERATE"));
    par.nOutline = static_cast<unsigned char>(XmlInt(x.GetAttrib(L"OUTLINE")));
    par.nOutlineFirst = XmlInt(x.GetAttrib(L"OUTLINEFIRST"));
    for (int n = 0; n < 3; ++n) {
        const std::wstring tag = L"PAR" + std::to_wstring(n);
        if (!x.FindChildElem(tag.c_str()))
            continue;
        unsigned char block[192];
        par.ToBlock(n, block);
        if (!ParseHatchBlock(x.GetChildAttrib(L"data"), block))
            AfxMessageBox(CLang::Instance()->GetString(L"IDS_PARSE_HATCH_ERR").GetString(), MB_OK);
        par.FromBlock(n, block);
    }
    filled->SetParam(par);
}

void COrvCADDoc::ImportXmlFilled(tagXmlReadCtx& ctx)
{
    auto* filled = new CFilledShape;
    ImportXmlChildren(ctx, filled, true);
    if (ctx.bTooFar) {
        delete filled;
        return;
    }
    if (filled->GetChildCount() == 0) {
        delete filled;
        return SkipEmptyXmlElement(ctx);
    }
    filled->Move(m_ptPasteOffset[0], m_ptPasteOffset[1]);
    filled->DoFill(0);
    KeepImported(filled, ctx);
}

// Image-library drawings read into the document: one reader per element,
// groups, combined and filled shapes nested as the file nests them, one undo
// record per element, top-level shapes centred on a point.
#include <algorithm>
#include <cwchar>
#include <memory>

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
#include "WaitCursorScope.h"

struct COrvCADDoc::tagXmlReadCtx {
    CMarkup& xml;
    CString strTag;
    CBaseShape* pParent = nullptr;
    bool bCentre = false;
    const tagPOINTF* pCentre = nullptr;  // where top-level shapes go; null: where they are
    int nRead = 0;                       // shape elements read
    int nEmpty = 0;                      // shape elements without geometry, left out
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
    CWaitCursorScope wait;
    CMarkup xml;
    const bool loaded = xml.Load(path);
    tagXmlReadCtx ctx{xml, CString(), nullptr, true, pCentre, 0};
    if (loaded && xml.FindChildElem(L"Shape")) {
        xml.IntoElem();
        // The document holds containers nested as deep as its reader takes,
        // no deeper: an entry past that is refused before anything is placed.
        if (xml.NestingDepth({L"Group", L"Combine", L"Filled"}, QDX_MAX_DEPTH) > QDX_MAX_DEPTH) {
            CLogger::Instance()->Log(2, L"image library %s: groups nested deeper than %d", path.GetString(),
                                     QDX_MAX_DEPTH);
            CString text;
            text.Format(CLang::Instance()->GetString(L"IDS_IMGLIB_TOO_DEEP").GetString(), QDX_MAX_DEPTH);
            AfxMessageBox((text + L"\n" + path).GetString(), MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        while (xml.FindChildElem()) {
            xml.IntoElem();
            ctx.strTag = xml.GetTagName();
            ImportXmlElement(ctx);
            xml.OutOfElem();
        }
    }
    Redraw();
    RefreshObjectList();
    if (ctx.nRead > 0 && ctx.nEmpty > 0) {
        // The rest is there; the user learns that part of the entry was not.
        CString text;
        text.Format(CLang::Instance()->GetString(L"IDS_IMGLIB_ELEMENTS_EMPTY").GetString(), ctx.nEmpty);
        AfxMessageBox((text + L"\n" + path).GetString(), MB_OK | MB_ICONEXCLAMATION);
    }
    if (ctx.nRead > 0)
        return TRUE;
    // Nothing came of it: a drop must not look as if it worked.
    const CString why = loaded ? CString(L"no drawing") : xml.GetError();
    CLogger::Instance()->Log(2, L"image library %s: %s", path.GetString(), why.GetString());
    AfxMessageBox((CLang::Instance()->GetString(L"IDS_IMGLIB_FILE_BAD") + L"\n" + path).GetString(),
                  MB_OK | MB_ICONEXCLAMATION);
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

void COrvCADDoc::CentreImported(CBaseShape* shape, const tagXmlReadCtx& ctx) const
{
    if (!ctx.bCentre || !ctx.pCentre)
        return;
    const Gdiplus::RectF r = shape->GetRectangle();
    shape->Move(ctx.pCentre->x - (r.X + r.Width * 0.5f), ctx.pCentre->y - (r.Y - r.Height * 0.5f));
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
    CentreImported(shape, ctx);
    AddImportedShape(this, shape, ctx.pParent);
    // A nested shape's record changes no list: its container's record does.
    AddUndoItem(new CUND_Create(shape, GetShapeVector()));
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
    const bool outerCentre = ctx.bCentre;
    while (ctx.xml.FindChildElem()) {
        ctx.xml.IntoElem();
        ctx.strTag = ctx.xml.GetTagName();
        if (bFilled && ctx.strTag == L"PARAMS") {
            ReadFillParams(ctx, static_cast<CFilledShape*>(parent));
        } else {
            ctx.pParent = parent;
            ctx.bCentre = false;
            ImportXmlElement(ctx);
            ctx.pParent = outerParent;
            ctx.bCentre = outerCentre;
        }
        ctx.xml.OutOfElem();
    }
}

void COrvCADDoc::ImportXmlGroupLike(tagXmlReadCtx& ctx, CGroupShape* group)
{
    auto* rec = new tagUndoShapeLists;
    BackupShapeList(rec->listBefore);
    rec->pNewGroup = group;
    ImportXmlChildren(ctx, group, false);
    if (group->GetChildCount() == 0) {
        delete rec;
        delete group;
        return SkipEmptyXmlElement(ctx);
    }
    CentreImported(group, ctx);
    AddImportedShape(this, group, ctx.pParent);
    BackupShapeList(rec->listAfter);
    AddUndoItem(new CUND_Group(rec));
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
    auto* rec = new tagUndoMultiFill;
    BackupShapeList(rec->listBefore);
    ImportXmlChildren(ctx, filled, true);
    if (filled->GetChildCount() == 0) {
        delete rec;
        delete filled;
        return SkipEmptyXmlElement(ctx);
    }
    filled->Move(m_ptPasteOffset[0], m_ptPasteOffset[1]);
    CentreImported(filled, ctx);
    filled->DoFill(0);
    tagUndoSetFill set;
    set.parOld = set.parNew = filled->GetParam();
    set.pShape = filled;
    rec->vecSetFill.push_back(set);
    AddImportedShape(this, filled, ctx.pParent);
    BackupShapeList(rec->listAfter);
    AddUndoItem(new CUND_MutliFill(rec));
}

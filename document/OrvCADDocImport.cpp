// Vector files brought into the drawing: the reader by the file's
// extension, the work-area check, one group at the end of the list with its
// undo record.
#include <algorithm>
#include <cmath>

#include "BaseMarkMgr.h"
#include "BaseView.h"
#include "BezierCurve.h"
#include "DocFileKind.h"
#include "DrawDxfEntity.h"
#include "GroupShape.h"
#include "IniFile.h"
#include "Lang.h"
#include "Logger.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "ParseGerber.h"
#include "ParserAIFile.h"
#include "PolyLine.h"
#include "UndoRecords.h"
#include "VectorLimits.h"
#include "WaitCursorScope.h"

namespace {

constexpr float kMaxImportSize = 200000;
constexpr float kWorkArea = 100000;
constexpr double kPointsPerMm = 2.83464567;

CString LangText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

void Tell(const wchar_t* key)
{
    AfxMessageBox(LangText(key).GetString(), MB_OK);
}

// A read that gave nothing is said, with the reader's reason in the run log.
void TellReadFailed(const CString& path)
{
    CLogger::Instance()->Log(2, L"import %s: %s", path.GetString(), GetVectorReadError().GetString());
    AfxMessageBox((LangText(L"OPEN_VECTOR_FILE_FAIL") + L"\n" + path).GetString(), MB_OK | MB_ICONEXCLAMATION);
}

CBaseView* DocView(const COrvCADDoc* doc)
{
    if (!doc || doc->GetViews().empty())
        return nullptr;
    return dynamic_cast<CBaseView*>(doc->GetViews().front());
}

}  // namespace

CGroupShape* COrvCADDoc::BuildAiGroup(const std::vector<tagAIPT>& pts, COrvCADDoc* doc)
{
    auto group = std::make_unique<CGroupShape>();
    group->SetDocView(doc, DocView(doc));
    CPolyLine* line = nullptr;
    CBezierCurve* curve = nullptr;
    std::vector<tagPOINTF> linePts;
    auto endLine = [&] {
        if (line)
            line->SetPoints(linePts);
        line = nullptr;
        linePts.clear();
    };
    auto append = [&](const tagPOINTF& p) {
        // A segment starts where the last ended: that point is there already.
        if (linePts.empty() || linePts.back().x != p.x || linePts.back().y != p.y)
            linePts.push_back(p);
    };
    auto segment = [](const tagAIPT& a) {
        BEZIER_4POINTF s;
        s.p1 = a.pt[0];
        s.p2 = a.pt[1];
        s.p3 = a.pt[2];
        s.p4 = a.pt[3];
        return s;
    };
    for (const tagAIPT& a : pts) {
        if (a.bNew && a.cOp == 'L') {
            endLine();
            curve = nullptr;
            line = new CPolyLine;
            line->SetDocView(doc, DocView(doc));
            group->AddChild(line);
            append(a.pt[0]);
            append(a.pt[1]);
        } else if (a.bNew && a.cOp == 'c') {
            endLine();
            curve = new CBezierCurve;
            curve->SetDocView(doc, DocView(doc));
            curve->m_nSegFlag = 1;
            group->AddChild(curve);
            curve->AddSegment(segment(a));
        } else if (!a.bNew && line && a.cOp == 'L') {
            append(a.pt[0]);
            append(a.pt[1]);
        } else if (!a.bNew && curve && a.cOp == 'c') {
            curve->AddSegment(segment(a));
        }
    }
    endLine();
    return group.release();
}

CString FileNameFromPath(const CString& path)
{
    const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

CGroupShape* COrvCADDoc::LoadVectors(CString path, int bDxfInch, bool bCenter, bool bRefresh)
{
    CLogger::Instance()->Log(3, L"LoadVectors...");
    CWaitCursorScope wait;
    CGroupShape* group = nullptr;
    const CString ext = GetFileExtLower(path);
    if (ext == L".dxf")
        group = ImportDxf(path, bDxfInch != 0, bCenter);
    else if (ext == L".svg")
        group = ImportSvg(path, bCenter);
    else if (ext == L".plt")
        group = ImportPlt(path, bCenter);
    else if (ext == L".ai")
        group = ImportAi(path, bCenter);
    else if (ext == L".txt")
        group = ImportTextFile(path);
    else if (GetDocFileKind(path) == DOCFILE_VECTOR)
        group = ImportGerber(path, bCenter);
    m_pReplacedGroup = nullptr;  // a failed import replaces nothing
    ForgetShapes();
    if (bRefresh && group) {
        Redraw();
        RefreshObjectList();
        CLogger::Instance()->Log(3, L"GetView Invalidate...");
    }
    return group;
}

bool COrvCADDoc::CheckImportBounds(CGroupShape* group, bool bCenter)
{
    if (!group)
        return false;
    const Gdiplus::RectF r = group->GetRectangle();
    if (r.Width > kMaxImportSize || r.Height > kMaxImportSize) {
        Tell(L"IDS_VERTEX_FILE_SIZE_TOO_LARGE");
        return false;
    }
    const bool inside =
        r.X >= -kWorkArea && r.Y <= kWorkArea && r.X + r.Width <= kWorkArea && r.Y - r.Height >= -kWorkArea;
    if (!bCenter && inside)
        return true;
    if (!bCenter)
        Tell(L"IDS_VERTEX_FILE_POS_OUT_RECT");
    group->Move(-r.Width / 2 - r.X, r.Height / 2 - r.Y);
    return true;
}

void COrvCADDoc::RecordVectorImport(CGroupShape* group)
{
    tagShapeListDiff diff;
    std::vector<CBaseShape*>& list = ShapeList();
    const auto old = std::find(list.begin(), list.end(), m_pReplacedGroup);
    if (m_pReplacedGroup && old != list.end()) {
        // The replaced group belongs to this record from now on.
        diff.vecRemoved.emplace_back(size_t(old - list.begin()), *old);
        std::erase(SelectionList(), *old);
        list.erase(old);
    }
    m_pReplacedGroup = nullptr;
    diff.vecAdded.emplace_back(list.size(), group);
    list.push_back(group);
    tagUndoShapeLists* p = ListPayload(std::move(diff));
    p->pNewGroup = group;
    auto* rec = new CUND_Group(p);
    rec->SetVectorFile(true);
    AddUndoItem(rec);
}

// Announces, selects and names a group just recorded.
static CGroupShape* PlaceRecorded(COrvCADDoc* doc, CGroupShape* group, const CString& path)
{
    doc->AddNewShape(group);
    doc->AddNewShapes(group->GetMembers());
    doc->ClearSelection();
    doc->SelectShape(group, false);
    group->m_strSourcePath = path.GetString();
    doc->RefreshObjectList();
    return group;
}

// A parsed group (DXF, SVG, PLT, Gerber): checked, recorded and selected.
static CGroupShape* PlaceParsed(COrvCADDoc* doc, std::unique_ptr<CGroupShape> group, const CString& path, bool bCenter)
{
    if (!group || group->GetChildCount() == 0) {
        TellReadFailed(path);
        return nullptr;
    }
    group->SetDocView(doc, DocView(doc));
    group->SetCaption(FileNameFromPath(path));
    if (!doc->CheckImportBounds(group.get(), bCenter))
        return nullptr;  // the group and its members go with the unique_ptr
    CGroupShape* g = group.release();
    doc->RecordVectorImport(g);
    return PlaceRecorded(doc, g, path);
}

CGroupShape* COrvCADDoc::ParseDxfFile(COrvCADDoc* doc, const CString& path, bool bInch)
{
    auto group = std::make_unique<CGroupShape>();
    group->SetDocView(doc, DocView(doc));
    if (!CDrawDxfEntity::InitPara(path, group.get(), bInch, false))
        return nullptr;
    return group.release();
}

CGroupShape* COrvCADDoc::ImportDxf(const CString& path, bool bInch, bool bCenter)
{
    return PlaceParsed(this, std::unique_ptr<CGroupShape>(ParseDxfFile(this, path, bInch)), path, bCenter);
}

CGroupShape* COrvCADDoc::ImportSvg(const CString& path, bool bCenter)
{
    return PlaceParsed(this, std::unique_ptr<CGroupShape>(CGroupShape::ParserSvgFile(path)), path, bCenter);
}

CGroupShape* COrvCADDoc::ImportPlt(const CString& path, bool bCenter)
{
    return PlaceParsed(this, std::unique_ptr<CGroupShape>(CGroupShape::ParserPltFile(path)), path, bCenter);
}

CGroupShape* COrvCADDoc::ImportGerber(const CString& path, bool bCenter)
{
    // The reader's result counts: an unreadable file adds nothing.
    auto group = std::make_unique<CGroupShape>();
    int count = 0;
    if (!CParseGerber().ParseFile(path, group.get(), count))
        group.reset();
    return PlaceParsed(this, std::move(group), path, bCenter);
}

CGroupShape* COrvCADDoc::ParseAiFile(COrvCADDoc* doc, const CString& path, bool bCenter)
{
    CParserAIFile ai;
    std::vector<tagAIPT> pts;
    if (ai.ParseAI(path))
        ai.GetAiPoint(pts);
    if (pts.empty()) {
        TellReadFailed(path);
        return nullptr;
    }
    std::unique_ptr<CGroupShape> group(BuildAiGroup(pts, doc));
    group->SetCaption(FileNameFromPath(path));
    // Typographic points to millimetres, for drawings larger than 3 x 3.
    const Gdiplus::RectF r = group->GetRectangle();
    if (r.Width > 3 && r.Height > 3) {
        auto factor = [](float size) {
            const double mm = size / kPointsPerMm;
            return size == 0 || std::fabs(size - mm) <= 0.001 ? 1.0 : 1.0 / kPointsPerMm;
        };
        const double fx = factor(r.Width), fy = factor(r.Height);
        if (fx != 1 || fy != 1) {
            std::vector<tagPOINTF> ref;
            if (doc)
                doc->GetReferencePointList(ref);
            const tagPOINTF o = ref.empty() ? tagPOINTF{} : ref.front();
            group->Zoom(o.x, o.y, fx, fy);
        }
    }
    if (doc && !doc->CheckImportBounds(group.get(), bCenter))
        return nullptr;
    return group.release();
}

CGroupShape* COrvCADDoc::ImportAi(const CString& path, bool bCenter)
{
    CGroupShape* g = ParseAiFile(this, path, bCenter);
    if (!g)
        return nullptr;
    RecordVectorImport(g);
    return PlaceRecorded(this, g, path);
}

CGroupShape* COrvCADDoc::ImportTextFile(const CString& path)
{
    // Read-only: the coordinate file is never written back. It is placed
    // where its coordinates say, without the work-area check.
    std::unique_ptr<CGroupShape> group(CGroupShape::ParserTextFile(path));
    if (!group) {
        TellReadFailed(path);
        return nullptr;
    }
    group->SetDocView(this, DocView(this));
    group->SetCaption(FileNameFromPath(path));
    CGroupShape* g = group.release();
    RecordVectorImport(g);
    return PlaceRecorded(this, g, path);
}

void COrvCADDoc::AddImportedShape(COrvCADDoc* doc, CBaseShape* shape, CBaseShape* parent)
{
    if (!shape)
        return;
    std::unique_ptr<CBaseShape> owned(shape);
    if (!parent) {
        if (doc) {
            doc->AddShape(std::move(owned));
            doc->AddNewShape(shape);
        }
        return;
    }
    const int kind = parent->GetShapeKind();
    if (kind == CAD_SHAPE_GROUP || kind == CAD_SHAPE_FILLED || kind == CAD_SHAPE_COMBINE)
        static_cast<CGroupShape*>(parent)->AddChild(owned.release());
}

BOOL COrvCADDoc::OpenVectorDocument(const CString& path)
{
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(L"config/DlgPar.cfg");
    const int center = ini.GetInt(L"CUSTOPENFILEDLG", L"nCenter", 1);
    const int preview = ini.GetInt(L"CUSTOPENFILEDLG", L"nPreView", 0);
    const int inch = ini.GetInt(L"CUSTOPENFILEDLG", L"nDxfInch", 0);
    DeleteAllShapes();
    NewCore(DocView(this));
    CGroupShape* g = LoadVectors(path, inch != 0, center != 0, preview != 0);
    // The opened drawing is where this document starts: nothing to undo.
    NewCore(DocView(this));
    if (!g)
        return FALSE;
    ClearSelection();
    SetModifiedFlag(FALSE);
    m_bVectorOpened = true;
    Redraw();
    RefreshObjectList();
    return TRUE;
}

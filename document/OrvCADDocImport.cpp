// Vector files brought into the drawing: the reader by the file's
// extension (the drawing library's registry), the work-area check, one group
// at the end of the list with its undo record.
#include <algorithm>

#include "BaseMarkMgr.h"
#include "BaseView.h"
#include "GroupShape.h"
#include "IniFile.h"
#include "Lang.h"
#include "LoadingNotice.h"
#include "Logger.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "UndoRecords.h"
#include "VectorReadRefusal.h"
#include "VectorReaders.h"
#include "WaitCursorScope.h"

namespace {

constexpr float kMaxImportSize = 200000;
constexpr float kWorkArea = 100000;

CString LangText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

void Tell(const wchar_t* key)
{
    AfxMessageBox(LangText(key).GetString(), MB_OK);
}

// Readers that can take long: the loading notice shows meanwhile.
bool ReadsLong(const tagVectorReader& reader)
{
    for (const wchar_t* ext : {L".dxf", L".ai"})
        if (std::find(reader.vecExts.begin(), reader.vecExts.end(), ext) != reader.vecExts.end())
            return true;
    return false;
}

CBaseView* DocView(const COrvCADDoc* doc)
{
    if (!doc || doc->GetViews().empty())
        return nullptr;
    return dynamic_cast<CBaseView*>(doc->GetViews().front());
}

}  // namespace

CString FileNameFromPath(const CString& path)
{
    const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

CGroupShape* COrvCADDoc::LoadVectors(CString path, int bDxfInch, bool bCenter, bool bRefresh)
{
    CLogger::Instance()->Log(3, L"LoadVectors...");
    CWaitCursorScope wait;
    // A file no reader takes imports nothing, silently.
    const tagVectorReader* reader = FindVectorReader(path);
    CGroupShape* group = reader ? ImportVectorFile(*reader, path, bDxfInch != 0, bCenter) : nullptr;
    m_pReplacedGroup = nullptr;  // a failed import replaces nothing
    ForgetShapes();
    if (bRefresh && group) {
        Redraw();
        RefreshObjectList();
        CLogger::Instance()->Log(3, L"GetView Invalidate...");
    }
    return group;
}

bool COrvCADDoc::CheckImportBounds(CGroupShape* group, bool bCenter, std::optional<Gdiplus::RectF>* placed,
                                   bool bCentred)
{
    if (!group)
        return false;
    // A reader that bounded its shapes as it made them saves a pass over them.
    Gdiplus::RectF r;
    if (!TakeVectorReadBounds(group, r))
        r = group->GetRectangle();
    if (r.Width > kMaxImportSize || r.Height > kMaxImportSize) {
        Tell(L"IDS_VERTEX_FILE_SIZE_TOO_LARGE");
        return false;
    }
    const bool inside =
        r.X >= -kWorkArea && r.Y <= kWorkArea && r.X + r.Width <= kWorkArea && r.Y - r.Height >= -kWorkArea;
    if ((!bCenter && inside) || (bCenter && bCentred)) {
        if (placed)
            *placed = r;
        return true;
    }
    if (!bCenter)
        Tell(L"IDS_VERTEX_FILE_POS_OUT_RECT");
    const std::optional<Gdiplus::RectF> moved = CenterVectorDrawing(group, r);
    if (placed)
        *placed = moved;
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

CGroupShape* COrvCADDoc::ImportVectorFile(const tagVectorReader& reader, const CString& path, bool bInch, bool bCenter)
{
    tagVectorReadOptions options;
    options.bDxfInch = bInch;
    // Placed at the centre as it is read: a file read ahead on a worker
    // comes placed, with no pass over its shapes left for this thread.
    options.bCenter = bCenter && !reader.bPlaceAsRead;
    std::vector<tagPOINTF> ref;
    GetReferencePointList(ref);
    if (!ref.empty())
        options.ptOrigin = ref.front();
    Gdiplus::RectF earlier;
    TakeVectorReadBounds(nullptr, earlier);  // what an earlier read left is forgotten
    std::unique_ptr<CGroupShape> group;
    {
        // A file read ahead (a host's, on a worker) is at hand already.
        std::optional<CLoadingNotice> notice;
        if (ReadsLong(reader) && !CVectorReadAhead::Find(path, options))
            notice.emplace(m_pShowDlg, DocView(this));
        group.reset(ReadVectorFileBy(reader, path, options));
    }
    if (!group || group->GetChildCount() == 0) {
        TellVectorReadRefusal(path, L"import");
        return nullptr;
    }
    group->SetDocView(this, DocView(this));
    group->SetCaption(FileNameFromPath(path));
    std::optional<Gdiplus::RectF> placed;
    if (!reader.bPlaceAsRead && !CheckImportBounds(group.get(), bCenter, &placed, options.bCenter))
        return nullptr;  // the group and its members go with the unique_ptr
    CGroupShape* g = group.release();
    RecordVectorImport(g);
    AddNewShape(g);
    AddNewShapes(g->GetMembers());
    ClearSelection();
    // The selection takes the rectangle the placing found: no second pass
    // over a large import's points.
    if (placed) {
        m_pKnownRect = g;
        m_rcKnown = *placed;
    }
    SelectShape(g, false);
    m_pKnownRect = nullptr;
    m_pPlaced = g;
    m_rcPlaced = placed;
    g->m_strSourcePath = path.GetString();
    RefreshObjectList();
    return g;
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

tagVectorReadOptions COrvCADDoc::OpenVectorOptions(const CString& path)
{
    // A new document's reference point, where the reader rescales about, is the origin.
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(L"config/DlgPar.cfg");
    tagVectorReadOptions options;
    options.bDxfInch = ini.GetInt(L"CUSTOPENFILEDLG", L"nDxfInch", 0) != 0;
    const tagVectorReader* reader = FindVectorReader(path);
    options.bCenter = ini.GetInt(L"CUSTOPENFILEDLG", L"nCenter", 1) != 0 && reader && !reader->bPlaceAsRead;
    return options;
}

BOOL COrvCADDoc::OpenVectorDocument(const CString& path)
{
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(L"config/DlgPar.cfg");
    const int center = ini.GetInt(L"CUSTOPENFILEDLG", L"nCenter", 1);
    const int preview = ini.GetInt(L"CUSTOPENFILEDLG", L"nPreView", 0);
    DeleteAllShapes();
    NewCore(DocView(this));
    CGroupShape* g = LoadVectors(path, OpenVectorOptions(path).bDxfInch, center != 0, preview != 0);
    // The opened drawing is where this document starts: nothing to undo.
    NewCore(DocView(this));
    if (!g)
        return FALSE;
    ClearSelection();
    SetModifiedFlag(FALSE);
    m_bVectorOpened = true;
    Redraw();
    RefreshObjectList();
    if (CBaseView* v = FirstView()) {
        // The fit measures the drawing as opened: the group's rectangle as
        // its placing found it, not a pass over every shape of it.
        if (m_pPlaced == g && m_rcPlaced) {
            m_pKnownRect = g;
            m_rcKnown = *m_rcPlaced;
        }
        v->FitNewDrawing(true);
        m_pKnownRect = nullptr;
    }
    return TRUE;
}

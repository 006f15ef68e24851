// Shape edits on hosts' request: SPIJ, SPI and SPIN change shapes of an open
// document in one request (text, font, a vector file in place of a shape,
// size, place, turn, fill) and may mark it at once on the first device. SPIJ
// edits from the poses the document's shapes had when it first saw it.
//
// Every item and value is checked before anything changes: a refused request
// leaves the document as it was.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <optional>
#include <set>
#include <typeinfo>

#include <QTransform>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "BaseShape.h"
#include "Files.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "Logger.h"
#include "MarkMgr.h"
#include "OrvCADDoc.h"
#include "OrvDrawParam.h"
#include "ParamShape.h"
#include "RemoteCommands.h"
#include "Replies.h"
#include "TcpMarkHost.h"
#include "VectorReaders.h"

using namespace kvt::remote;

namespace {

// What a host may send at most: one text to mark, a font name, a file path.
constexpr size_t kMaxTextBytes = 4096;
constexpr size_t kMaxFontBytes = 256;
constexpr size_t kMaxPathBytes = 4096;
// Sizes a drawing can hold, and the smallest side a shape may be given
// (millimetres): a smaller one ends as 0 in the shape's float bounds.
constexpr double kMaxSize = 200000.0;
constexpr double kMinSide = 0.001;

// One item of "P", read and checked.
struct tagShapeEdit {
    size_t nIndex = 0;
    std::optional<std::string> text, font;
    std::optional<double> height, rotate;
    std::optional<std::pair<double, double>> size, shift, centre;
    std::unique_ptr<CBaseShape> loaded;  // "FP": the file's shape
    Gdiplus::RectF rcLoaded;             // its rectangle as read
    CString strPath;
    bool bFill = false;
};

// Why a request is refused; empty while it is not.
struct tagRefusal {
    std::string msg;
    bool Set(const std::string& m)
    {
        msg = m;
        return false;
    }
};

std::string BadValue(const char* key)
{
    return std::string("[Code Error]:Bad Value[") + key + "]";
}

// The rotation of a rectangle or text, read from its placement; 0 for others.
double PoseAngle(const CBaseShape* shape)
{
    const int kind = shape->GetShapeKind();
    const auto* placed = dynamic_cast<const CParamShape*>(shape);
    if (!placed || (kind != CAD_SHAPE_RECTANGLE && kind != CAD_SHAPE_TEXT))
        return 0.0;
    const QTransform& t = placed->GetPlacement();
    return std::atan2(t.m12(), t.m11()) * 180.0 / std::numbers::pi;
}

void RectCentre(const CBaseShape* shape, float& cx, float& cy)
{
    const Gdiplus::RectF r = shape->GetRectangle();
    cx = r.X + r.Width / 2;
    cy = r.Y - r.Height / 2;
}

// A vector file's shape (any format the program reads) and its rectangle;
// null when it cannot be read.
std::unique_ptr<CBaseShape> LoadVectorFile(const CString& path, Gdiplus::RectF& r)
{
    Gdiplus::RectF earlier;
    TakeVectorReadBounds(nullptr, earlier);  // what an earlier read left is forgotten
    std::unique_ptr<CGroupShape> group(LoadVectorFileCore(path));
    if (!group || group->GetChildCount() == 0) {
        CLogger::Instance()->Log(1, L"CTcpMark FP cannot read %ls: %ls", path.GetString(),
                                 GetVectorReadError().GetString());
        return nullptr;
    }
    // A file read aside was measured there: no pass over its shapes here.
    if (!TakeVectorReadBounds(group.get(), r))
        r = group->GetRectangle();
    if (!std::isfinite(r.Width) || !std::isfinite(r.Height) || r.Width > kMaxSize || r.Height > kMaxSize)
        return nullptr;
    group->m_strSourcePath = path.str();
    group->SetCaption(path);
    return group;
}

// The filled shape DoFill makes of shape with par; null when it makes none.
std::unique_ptr<CBaseShape> FillOf(CMarkMgr* mgr, const FILLED_PARS& par, CBaseShape* shape, const CString& name)
{
    std::vector<CBaseShape*> io{shape}, shapes{shape};
    if (!mgr || !mgr->DoFill(par, io, shapes, name) || io.empty() || io.front() == shape)
        return nullptr;
    return std::unique_ptr<CBaseShape>(io.front());
}

// A text shape's new font data; false when none of "T", "FH", "FT" takes
// effect on it.
bool NewFonts(const CFonts* text, const tagShapeEdit& e, CString& value, int& n, CString& font, FONTS_PAR& fp,
              CODEBAR_PAR& cp, VARTEXT_PAR& vp)
{
    text->GetFonts(value, n, font, fp, cp, vp);
    bool changed = false;
    if (e.text && vp.nMode == 0) {
        value = WideOf(*e.text);
        changed = true;
    }
    if (e.height) {
        fp.dHeight = *e.height;
        changed = true;
    }
    if (e.font) {
        font = WideOf(*e.font);
        changed = true;
    }
    return changed;
}

void ApplyFonts(CFonts* text, const tagShapeEdit& e)
{
    CString value, font;
    int n = 0;
    FONTS_PAR fp;
    CODEBAR_PAR cp;
    VARTEXT_PAR vp;
    if (NewFonts(text, e, value, n, font, fp, cp, vp))
        text->SetFonts(value, n, font, fp, cp, vp, 0, 1, false);
}

// The text laid out on a copy: false when the text shape cannot take it (a
// code its symbology cannot encode, a font it cannot lay out).
bool FontsFit(const CFonts* text, const tagShapeEdit& e)
{
    std::unique_ptr<CBaseShape> copy(text->Clone());
    auto* t = static_cast<CFonts*>(copy.get());
    ApplyFonts(t, e);
    return t->GetLastError().IsEmpty();
}

bool ReadNumber(const std::shared_ptr<CJson>& item, const char* key, std::optional<double>& out, double limit,
                tagRefusal& refusal)
{
    cJSON* node = item->GetNode();
    if (!node || !cJSON_GetObjectItem(node, key))
        return true;
    double v = 0;
    if (!item->GetDouble(key, v) || !WithinLimit(v, limit))
        return refusal.Set(BadValue(key));
    out = v;
    return true;
}

bool ReadPair(const std::shared_ptr<CJson>& item, const char* kx, const char* ky,
              std::optional<std::pair<double, double>>& out, double limit, tagRefusal& refusal)
{
    std::optional<double> x, y;
    if (!ReadNumber(item, kx, x, limit, refusal) || !ReadNumber(item, ky, y, limit, refusal))
        return false;
    if (x && y)
        out = std::make_pair(*x, *y);
    return true;
}

bool ReadBoundedText(const std::shared_ptr<CJson>& item, const char* key, size_t limit, std::optional<std::string>& out,
                     tagRefusal& refusal)
{
    cJSON* node = item->GetNode();
    if (!node || !cJSON_GetObjectItem(node, key))
        return true;
    std::string value;
    if (!ReadText(item, key, value) || value.size() > limit)
        return refusal.Set(BadValue(key));
    out = std::move(value);
    return true;
}

}  // namespace

int CRemoteCommands::RecordFile(const CString& strTitle)
{
    for (const tagDocPoseRecord& r : m_vecPoseRecords)
        if (r.strTitle == strTitle)
            return 0;
    CLogger* log = CLogger::Instance();
    log->Log(2, L"CTcpMark::RecordFile start,title=%ls", strTitle.GetString());
    CBaseDoc* doc = FindDocByTitle(AnsiOf(strTitle), false);
    if (!doc) {
        log->Log(2, L"CTcpMark::RecordFile fail");
        return -1;
    }
    tagDocPoseRecord record;
    record.strTitle = strTitle;
    for (CBaseShape* shape : doc->GetShapeList()) {
        tagShapePose pose;
        if (shape) {
            float cx = 0, cy = 0;
            RectCentre(shape, cx, cy);
            pose = {cx, cy, PoseAngle(shape)};
        }
        record.vecPoses.push_back(pose);
    }
    m_vecPoseRecords.push_back(std::move(record));
    log->Log(2, L"CTcpMark::RecordFile success.");
    return 0;
}

void CRemoteCommands::RestoreFile(const CString& strTitle)
{
    CLogger* log = CLogger::Instance();
    log->Log(2, L"CTcpMark::RestoreFile start,title=%ls", strTitle.GetString());
    CBaseDoc* doc = FindDocByTitle(AnsiOf(strTitle), false);
    if (!doc) {
        log->Log(2, L"CTcpMark::RestoreFile fail");
        return;
    }
    const tagDocPoseRecord* record = nullptr;
    for (const tagDocPoseRecord& r : m_vecPoseRecords)
        if (r.strTitle == strTitle)
            record = &r;
    if (!record) {
        log->Log(2, L"CTcpMark::RestoreFile fail, not found record");
        return;
    }
    const std::vector<CBaseShape*>& shapes = doc->GetShapeList();
    if (record->vecPoses.size() != shapes.size()) {
        log->Log(2, L"CTcpMark::RestoreFile fail, item size not match");
        return;
    }
    for (size_t i = 0; i < shapes.size(); ++i) {
        CBaseShape* shape = shapes[i];
        if (!shape)
            continue;
        const tagShapePose& pose = record->vecPoses[i];
        float cx = 0, cy = 0;
        RectCentre(shape, cx, cy);
        const int kind = shape->GetShapeKind();
        // The centre is taken again after the turn: the bounds of a text turn
        // about another point than its own, and a pose is its centre and angle.
        if (kind == CAD_SHAPE_RECTANGLE || kind == CAD_SHAPE_TEXT) {
            shape->Rotate(cx, cy, pose.angle - PoseAngle(shape));
            RectCentre(shape, cx, cy);
        }
        shape->Move(static_cast<float>(pose.x - cx), static_cast<float>(pose.y - cy));
    }
    log->Log(2, L"CTcpMark::RestoreFile success.");
}

void CRemoteCommands::OnSPIJ(tagUserInfo* pUser, JsonRoot& root)
{
    EditShapes(pUser, root, "SPIJ");
}

void CRemoteCommands::OnSPI(tagUserInfo* pUser, JsonRoot& root)
{
    EditShapes(pUser, root, "SPI");
}

void CRemoteCommands::OnSPIN(tagUserInfo* pUser, JsonRoot& root)
{
    EditShapes(pUser, root, "SPIN");
}

void CRemoteCommands::EditShapes(tagUserInfo* pUser, JsonRoot& root, const char* pName)
{
    const std::string name = pName;
    const bool bFromPoses = name == "SPIJ";
    const bool bByCaption = name == "SPIN";
    JsonPtr reply = NewReply(pName);
    auto answer = [&](const std::string& msg, int ok) {
        cJSON_AddNumberToObject(reply.get(), "S", ok);
        AddMsg(reply.get(), msg.c_str());
        SendJsonReply(pUser, reply.get());
    };
    auto noDoc = [&](const char* title) { answer(std::string("[Code Error]:No Doc[") + title + "]", 0); };

    // The document.
    std::string title;
    CBaseDoc* doc = nullptr;
    if (ReadText(root, "DC", title)) {
        doc = FindDocByTitle(title, bByCaption);
    } else if (name != "SPI") {
        answer("[Code Error]:Not Send Doc", 0);
        return;
    } else if (CBaseFrame* frame = CommandFrame()) {
        doc = dynamic_cast<CBaseDoc*>(frame->GetActiveDoc());
        if (!doc) {
            noDoc("(null)");
            return;
        }
    }
    auto* cad = dynamic_cast<COrvCADDoc*>(doc);
    if (!cad) {
        noDoc(title.empty() && name == "SPI" ? "(null)" : title.c_str());
        return;
    }
    const CString docTitle = doc->GetTitle();
    const std::vector<CBaseShape*>& list = doc->GetShapeList();
    const std::shared_ptr<CJson> items = root->GetChild("P");
    const int nItems = ElementCount(items);
    if (nItems > static_cast<int>(list.size())) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "[Code Error]:Over Shape Count[%d]", static_cast<int>(list.size()));
        answer(buf, 0);
        return;
    }

    const std::vector<std::shared_ptr<CJson>> children =
        items ? items->GetChildren() : std::vector<std::shared_ptr<CJson>>();
    // What "FP" may name: an absolute path to a file in the allowed folders.
    auto mayRead = [&](const std::string& path) {
        const CString wide = WideOf(path);
        const std::filesystem::path p(kvt::FsPath(wide.GetString()));
        std::error_code ec;
        return p.is_absolute() && std::filesystem::is_regular_file(p, ec) && InOpenFolders(wide);
    };
    // The files are read on workers first, however large, while every other
    // client is served; this request runs again once they are.
    if (!FilesRead()) {
        std::vector<tagFileToRead> files;
        for (size_t i = 0; i < children.size() && i < static_cast<size_t>(nItems); ++i) {
            const std::shared_ptr<CJson>& item = children[i];
            std::optional<std::string> path;
            tagRefusal ignored;
            if (item && cJSON_IsObject(item->GetNode()) && ReadBoundedText(item, "FP", kMaxPathBytes, path, ignored) &&
                path && mayRead(*path))
                files.push_back({WideOf(*path), tagVectorReadOptions()});
        }
        if (!files.empty()) {
            ReadFilesFirst(pUser, root, pName, files);
            return;
        }
    }

    // Every item and value before anything changes.
    std::vector<tagShapeEdit> edits(static_cast<size_t>(nItems));
    tagRefusal refusal;
    std::optional<FILLED_PARS> fillPar;
    CMarkMgr* mgr = CommandMarkMgr();
    auto check = [&](int i) {
        const std::shared_ptr<CJson>& item = children[static_cast<size_t>(i)];
        tagShapeEdit& e = edits[static_cast<size_t>(i)];
        if (!item || !cJSON_IsObject(item->GetNode()))
            return refusal.Set("[Code Error]:N Error");
        if (bByCaption) {
            std::string caption;
            if (!ReadText(item, "N", caption))
                return refusal.Set("[Code Error]:N Error");
            const CString wanted = WideOf(caption);
            size_t at = 0;
            while (at < list.size() && !(list[at] && list[at]->GetCaption() == wanted))
                ++at;
            if (at == list.size())
                return refusal.Set("[Code Error]:text name no find");
            e.nIndex = at;
        } else {
            int n = -1;
            if (!item->GetInt("N", n) || n < 0 || n >= static_cast<int>(list.size()) || !list[size_t(n)])
                return refusal.Set("[Code Error]:N Error");
            e.nIndex = static_cast<size_t>(n);
        }
        std::optional<double> fill;
        std::optional<std::string> path;
        if (!ReadBoundedText(item, "T", kMaxTextBytes, e.text, refusal) ||
            !ReadBoundedText(item, "FT", kMaxFontBytes, e.font, refusal) ||
            !ReadBoundedText(item, "FP", kMaxPathBytes, path, refusal) ||
            !ReadNumber(item, "FH", e.height, kMaxSize, refusal) ||
            !ReadPair(item, "W", "H", e.size, kMaxSize, refusal) ||
            (bFromPoses && !ReadPair(item, "AX", "AY", e.shift, kMaxPlaceMm, refusal)) ||
            !ReadPair(item, "X", "Y", e.centre, kMaxPlaceMm, refusal) ||
            !ReadNumber(item, "R", e.rotate, kMaxTurnDeg, refusal) || !ReadNumber(item, "FL", fill, 1e9, refusal))
            return false;
        if (e.height && *e.height <= 0)
            return refusal.Set(BadValue("FH"));
        CBaseShape* shape = list[e.nIndex];
        if (path) {
            e.strPath = WideOf(*path);
            if (mayRead(*path))
                e.loaded = LoadVectorFile(e.strPath, e.rcLoaded);
            if (!e.loaded)
                return refusal.Set("[Code Error]:FP path fial");
        }
        // What the later keys act on: the loaded file's shape, when there is one.
        CBaseShape* target = e.loaded ? e.loaded.get() : shape;
        if (e.size) {
            // Sizes are taken as they stand: a dimension the shape has may not
            // become 0, which nothing could undo.
            const Gdiplus::RectF r = e.loaded ? e.rcLoaded : target->GetRectangle();
            if (e.size->first < 0 || (e.size->first < kMinSide && r.Width > 0))
                return refusal.Set(BadValue("W"));
            if (e.size->second < 0 || (e.size->second < kMinSide && r.Height > 0))
                return refusal.Set(BadValue("H"));
        }
        if (const auto* text = dynamic_cast<const CFonts*>(shape);
            text && !e.loaded && (e.text || e.height || e.font) && !FontsFit(text, e))
            return refusal.Set(BadValue(e.text ? "T" : e.font ? "FT" : "FH"));
        e.bFill = fill && static_cast<long long>(*fill) != 0 && target->GetShapeKind() != CAD_SHAPE_FILLED;
        if (e.bFill) {
            if (!fillPar) {
                COrvCADDoc::LoadFillDefaults();
                fillPar = COrvDrawParam::Instance().m_fillPar;
            }
            if (!FillOf(mgr, *fillPar, target, target->GetCaption()))
                return refusal.Set(BadValue("FL"));
        }
        return true;
    };
    if (nItems == 0) {
        answer("[Code Error]:N Error", 0);
        return;
    }
    for (int i = 0; i < nItems; ++i)
        if (!check(i)) {
            answer(refusal.msg, 0);
            return;
        }

    int mark = 0;
    const bool bMark = root->GetInt("M", mark) && mark != 0;
    const std::vector<CString> devices = DeviceIds();
    if (bMark) {
        if (devices.empty() || !mgr) {
            answer("[Code Error]:No Dev", 0);
            return;
        }
        // A stop that came while the files were read ends the request before
        // anything changes, as its refusal would: the host sends it again
        // whole, and edits that add up are made once.
        const CString& first = devices.front();
        const CMarkWorkers::tagAsked asked = AskedSinceTaken(first);
        if (m_workers.StoppedSince(first, asked)) {
            CLogger::Instance()->Log(1, L"mark on %s not started: stopped", first.GetString());
            answer(m_workers.StopAskedSince(asked) ? "Cancle" : "[CodeErr]:Mark Error", 0);
            return;
        }
        m_pFrame->RefreshShapeLists();
        std::set<std::string> seen;
        std::string why;
        if (CheckDevice(devices.front(), devcheck::kEditMarkIdle, seen, why)) {
            answer(why, 0);
            return;
        }
    }

    if (bFromPoses) {
        RecordFile(docTitle);
        RestoreFile(docTitle);
    }
    CBaseShape* last = nullptr;
    std::optional<Gdiplus::RectF> lastRect;  // its rectangle when the edits found it
    // Puts shape at index in place of what stands there.
    auto swap = [&](size_t index, std::unique_ptr<CBaseShape> shape) {
        CBaseShape* raw = shape.get();
        if (cad->SwapShapeUnrecorded(index, shape))
            cad->AddNewShapes(raw->GetMembers());
    };
    for (tagShapeEdit& e : edits) {
        CBaseShape* shape = list[e.nIndex];
        std::optional<Gdiplus::RectF> placed;
        if (auto* text = dynamic_cast<CFonts*>(shape))
            ApplyFonts(text, e);
        if (e.loaded) {
            const Gdiplus::RectF r0 = shape->GetRectangle();
            FILLED_PARS oldFill;
            const bool wasFilled = shape->GetShapeKind() == CAD_SHAPE_FILLED && shape->GetFillParam(oldFill);
            CBaseShape* loaded = e.loaded.get();
            const Gdiplus::RectF& r1 = e.rcLoaded;
            // A loaded shape without width or height keeps that dimension.
            const float fx = r1.Width > 0 ? r0.Width / r1.Width : 1.0f;
            const float fy = r1.Height > 0 ? r0.Height / r1.Height : 1.0f;
            // Sized about its corner and moved onto the old shape's, in one
            // pass over a file of any size (a plain group measured on the way).
            QTransform t;
            t.translate(r0.X, r0.Y);
            t.scale(fx, fy);
            t.translate(-r1.X, -r1.Y);
            if (typeid(*loaded) == typeid(CGroupShape))
                placed = static_cast<CGroupShape*>(loaded)->TransformAndBound(t);
            else
                loaded->TransformBy(t);
            swap(e.nIndex, std::move(e.loaded));
            if (wasFilled)
                if (auto filled = FillOf(mgr, oldFill, loaded, e.strPath)) {
                    swap(e.nIndex, std::move(filled));
                    placed.reset();
                }
            shape = list[e.nIndex];
        }
        if (e.size || e.shift || e.centre || e.rotate || e.bFill)
            placed.reset();
        if (e.size) {
            const Gdiplus::RectF r = shape->GetRectangle();
            const double fx = r.Width > 0 ? e.size->first / r.Width : e.size->first;
            const double fy = r.Height > 0 ? e.size->second / r.Height : e.size->second;
            shape->Zoom(r.X, r.Y - r.Height, fx, fy);
        }
        if (e.shift)
            shape->Move(static_cast<float>(e.shift->first), static_cast<float>(e.shift->second));
        if (e.centre) {
            float cx = 0, cy = 0;
            RectCentre(shape, cx, cy);
            shape->Move(static_cast<float>(e.centre->first - cx), static_cast<float>(e.centre->second - cy));
        }
        if (e.rotate) {
            float cx = 0, cy = 0;
            RectCentre(shape, cx, cy);
            shape->Rotate(cx, cy, *e.rotate);
        }
        if (e.bFill && shape->GetShapeKind() != CAD_SHAPE_FILLED)
            if (auto filled = FillOf(mgr, *fillPar, shape, shape->GetCaption()))
                swap(e.nIndex, std::move(filled));
        last = list[e.nIndex];
        lastRect = placed;
    }

    // The result shown with the shape handled last selected; the edits are
    // neither recorded nor marked as changes to save.
    cad->ShowEditedShape(last, lastRect);

    if (!bMark) {
        answer("", 1);
        return;
    }
    // The edits stay also when the mark is refused now.
    const std::vector<CString> now = DeviceIds();
    if (now.empty()) {
        answer("[Code Error]:No Dev", 0);
        return;
    }
    const CString& id = now.front();
    m_pFrame->RefreshShapeLists();
    std::string msg;
    std::set<std::string> seen;
    if (CheckDevice(id, devcheck::kEditMarkFirst, seen, msg))
        answer(msg, 0);
    else if (!BindDocToDev(doc->GetPathName(), id, msg))
        answer(msg, 0);
    else {
        m_pFrame->RefreshShapeLists();
        msg = FieldRefusal(id);
        if (!msg.empty()) {
            answer(msg, 0);  // the edits and the binding stay, as with the refusals above
            return;
        }
        const CMarkWorkers::tagAsked asked = AskedSinceTaken(id);
        StartMark(id, pUser, nullptr, &asked);
        answer("", 1);
    }
}

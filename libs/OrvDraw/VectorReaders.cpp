/*
 * Reads vector drawings into a CGroupShape that the caller owns, choosing the reader by file
 * extension from one list that can be extended. ReadVectorFileBy runs the reader and centres the
 * result if asked. CVectorReadAhead lets a drawing be read beforehand: Read loads it together with
 * its error and bounds, and a CScope then offers it on the current thread. A later read with the
 * same path and options is answered by Take instead of opening the file. Errors, bounds and the
 * stop request go through state kept outside the returned group.
 */
#include "VectorReaders.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

#include "DrawDxfEntity.h"
#include "GroupShape.h"
#include "ParseGerber.h"
#include "ParserAIFile.h"
#include "VectorLimits.h"
#include "VectorShapeSink.h"

namespace {

// 72 points are 25.4 mm.
constexpr double kPointsPerMm = 2.83464567;

CGroupShape* ReadDxf(const CString& path, const tagVectorReadOptions& options)
{
    // Held by unique_ptr so that a failed parse frees the group; release hands it to the caller.
    auto group = std::make_unique<CGroupShape>();
    return CDrawDxfEntity::InitPara(path, group.get(), options.bDxfInch, false) ? group.release() : nullptr;
}

CGroupShape* ReadSvg(const CString& path, const tagVectorReadOptions&)
{
    return CGroupShape::ParserSvgFile(path);
}

CGroupShape* ReadPlt(const CString& path, const tagVectorReadOptions&)
{
    return CGroupShape::ParserPltFile(path);
}

CGroupShape* ReadGerber(const CString& path, const tagVectorReadOptions&)
{
    auto group = std::make_unique<CGroupShape>();
    // ParseFile needs somewhere to put the count; it is not used here.
    int count = 0;
    return CParseGerber().ParseFile(path, group.get(), count) ? group.release() : nullptr;
}

CGroupShape* ReadText(const CString& path, const tagVectorReadOptions&)
{
    return CGroupShape::ParserTextFile(path);
}

// Illustrator drawings are in typographic points: those larger than 3 x 3
// become millimetres about the given point.
CGroupShape* ReadAi(const CString& path, const tagVectorReadOptions& options)
{
    CParserAIFile ai;
    if (!ai.ParseAI(path))
        return nullptr;
    std::unique_ptr<CGroupShape> group(ai.MakeGroup());
    if (!group)
        return nullptr;
    if (group->GetChildCount() == 0) {
        SetVectorReadError(L"the file holds no paths");
        return nullptr;
    }
    const Gdiplus::RectF r = group->GetRectangle();
    // Both sides must exceed 3: a drawing of 283.46 x 141.73 becomes 100 x 50, while one of 2 x
    // 200 stays as read.
    if (r.Width > 3 && r.Height > 3) {
        auto factor = [](float size) {
            const double mm = size / kPointsPerMm;
            return size == 0 || std::fabs(size - mm) <= 0.001 ? 1.0 : 1.0 / kPointsPerMm;
        };
        const double fx = factor(r.Width), fy = factor(r.Height);
        if (fx != 1 || fy != 1)
            group->Zoom(options.ptOrigin.x, options.ptOrigin.y, fx, fy);
    }
    return group.release();
}

// Created on first use, so it is ready even for code that runs during static initialisation.
// Adding or removing a reader can move the entries, so pointers from FindVectorReader must not be
// kept across such a change. No lock guards the list: change it only while no other thread uses
// it.
std::vector<tagVectorReader>& Readers()
{
    static std::vector<tagVectorReader> readers = {
        {{L".plt"}, L"IDS_FILTER_PLT", ReadPlt},
        {{L".svg"}, L"IDS_FILTER_SVG", ReadSvg},
        {{L".dxf"}, L"IDS_FILTER_DXF", ReadDxf},
        {{L".ai"}, L"IDS_FILTER_AI", ReadAi},
        {{L".cs", L".gbr", L".gbx", L".274x", L".di", L".gbl", L".gbo", L".gbs", L".gko", L".gtl", L".gto", L".gts"},
         L"IDS_FILTER_GERBER",
         ReadGerber},
        {{L".txt"}, L"IDS_FILTER_TXT", ReadText, true},
    };
    return readers;
}

// Compares exactly, so ext must be in lower case and begin with the dot.
bool HasExt(const tagVectorReader& reader, const std::wstring& ext)
{
    return std::find(reader.vecExts.begin(), reader.vecExts.end(), ext) != reader.vecExts.end();
}

}  // namespace

const std::vector<tagVectorReader>& GetVectorReaders()
{
    return Readers();
}

CString GetFileExtLower(const CString& path)
{
    const int slash = path.ReverseFind(L'/');
    const int dot = path.ReverseFind(L'.');
    // A dot before the last slash belongs to a folder: /a.b/file has no extension.
    if (dot < 0 || dot < slash)
        return CString();
    CString ext = path.Mid(dot);
    ext.MakeLower();
    return ext;
}

const tagVectorReader* FindVectorReader(const CString& path)
{
    const std::wstring ext = GetFileExtLower(path).GetString();
    if (ext.empty())
        return nullptr;
    for (const tagVectorReader& reader : Readers())
        if (HasExt(reader, ext))
            return &reader;
    return nullptr;
}

// Takes the reader whole or not at all. Extensions must be given in lower case, because files are
// looked up by their lower-case extension.
bool AddVectorReader(tagVectorReader reader)
{
    if (!reader.pfnRead || reader.vecExts.empty())
        return false;
    // An extension that already has a reader is refused, so the order of the list does not decide
    // who reads a file.
    for (const std::wstring& ext : reader.vecExts)
        if (ext.size() < 2 || ext[0] != L'.' || FindVectorReader(CString(ext.c_str())))
            return false;
    Readers().push_back(std::move(reader));
    return true;
}

// Removes the whole reader, not just the one extension: removing .gbr also ends the reading of
// .gtl.
bool RemoveVectorReader(const std::wstring& ext)
{
    return std::erase_if(Readers(), [&](const tagVectorReader& r) { return HasExt(r, ext); }) > 0;
}

CGroupShape* LoadVectorFileCore(const CString& path, const tagVectorReadOptions& options)
{
    const tagVectorReader* reader = FindVectorReader(path);
    if (!reader) {
        SetVectorReadError(L"no reader takes files of this type");
        return nullptr;
    }
    std::unique_ptr<CGroupShape> group(ReadVectorFileBy(*reader, path, options));
    // A group without children counts as a failure and is freed here.
    return group && group->GetChildCount() > 0 ? group.release() : nullptr;
}

CGroupShape* ReadVectorFileBy(const tagVectorReader& reader, const CString& path, const tagVectorReadOptions& options)
{
    CGroupShape* group = nullptr;
    // Take also returns true for a read that failed earlier; group is then null and the file is
    // not tried again.
    if (CVectorReadAhead::Take(path, options, group))
        return group;  // read, and placed, as asked
    group = reader.pfnRead(path, options);
    if (group && group->GetChildCount() > 0 && options.bCenter && !reader.bPlaceAsRead) {
        Gdiplus::RectF r;
        // Bounds left by the reader for this group save going through its shapes again.
        if (!TakeVectorReadBounds(group, r))
            r = group->GetRectangle();
        // Only a plain group yields its new bounds; for others none are recorded.
        if (const std::optional<Gdiplus::RectF> placed = CenterVectorDrawing(group, r))
            SetVectorReadBounds(group, *placed);
    }
    return group;
}

std::optional<Gdiplus::RectF> CenterVectorDrawing(CGroupShape* group, const Gdiplus::RectF& bounds)
{
    // Moves the left edge to minus half the width and Y to plus half the height, which centres a
    // rectangle whose Y is its upper edge on an upward axis. X 10, Y 50, width 20 and height 30
    // give a shift of -20 and -35, so X becomes -10 and Y 15.
    const float dx = -bounds.Width / 2 - bounds.X, dy = bounds.Height / 2 - bounds.Y;
    // A plain group is moved as Move moves it, its new rectangle found on the way.
    if (typeid(*group) == typeid(CGroupShape))
        return group->TransformAndBound(QTransform::fromTranslate(dx, dy));
    // A derived class may have its own Move, so it is called and the bounds are left unknown.
    group->Move(dx, dy);
    return std::nullopt;
}

namespace {
// The innermost scope of this thread; m_pOuter links the ones around it.
thread_local CVectorReadAhead::CScope* t_pReadAheads = nullptr;
}  // namespace

CVectorReadAhead::CVectorReadAhead(const CString& path, const tagVectorReadOptions& options)
    : m_strPath(path), m_options(options)
{
}

CVectorReadAhead::~CVectorReadAhead() = default;

void CVectorReadAhead::Read(const std::atomic<bool>* stop)
{
    SetVectorReadStop(stop);
    Gdiplus::RectF earlier;
    TakeVectorReadBounds(nullptr, earlier);  // what an earlier read on this thread left is forgotten
    SetVectorReadError(CString());
    if (!VectorReadStopped())
        m_pGroup.reset(LoadVectorFileCore(m_strPath, m_options));
    // Asked again after the load, since a stopped reader may have returned part of a drawing. This
    // must come before the stop flag is taken away below.
    if (VectorReadStopped()) {
        m_pGroup.reset();
        SetVectorReadError(L"the read was stopped");
    }
    SetVectorReadStop(nullptr);
    // Kept apart from m_pGroup, which the last Take empties; Take needs it to tell a failed read
    // from one already handed over.
    m_bSucceeded = m_pGroup != nullptr;
    // The error state is copied into the object, so that Take can restore it later, on another
    // thread if need be.
    m_strError = GetVectorReadError();
    m_nBound = GetVectorReadBound();
    m_why = GetVectorReadWhy();
    m_bBounds = m_pGroup && TakeVectorReadBounds(m_pGroup.get(), m_rcBounds);
}

// nTakes is the number of reads this scope may answer. The read must outlive the scope.
CVectorReadAhead::CScope::CScope(CVectorReadAhead& read, int nTakes)
    : m_read(read), m_nTakes(nTakes), m_pOuter(t_pReadAheads)
{
    t_pReadAheads = this;
}

CVectorReadAhead::CScope::~CScope()
{
    // Scopes must end in reverse order on the thread that made them, or the chain would point to a
    // scope that is gone.
    t_pReadAheads = m_pOuter;
}

const CVectorReadAhead* CVectorReadAhead::Find(const CString& path, const tagVectorReadOptions& options)
{
    // Searches from the innermost scope outward and, unlike Take, does not ask whether any takes
    // are left.
    for (CScope* s = t_pReadAheads; s; s = s->m_pOuter)
        if (s->m_read.m_strPath == path && s->m_read.m_options == options)
            return &s->m_read;
    return nullptr;
}

bool CVectorReadAhead::Take(const CString& path, const tagVectorReadOptions& options, CGroupShape*& group)
{
    CScope* scope = t_pReadAheads;
    // A scope whose takes are used up is passed over, so an outer one for the same file can still
    // answer.
    while (scope && !(scope->m_read.m_strPath == path && scope->m_read.m_options == options && scope->m_nTakes > 0))
        scope = scope->m_pOuter;
    if (!scope)
        return false;
    CVectorReadAhead& read = scope->m_read;
    if (!read.m_pGroup) {
        // A failed read fails every read of it; one taken whole is read anew.
        if (read.m_bSucceeded)
            return false;
        if (read.m_why.key)
            SetVectorReadError(read.m_strError, read.m_why);
        else
            SetVectorReadError(read.m_strError, read.m_nBound);
        group = nullptr;
        return true;
    }
    // Clones are given out while more takes remain, and the last one gets the original: three
    // takes need two clones.
    group = --scope->m_nTakes > 0 ? static_cast<CGroupShape*>(read.m_pGroup->Clone()) : read.m_pGroup.release();
    SetVectorReadError(CString());
    // The bounds are recorded for a particular group, so they are set again for the one handed
    // out.
    if (read.m_bBounds)
        SetVectorReadBounds(group, read.m_rcBounds);
    return true;
}

CString GetVectorFilePatterns(const tagVectorReader* reader)
{
    CString patterns;
    // Gives a list such as *.plt;*.svg, for one reader or, with null, for the whole list. Readers
    // are compared by address, so the pointer must come from this list and not be a copy.
    for (const tagVectorReader& r : Readers())
        if (!reader || &r == reader)
            for (const std::wstring& ext : r.vecExts)
                patterns += (patterns.IsEmpty() ? L"*" : L";*") + CString(ext.c_str());
    return patterns;
}

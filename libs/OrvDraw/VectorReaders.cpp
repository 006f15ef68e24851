#include "VectorReaders.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "DrawDxfEntity.h"
#include "GroupShape.h"
#include "ParseGerber.h"
#include "ParserAIFile.h"
#include "VectorLimits.h"

namespace {

constexpr double kPointsPerMm = 2.83464567;

CGroupShape* ReadDxf(const CString& path, const tagVectorReadOptions& options)
{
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
    if (group->GetChildCount() == 0) {
        SetVectorReadError(L"the file holds no paths");
        return nullptr;
    }
    const Gdiplus::RectF r = group->GetRectangle();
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

bool AddVectorReader(tagVectorReader reader)
{
    if (!reader.pfnRead || reader.vecExts.empty())
        return false;
    for (const std::wstring& ext : reader.vecExts)
        if (ext.size() < 2 || ext[0] != L'.' || FindVectorReader(CString(ext.c_str())))
            return false;
    Readers().push_back(std::move(reader));
    return true;
}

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
    std::unique_ptr<CGroupShape> group(reader->pfnRead(path, options));
    return group && group->GetChildCount() > 0 ? group.release() : nullptr;
}

CString GetVectorFilePatterns(const tagVectorReader* reader)
{
    CString patterns;
    for (const tagVectorReader& r : Readers())
        if (!reader || &r == reader)
            for (const std::wstring& ext : r.vecExts)
                patterns += (patterns.IsEmpty() ? L"*" : L";*") + CString(ext.c_str());
    return patterns;
}

/*
 * Maps the image library onto folders on disk: finds its root, lists libraries and entries, and
 * creates and deletes libraries. It keeps no state, so each call reads the disk afresh from the
 * root or folder it is given. Paths go to std::filesystem and back as UTF-8 through the two
 * helpers at the top. Creating and deleting check the name with IsValidName before they build a
 * path from it.
 */
#include "ImgLibFolders.h"

#include <algorithm>
#include <filesystem>

#include "CodePage.h"

namespace fs = std::filesystem;

namespace {

fs::path ImgLibFsPath(const CString& s)
{
    return fs::path(kvt::WideToUtf8Str(s.str()));
}

CString ImgLibFromFs(const fs::path& p)
{
    return CString(kvt::Utf8ToWideStr(p.string()).c_str());
}

}  // namespace

namespace kvt::imglib {

CString Root(const CString& programFolder)
{
    CString root = programFolder;
    if (!root.IsEmpty() && root.Right(1) != L"/" && root.Right(1) != L"\\")
        root += L"/";
    return root + L"ImgLib";
}

bool IsValidName(const CString& name)
{
    const std::wstring& s = name.str();
    // A leading dot rules out "." and "..", which would name the root itself or its parent. A name
    // of 100 characters passes, one of 101 fails.
    if (s.empty() || s.size() > 100 || s[0] == L'.')
        return false;
    return std::none_of(s.begin(), s.end(), [](wchar_t c) {
        return c < 0x20 || c == 0x7F || std::wstring(L"/\\:*?\"<>|").find(c) != std::wstring::npos;
    });
}

std::vector<CString> ListLibraries(const CString& root)
{
    std::vector<CString> out;
    std::error_code ec;
    // A root that is missing or cannot be read sets ec at once, so the loop never runs and the
    // list comes back empty.
    for (fs::directory_iterator it(ImgLibFsPath(root), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            out.push_back(ImgLibFromFs(it->path().filename()));
    std::sort(out.begin(), out.end(), [](const CString& a, const CString& b) { return a.str() < b.str(); });
    return out;
}

std::vector<CMyDataInfo> ListEntries(const CString& libraryFolder)
{
    std::vector<CMyDataInfo> out;
    std::error_code ec;
    for (fs::directory_iterator it(ImgLibFsPath(libraryFolder), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (!it->is_regular_file(ec) || p.extension() != ".bmp")
            continue;
        out.push_back({ImgLibFromFs(p.stem()), ImgLibFromFs(p)});
    }
    std::sort(out.begin(), out.end(),
              [](const CMyDataInfo& a, const CMyDataInfo& b) { return a.strName.str() < b.strName.str(); });
    return out;
}

CString DrawingPathOf(const CMyDataInfo& entry)
{
    // For "a/gear.bmp" the last dot is at 6, so Left(6) keeps "a/gear" and the result is
    // "a/gear.xml".
    const int dot = entry.strThumbPath.ReverseFind(L'.');
    return (dot < 0 ? entry.strThumbPath : entry.strThumbPath.Left(dot)) + L".xml";
}

CreateResult CreateLibrary(const CString& root, const CString& name)
{
    if (!IsValidName(name))
        return CreateResult::BadName;
    std::error_code ec;
    const fs::path r = ImgLibFsPath(root);
    if (!fs::is_directory(r, ec) && !fs::create_directories(r, ec))
        return CreateResult::Failed;
    const fs::path lib = r / ImgLibFsPath(name);
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // Exists.
    if (fs::exists(fs::symlink_status(lib, ec)))
        return CreateResult::Exists;
    return fs::create_directory(lib, ec) ? CreateResult::Created : CreateResult::Failed;
}

bool DeleteLibrary(const CString& root, const CString& name)
{
    if (!IsValidName(name))
        return false;
    std::error_code ec;
    const fs::path lib = ImgLibFsPath(root) / ImgLibFsPath(name);
    // A link in the library's place goes as a link; its target stays.
    const fs::file_status st = fs::symlink_status(lib, ec);
    if (fs::is_symlink(st))
        return fs::remove(lib, ec);
    if (!fs::is_directory(st))
        return false;
    // remove_all removes links inside as links and never enters them.
    fs::remove_all(lib, ec);
    return !ec;
}

}  // namespace kvt::imglib

/*
 * Turns text, folder names, float coordinates and dotted addresses into plain results, leaving
 * code pages and directory reading to the kvt helpers. Both folder listings go through one filter
 * that widens the folder name and narrows the names found. The geometry takes loose floats and
 * arrays, which the header's templates fill from point and rectangle types. ParseIPv4 reports bad
 * text by exception, and IsSameSubnet turns that into false.
 */
#include "CommonFunc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "CodePage.h"
#include "Files.h"
#include "Format.h"

CString IntToString(int value)
{
    CString text;
    text.Format(L"%d", value);
    return text;
}

char* WideToAnsiAlloc(const wchar_t* text)
{
    if (!text)
        return nullptr;
    const std::string bytes = kvt::WideToAnsiStr(text);
    // The size comes from the converted bytes, as one wide character may need several. The zero
    // fill supplies the terminator that the copy below leaves out.
    char* out = new (std::nothrow) char[bytes.size() + 1]();
    if (!out) {
        // No window layer down here: the message goes to the console.
        std::fputs("error: malloc error\n", stderr);
        std::exit(1);
    }
    std::copy(bytes.begin(), bytes.end(), out);
    return out;
}

std::string WideToAnsi(const std::wstring& text)
{
    return kvt::WideToAnsiStr(text);
}

std::wstring Utf8ToWide(const std::string& text)
{
    return kvt::Utf8ToWideStr(text);
}

void SplitString(CString text, CString delimiter, std::vector<CString>& parts)
{
    parts.clear();
    text.Trim();
    if (text.IsEmpty())
        return;
    const std::wstring& whole = text.str();
    const std::wstring& delim = delimiter.str();
    // An empty delimiter must stop here: it would be found at every start position and the loop
    // below would never advance.
    if (delim.empty() || whole.find(delim) == std::wstring::npos) {
        parts.push_back(text);
        return;
    }
    // One pass with positions: cutting the rest off a copy for every piece
    // made a text of many pieces cost its length squared.
    for (size_t begin = 0; begin <= whole.size();) {
        size_t end = whole.find(delim, begin);
        if (end == std::wstring::npos)
            end = whole.size();
        CString part(whole.substr(begin, end - begin));
        part.Trim();
        if (!part.IsEmpty())
            parts.push_back(part);
        // After the last piece this passes the end and stops the loop. "a,b" gives starts 0, 2 and
        // 4, and 4 exceeds the length 3.
        begin = end + delim.size();
    }
}

namespace {
// Names in ascending order, as an NTFS listing returns them; narrow names in
// the ANSI code page both ways.
void ListFolderAnsi(const std::string& folder, bool wantFolders, std::vector<std::string>& names)
{
    std::vector<kvt::FolderEntry> entries;
    if (!kvt::ListFolder(kvt::AnsiToWideStr(folder).c_str(), entries))
        return;
    for (const kvt::FolderEntry& entry : entries) {
        if (entry.isDirectory == wantFolders)
            names.push_back(kvt::WideToAnsiStr(entry.name));
    }
}
}  // namespace

void ListFilesInFolder(std::string folder, std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    ListFolderAnsi(folder, false, names);
    for (const std::string& name : names)
        paths.push_back(folder + "/" + name);
}

void ListSubFolders(std::string folder, std::vector<std::string>& names)
{
    ListFolderAnsi(folder, true, names);
}

void CreateDirectoryTree(const wchar_t* path)
{
    if (!path)
        return;
    std::wstring folder = path;
    const size_t last = folder.rfind(L'/');
    if (last == std::wstring::npos)
        return;
    // "a/b/c.txt" becomes "a/b/". The kept slash lets the loop below reach the last folder too.
    folder.resize(last + 1);
    if (PathIsDirectoryW(folder.c_str()))
        return;
    // CreateDirectoryW makes one level at a time, so parents come first: "a", then "a/b". A slash
    // at position 0 has no name before it and is skipped.
    for (size_t pos = folder.find(L'/'); pos != std::wstring::npos; pos = folder.find(L'/', pos + 1)) {
        if (pos == 0)
            continue;
        CreateDirectoryW(folder.substr(0, pos).c_str(), nullptr);
    }
}

namespace {
float RoundMilli(float v)
{
    // Halves round away from zero, alike for both signs: 0.0625 gives 0.063 and -0.0625 gives
    // -0.063.
    const double scaled = static_cast<double>(v) * 1000.0;
    const double rounded = scaled > 0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5);
    return static_cast<float>(rounded / 1000.0);
}
}  // namespace

int PointSideXY(float px, float py, float ax, float ay, float bx, float by, double tolerance)
{
    px = RoundMilli(px);
    py = RoundMilli(py);
    ax = RoundMilli(ax);
    ay = RoundMilli(ay);
    bx = RoundMilli(bx);
    by = RoundMilli(by);
    // This cross product is twice the area of the triangle p, a, b, so the tolerance is an area
    // and not a distance. For a (0,0), b (1,0) and p (0,1) it is 1, the left side with y up.
    const float v = (ay - by) * (px - bx) - (ax - bx) * (py - by);
    if (std::fabs(v) <= tolerance)
        return 0;
    return v > tolerance ? 1 : -1;
}

bool IntersectLinesXY(const float p[8], float* out, double epsilon)
{
    out[0] = 0;
    out[1] = 0;
    const float p1x = p[0], p1y = p[1], p2x = p[2], p2y = p[3];
    const float p3x = p[4], p3y = p[5], p4x = p[6], p4y = p[7];
    const float dx1 = p2x - p1x, dy1 = p2y - p1y, dx2 = p4x - p3x, dy2 = p4y - p3y;
    const float d = dy1 * dx2, e = dx1 * dy2;
    // The determinant grows with both lengths, so epsilon is no angle. For (0,0)-(2,2) and
    // (0,2)-(2,0) it is 4 + 4 = 8, nx is 8 and ny is -8, which gives (1,1). The point may lie
    // beyond either segment.
    const float det = d - e;
    if (std::fabs(det) <= epsilon)
        return false;
    const float nx = dx1 * dx2 * (p3y - p1y) + d * p1x - e * p3x;
    const float ny = dy2 * dy1 * (p3x - p1x) + e * p1y - d * p3y;
    out[0] = static_cast<float>(static_cast<double>(nx) / det);
    out[1] = static_cast<float>(-static_cast<double>(ny) / det);
    return true;
}

namespace {
void Thicken(float r[4])
{
    // A horizontal or vertical line gets a side just above FLT_EPSILON and so counts as not empty.
    // A point, thin both ways, stays empty.
    if (std::fabs(r[2]) < 1e-4f && std::fabs(r[3]) > 1e-4f)
        r[2] = 1e-6f;
    else if (std::fabs(r[3]) < 1e-4f && std::fabs(r[2]) > 1e-4f)
        r[3] = 1e-6f;
}

bool IsEmptyRect(const float r[4])
{
    return r[2] <= FLT_EPSILON || r[3] <= FLT_EPSILON;
}
}  // namespace

bool UnionRectXYWH(float result[4], const float a[4], const float b[4])
{
    // Working on copies lets result be the same array as a or b.
    float ra[4] = {a[0], a[1], a[2], a[3]};
    float rb[4] = {b[0], b[1], b[2], b[3]};
    Thicken(ra);
    Thicken(rb);
    const bool emptyA = IsEmptyRect(ra), emptyB = IsEmptyRect(rb);
    // With nothing to add, result keeps its old value, and the return tells whether that value is
    // non-empty.
    if (emptyA && emptyB)
        return result[2] > FLT_EPSILON && result[3] > FLT_EPSILON;
    if (emptyA || emptyB) {
        const float* r = emptyA ? rb : ra;
        std::copy(r, r + 4, result);
        return true;
    }
    const float xs[4] = {ra[0], ra[0] + ra[2], rb[0], rb[0] + rb[2]};
    // Y is the top edge, so the height is subtracted. {0,10,5,5} and {3,12,4,2} span y from 5 to
    // 12 and give {0,12,7,7}.
    const float ys[4] = {ra[1], ra[1] - ra[3], rb[1], rb[1] - rb[3]};
    const float left = *std::min_element(xs, xs + 4), right = *std::max_element(xs, xs + 4);
    const float top = *std::max_element(ys, ys + 4), bottom = *std::min_element(ys, ys + 4);
    result[0] = left;
    result[1] = top;
    result[2] = right - left;
    result[3] = top - bottom;
    return result[2] > FLT_EPSILON && result[3] > FLT_EPSILON;
}

DWORD ParseIPv4(CString text)
{
    DWORD value = 0;
    int count = 0;
    const std::wstring& s = text.str();
    size_t start = 0;
    while (count < 4 && start <= s.size()) {
        size_t dot = s.find(L'.', start);
        if (dot == std::wstring::npos)
            dot = s.size();
        const std::wstring part = s.substr(start, dot - start);
        start = dot + 1;
        if (part.empty())
            continue;
        const long long n = kvt::ParseInt(part.c_str());
        if (n < 0 || n > 255)
            throw std::invalid_argument("Each part of the IP address must be between 0 and 255.");
        value |= static_cast<DWORD>(n) << (8 * (3 - count));
        ++count;
    }
    if (count < 4)
        throw std::invalid_argument("IP address format is incorrect.");
    return value;
}

bool IsSameSubnet(CString ip, CString other, CString mask)
{
    try {
        const DWORD m = ParseIPv4(mask);
        return (ParseIPv4(ip) & m) == (ParseIPv4(other) & m);
    } catch (const std::invalid_argument&) {
        return false;
    }
}

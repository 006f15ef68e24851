// Free functions shared by the whole program: text conversions, splitting,
// folders, three small geometric tests and dotted IPv4 addresses. None keeps
// state; all may be called from any thread.
#pragma once

#include <string>
#include <vector>

#include "String.h"
#include "WinTypes.h"

// The value formatted "%d".
CString IntToString(int value);
// The text in the ANSI code page in a new zero-filled array that the caller
// frees with delete[]; null for null. Ends the process with exit code 1 when
// memory runs out.
char* WideToAnsiAlloc(const wchar_t* text);
std::string WideToAnsi(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
// Empties parts, then fills it with the trimmed, non-empty pieces of text
// between occurrences of delimiter ("a = b = c" at "=" gives a, b, c).
void SplitString(CString text, CString delimiter, std::vector<CString>& parts);

// Folder paths here are narrow texts in the ANSI code page. Entries come in
// ascending name order; a folder that cannot be listed yields nothing.
// Appends folder + "/" + name of every entry that is not a folder.
void ListFilesInFolder(std::string folder, std::vector<std::string>& paths);
// Appends the name of every sub-folder ("." and ".." excluded).
void ListSubFolders(std::string folder, std::vector<std::string>& names);
// Makes every folder of the path up to its last "/" (a trailing file name is
// dropped); failures are ignored.
void CreateDirectoryTree(const wchar_t* path);

// Geometry on float coordinates; the point and rectangle types only need the
// members X, Y (and Width, Height), as Gdiplus::PointF and Gdiplus::RectF have.
int PointSideXY(float px, float py, float ax, float ay, float bx, float by, double tolerance);
bool IntersectLinesXY(const float p[8], float* out, double epsilon);
// rect = {X, Y, Width, Height}, y up (Y is the top edge).
bool UnionRectXYWH(float result[4], const float a[4], const float b[4]);

// 1, 0 or -1: the side of the line through a and b on which p lies, on
// coordinates rounded to 0.001; 0 within the tolerance.
template <class P>
int PointSide(const P& p, const P& a, const P& b, double tolerance)
{
    return PointSideXY(p.X, p.Y, a.X, a.Y, b.X, b.Y, tolerance);
}

// The intersection of the line p1-p2 with the line p3-p4 into out[0], out[1];
// false with (0, 0) when the lines are parallel within epsilon.
template <class P>
bool IntersectLines(const P& p1, const P& p2, const P& p3, const P& p4, float* out, double epsilon)
{
    const float p[8] = {p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y};
    return IntersectLinesXY(p, out, epsilon);
}

// The bounding rectangle of a and b; true when the result is not empty. Thin
// rectangles count with a thickness of 1e-6.
template <class R>
bool UnionRectF(R& result, const R& a, const R& b)
{
    float r[4] = {result.X, result.Y, result.Width, result.Height};
    const float fa[4] = {a.X, a.Y, a.Width, a.Height};
    const float fb[4] = {b.X, b.Y, b.Width, b.Height};
    const bool ok = UnionRectXYWH(r, fa, fb);
    result.X = r[0];
    result.Y = r[1];
    result.Width = r[2];
    result.Height = r[3];
    return ok;
}

// The dotted address as a 32-bit value, first part in the high byte. Throws
// std::invalid_argument on a part outside 0 to 255 or fewer than four parts.
DWORD ParseIPv4(CString text);
// (ip AND mask) == (other AND mask); false when any text does not parse.
bool IsSameSubnet(CString ip, CString other, CString mask);

// What the vector-file readers accept, and why the last read failed.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>

#include "GdiplusTypes.h"
#include "String.h"

// A file larger than this is refused before it is read.
constexpr long long VECTOR_MAX_FILE_BYTES = 256LL * 1024 * 1024;
// What the compressed drawing of a file may unpack to, and the path
// operators it may hold: a file of a few hundred kilobytes can unpack to
// hundreds of megabytes of operators, and converting each costs about as
// much as a shape of a DXF file.
constexpr size_t VECTOR_MAX_UNPACKED_BYTES = 64u * 1024 * 1024;
constexpr size_t VECTOR_MAX_OPERATORS = 2000000;
// Shapes and points one file may make; nesting of blocks, groups and uses.
constexpr size_t VECTOR_MAX_SHAPES = 2000000;
constexpr size_t VECTOR_MAX_POINTS = 20000000;
constexpr int VECTOR_MAX_DEPTH = 64;
// Coordinates (millimetres) beyond this, or not finite, make a file damaged.
constexpr double VECTOR_MAX_COORD = 1.0e7;
constexpr int VECTOR_MAX_COORD_KM = int(VECTOR_MAX_COORD / 1e6);  // as the user is told

// The one rule for that bound, wherever a drawing is read or written.
// True for a coordinate within it (one that is not finite fails the comparison).
inline bool WithinVectorBound(double v)
{
    return std::fabs(v) <= VECTOR_MAX_COORD;
}
// True when a shape's rectangle (top-based, as GetRectangle gives it) lies
// within the bound on every side. A shape beyond it (a polygon of radius
// 1e39 has an infinite box) makes a drawing no view shows and no mark takes.
inline bool WithinVectorBound(const Gdiplus::RectF& r)
{
    return WithinVectorBound(r.X) && WithinVectorBound(r.Y) && WithinVectorBound(double(r.X) + r.Width) &&
           WithinVectorBound(double(r.Y) - r.Height);
}

// The bound a refused file passed, so that a message can name it.
enum VECTOR_READ_BOUND {
    VECTOR_BOUND_NONE = 0,   // failed otherwise, or did not fail
    VECTOR_BOUND_UNPACKED,   // VECTOR_MAX_UNPACKED_BYTES
    VECTOR_BOUND_OPERATORS,  // VECTOR_MAX_OPERATORS
    VECTOR_BOUND_SHAPES,     // VECTOR_MAX_SHAPES
    VECTOR_BOUND_POINTS,     // VECTOR_MAX_POINTS
    VECTOR_BOUND_FILE,       // VECTOR_MAX_FILE_BYTES
};

// What the operator is told of a file refused for what it holds rather than
// for a bound on the work (nesting, references, what the reader would leave
// out): the language key of the message, whose first argument is the file's
// path, the numbers after it as many as the key's text formats.
struct tagVectorReadWhy {
    const wchar_t* key = nullptr;  // null: the reason alone, in the run log
    int numbers[2] = {0, 0};
};

// The reason the last read on this thread failed ("" after a good read), the
// bound it passed and what the operator is told of it.
CString GetVectorReadError();
VECTOR_READ_BOUND GetVectorReadBound();
tagVectorReadWhy GetVectorReadWhy();
void SetVectorReadError(const CString& reason, VECTOR_READ_BOUND bound = VECTOR_BOUND_NONE);
void SetVectorReadError(const CString& reason, const tagVectorReadWhy& why);
// False (the reason set) when the file is missing, unreadable or too large.
bool CheckVectorFileSize(const CString& path);

// Reads on this thread end early, failed, once *stop is true (null: never).
// A read that runs for a host can so be ended when the program closes.
// Reads on the application's thread end also while a stop signal waits for
// its loop (kvt::IsStopSignalPending). A reader looks at least every few
// milliseconds of its work.
void SetVectorReadStop(const std::atomic<bool>* stop);
// True once the read on this thread is to end.
bool VectorReadStopped();

// Value types of the GDI+ drawing layer: points, sizes, rectangles, colours.
#pragma once

#include <algorithm>
#include <cstdint>

namespace Gdiplus {

// Holds the small value types that the drawing classes pass around; they are copied freely and own
// nothing. Rectangles are stored as a corner and a size, so right and bottom edges are computed
// sums, and a negative size is kept as it is. Colours are packed in one 32-bit value, alpha in the
// top byte, then red, green and blue. Status is the result code that drawing calls return.
typedef float REAL;
typedef uint32_t ARGB;

enum Status { Ok = 0, GenericError = 1, InvalidParameter = 2, OutOfMemory = 3, NotImplemented = 6 };
enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };
enum SmoothingMode {
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4
};
// Prepend applies the new operation before the existing transform, append after it.
enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

struct PointF {
    REAL X = 0, Y = 0;
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
    bool Equals(const PointF& p) const { return X == p.X && Y == p.Y; }
    PointF operator+(const PointF& p) const { return PointF(X + p.X, Y + p.Y); }
    PointF operator-(const PointF& p) const { return PointF(X - p.X, Y - p.Y); }
};

struct SizeF {
    REAL Width = 0, Height = 0;
    SizeF() = default;
    SizeF(REAL w, REAL h) : Width(w), Height(h) {}
};

// A plain GDI+ rectangle: X, Y is the corner with the smallest coordinates in
// GDI+'s own sense. The drawing code stores top-based rectangles (Y = top edge,
// y up) in it; the type itself does not care.
struct RectF {
    REAL X = 0, Y = 0, Width = 0, Height = 0;
    RectF() = default;
    RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
    RectF(const PointF& p, const SizeF& s) : X(p.X), Y(p.Y), Width(s.Width), Height(s.Height) {}
    REAL GetLeft() const { return X; }
    REAL GetTop() const { return Y; }
    REAL GetRight() const { return X + Width; }
    REAL GetBottom() const { return Y + Height; }
    void GetLocation(PointF* p) const
    {
        p->X = X;
        p->Y = Y;
    }
    void GetBounds(RectF* r) const { *r = *this; }
    // Negative sizes count as empty too.
    bool IsEmptyArea() const { return Width <= 1.1920929e-7f || Height <= 1.1920929e-7f; }
    bool Equals(const RectF& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
    // Left and top edges are inside, right and bottom are not: with X = 0 and Width = 10, 0 is in
    // and 10 is out.
    bool Contains(REAL x, REAL y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
    bool Contains(const PointF& p) const { return Contains(p.X, p.Y); }
    bool Contains(const RectF& r) const
    {
        // Edges may coincide here, so a rectangle contains itself.
        return X <= r.X && r.GetRight() <= GetRight() && Y <= r.Y && r.GetBottom() <= GetBottom();
    }
    void Inflate(REAL dx, REAL dy)
    {
        // Moves the sides outwards: X = 10, Width = 20 with dx = 2 gives X = 8, Width = 24. A
        // negative dx shrinks and may turn the size negative.
        X -= dx;
        Y -= dy;
        Width += 2 * dx;
        Height += 2 * dy;
    }
    void Offset(REAL dx, REAL dy)
    {
        X += dx;
        Y += dy;
    }
    bool IntersectsWith(const RectF& r) const
    {
        // Strict comparisons: rectangles that only touch along an edge do not intersect.
        return GetLeft() < r.GetRight() && GetTop() < r.GetBottom() && GetRight() > r.GetLeft() &&
               GetBottom() > r.GetTop();
    }
    static bool Intersect(RectF& c, const RectF& a, const RectF& b)
    {
        const REAL r = std::min(a.GetRight(), b.GetRight()), bt = std::min(a.GetBottom(), b.GetBottom());
        const REAL l = std::max(a.GetLeft(), b.GetLeft()), t = std::max(a.GetTop(), b.GetTop());
        // For a from 0 to 10 and b from 20 to 30 the width is 10 - 20 = -10, so the result is
        // false, yet c is still written. The edges are computed first, so c may be a or b itself.
        c = RectF(l, t, r - l, bt - t);
        return !c.IsEmptyArea();
    }
    static bool Union(RectF& c, const RectF& a, const RectF& b)
    {
        const REAL r = std::max(a.GetRight(), b.GetRight()), bt = std::max(a.GetBottom(), b.GetBottom());
        const REAL l = std::min(a.GetLeft(), b.GetLeft()), t = std::min(a.GetTop(), b.GetTop());
        // An empty input still counts with its corner: a zero RectF joined with (5, 5, 10, 10)
        // gives (0, 0, 15, 15).
        c = RectF(l, t, r - l, bt - t);
        return !c.IsEmptyArea();
    }
};

class Color {
public:
    // Opaque black, not transparent.
    Color() : m_argb(0xFF000000u) {}
    Color(uint8_t r, uint8_t g, uint8_t b) : m_argb(MakeARGB(255, r, g, b)) {}
    Color(uint8_t a, uint8_t r, uint8_t g, uint8_t b) : m_argb(MakeARGB(a, r, g, b)) {}
    explicit Color(ARGB argb) : m_argb(argb) {}
    ARGB GetValue() const { return m_argb; }
    void SetValue(ARGB argb) { m_argb = argb; }
    uint8_t GetA() const { return uint8_t(m_argb >> 24); }
    uint8_t GetR() const { return uint8_t(m_argb >> 16); }
    uint8_t GetG() const { return uint8_t(m_argb >> 8); }
    uint8_t GetB() const { return uint8_t(m_argb); }
    // A Windows COLORREF is 0x00BBGGRR.
    void SetFromCOLORREF(uint32_t rgb) { m_argb = MakeARGB(255, uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)); }
    // Alpha is dropped: ARGB 0xFF112233 becomes 0x00332211, and SetFromCOLORREF brings it back as
    // opaque.
    uint32_t ToCOLORREF() const { return uint32_t(GetR()) | (uint32_t(GetG()) << 8) | (uint32_t(GetB()) << 16); }
    static ARGB MakeARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
    {
        return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
    }

private:
    ARGB m_argb;
};

}  // namespace Gdiplus

/*
 * Writes shape records into a growing memory buffer and reads them back from a block of bytes,
 * with the reader's methods mirroring the writer's field by field. A failed read keeps its first
 * reason and moves to the end of the data, so callers may read on and ask Ok() once at the end.
 * Lengths are checked against the bytes left before memory is set aside for them. The reader also
 * keeps a running budget of hatch lines and pixels.
 */
#include "ShapeArchive.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

using shapearchive::kMaxBytes;
using shapearchive::kMaxPathElems;
using shapearchive::kMaxText;

// Doubling keeps the copying low over many small writes: from 256 bytes, a need of 300 gives 512,
// while a need of 5000 gives just that.
void CShapeArchiveOut::Grow(size_t need)
{
    Reserve(std::max({need, m_cap * 2, size_t(256)}));
}

void CShapeArchiveOut::Reserve(size_t n)
{
    if (n <= m_cap)
        return;
    std::unique_ptr<char[]> room(new char[n]);
    if (m_len)
        std::memcpy(room.get(), m_data.get(), m_len);
    m_data = std::move(room);
    m_cap = n;
}

// Overwrites four bytes already written, for a value known only later; a place not wholly inside
// the written part is left alone.
void CShapeArchiveOut::PatchU32(size_t at, uint32_t v)
{
    if (at + 4 <= m_len)
        std::memcpy(m_data.get() + at, &v, 4);
}

void CShapeArchiveOut::Count(size_t n, uint32_t limit)
{
    if (n > limit)
        Fail("a list is longer than a document holds");
    U32(uint32_t(std::min<size_t>(n, UINT32_MAX)));
}

// The stored length counts UTF-16 units, not characters. A character above U+FFFF takes two:
// U+1F600 leaves 0xF600 after the subtraction and becomes D83D DE00. A value beyond Unicode's
// range is stored as U+FFFD.
void CShapeArchiveOut::Text(const CString& s)
{
    // UTF-16 on disk whatever wchar_t is here.
    const std::wstring& w = s.str();
    if (w.empty()) {
        U32(0);  // most shapes have no caption
        return;
    }
    std::u16string u;
    u.reserve(w.size());
    for (wchar_t c : w) {
        const uint32_t cp = uint32_t(c);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            u.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            u.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            u.push_back(char16_t(cp > 0x10FFFF ? 0xFFFD : cp));
        }
    }
    if (u.size() > kMaxText)
        Fail("a text is longer than a document holds");
    U32(uint32_t(u.size()));
    for (char16_t c : u)
        U16(uint16_t(c));
}

void CShapeArchiveOut::Bytes(const std::string& b)
{
    if (b.size() > kMaxBytes)
        Fail("a data block is larger than a document holds");
    U32(uint32_t(b.size()));
    Raw(b.data(), b.size());
}

// An identifier is stored as the structure lies in memory (little-endian, as
// every scalar here), so it is written and read in one piece: every shape
// stores several, and a field by field read stalls on forwarding.
static_assert(sizeof(GUID) == 16 && offsetof(GUID, Data2) == 4 && offsetof(GUID, Data3) == 6 &&
              offsetof(GUID, Data4) == 8);

void CShapeArchiveOut::Guid(const GUID& g)
{
    Raw(&g, sizeof g);
}

// Only the six affine terms are stored, in the order in which the reader hands them to QTransform.
void CShapeArchiveOut::Transform(const QTransform& t)
{
    const double v[6] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (double d : v)
        Number(d);
    Raw(v, sizeof v);
}

// One byte for the fill rule and four for the count, then 17 bytes an element: its type and two
// doubles. The reader's length check depends on that 17.
void CShapeArchiveOut::Path(const QPainterPath& p)
{
    U8(p.fillRule() == Qt::WindingFill ? 1 : 0);
    if (uint32_t(p.elementCount()) > kMaxPathElems)
        Fail("an outline has more points than a document holds");
    U32(uint32_t(p.elementCount()));
    for (int i = 0; i < p.elementCount(); ++i) {
        const auto e = p.elementAt(i);
        Number(e.x);
        Number(e.y);
        U8(uint8_t(e.type));
        F64(e.x);
        F64(e.y);
    }
}

// The first reason is kept, since later failures mostly follow from it. Moving to the end makes
// further reads come up short instead of taking bytes from the wrong place.
void CShapeArchiveIn::Fail(const char* reason)
{
    if (!m_bFailed) {
        m_bFailed = true;
        m_reason = reason;
    }
    m_p = m_end;
}

// Lifts a failure only when it is marked as a number fault; others stand. The read position is not
// moved back.
void CShapeArchiveIn::ClearNumberFault()
{
    if (!m_bNumberFault)
        return;
    m_bNumberFault = false;
    m_bFailed = false;
    m_reason.clear();
}

// Lines and pixels draw on one byte budget, so pictures already loaded can leave fewer lines than
// the line budget alone. Charge keeps the use within bounds, so the subtractions cannot wrap.
uint64_t CShapeArchiveIn::LinesLeft() const
{
    const uint64_t bytesLeft = kBudgetBytes - (m_nLines * kBytesPerLine + m_nPixels * kBytesPerPixel);
    return std::min(kBudgetLines - m_nLines, bytesLeft / kBytesPerLine);
}

bool CShapeArchiveIn::Charge(uint64_t lines, uint64_t pixels)
{
    const uint64_t usedBytes = m_nLines * kBytesPerLine + m_nPixels * kBytesPerPixel;
    // Both amounts are held to their own budgets before they are multiplied, and compared with
    // what is left rather than added to what is used, so a huge count cannot overflow its way
    // through. A refused charge adds nothing.
    if (lines > kBudgetLines - m_nLines || pixels > kBudgetPixels - m_nPixels ||
        lines * kBytesPerLine + pixels * kBytesPerPixel > kBudgetBytes - usedBytes) {
        Fail(lines ? "the hatch lines of the document exceed what a load may build"
                   : "the pictures of the document exceed what a load may hold");
        m_bOverBudget = true;
        return false;
    }
    m_nLines += lines;
    m_nPixels += pixels;
    return true;
}

void CShapeArchiveIn::BlockShort()
{
    // Must come before Fail, which sets m_bFailed: only a read that was still good counts as a
    // file cut short, not one that follows an earlier failure.
    m_bEndedShort = m_bEndedShort || !m_bFailed;
    Fail("the file ends inside a record");
}

// Zeroes the output, so a caller that does not look at the result gets zeros rather than
// uninitialised memory.
bool CShapeArchiveIn::TakeShort(void* out, size_t n)
{
    BlockShort();
    std::memset(out, 0, n);
    return false;
}

CString CShapeArchiveIn::Text(uint32_t length)
{
    const uint32_t n = Count(length, kMaxText);
    if (n == 0)
        return CString();  // most shapes have no caption
    if (size_t(n) * 2 > Remaining()) {
        Fail("the file ends inside a text");
        return CString();
    }
    std::wstring w;
    w.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t c = U16();
        // A high surrogate takes the next unit with it, hence the extra step of i; as the very
        // last unit it has no partner and is kept as it is.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            const uint16_t lo = U16();
            ++i;
            w.push_back(wchar_t(0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(lo) - 0xDC00)));
        } else {
            w.push_back(wchar_t(c));
        }
    }
    return CString(std::move(w));
}

std::string CShapeArchiveIn::Bytes()
{
    const uint32_t n = Count(kMaxBytes);
    if (n > Remaining()) {
        Fail("the file ends inside a data block");
        return {};
    }
    std::string b(m_p, n);
    m_p += n;
    return b;
}

// A failed read yields the identity, not a half-read placement.
QTransform CShapeArchiveIn::Transform()
{
    double m[6];
    Take(m, sizeof m);
    for (double v : m)
        if (!std::isfinite(v))
            FailNumber("a placement in the file is not a number");
    return Ok() ? QTransform(m[0], m[1], m[2], m[3], m[4], m[5]) : QTransform();
}

QPainterPath CShapeArchiveIn::Path()
{
    QPainterPath p;
    p.setFillRule(U8() ? Qt::WindingFill : Qt::OddEvenFill);
    const uint32_t n = Count(kMaxPathElems);
    // Checked before the loop, so a false count is refused at once: 10 elements need 170 bytes.
    if (size_t(n) * 17 > Remaining()) {
        Fail("the file ends inside an outline");
        return {};
    }
    for (uint32_t i = 0; i < n && Ok(); ++i) {
        const uint8_t type = U8();
        const double x = F64(), y = F64();
        if (!std::isfinite(x) || !std::isfinite(y)) {
            FailNumber("a point in the file is not a number");
            break;
        }
        switch (type) {
            case QPainterPath::MoveToElement:
                p.moveTo(x, y);
                break;
            case QPainterPath::LineToElement:
                p.lineTo(x, y);
                break;
            case QPainterPath::CurveToElement: {
                // A curve spans three elements: this one is the first control point, and two data
                // elements hold the second and the end point. All three must lie within the count.
                if (i + 2 >= n || U8() != QPainterPath::CurveToDataElement) {
                    Fail("a curve in the file is broken");
                    break;
                }
                const double x2 = F64(), y2 = F64();
                if (U8() != QPainterPath::CurveToDataElement) {
                    Fail("a curve in the file is broken");
                    break;
                }
                const double x3 = F64(), y3 = F64();
                if (!std::isfinite(x2) || !std::isfinite(y2) || !std::isfinite(x3) || !std::isfinite(y3)) {
                    FailNumber("a point in the file is not a number");
                    break;
                }
                p.cubicTo(x, y, x2, y2, x3, y3);
                // The loop's own step passes the first element, this the two data elements.
                i += 2;
                break;
            }
            default:
                Fail("an outline element in the file is unknown");
                break;
        }
    }
    return Ok() ? p : QPainterPath();
}

void CShapeArchiveOut::Points(const std::vector<tagPOINTF>& pts)
{
    U32(uint32_t(pts.size()));
    for (const tagPOINTF& p : pts) {
        Number(p.x);
        Number(p.y);
        F32(p.x);
        F32(p.y);
    }
}

bool CShapeArchiveIn::Points(std::vector<tagPOINTF>& pts)
{
    // A point takes 8 bytes, so the bytes left limit the count before the list is sized: with 80
    // left, no more than 10 are accepted.
    const uint32_t n = Count(uint32_t(Remaining() / 8));
    pts.resize(n);
    for (tagPOINTF& p : pts) {
        p.x = F32();
        p.y = F32();
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            FailNumber("a point in the file is not a number");
    }
    return Ok();
}

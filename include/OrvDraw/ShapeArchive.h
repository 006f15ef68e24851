// Little-endian binary streams of the document file. The reader never reads
// past its end: a short or damaged stream sets the failure flag and yields
// zeros, so a caller checks Ok() once after a record.
#pragma once

#include <QPainterPath>
#include <QTransform>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ShapePoint.h"
#include "String.h"
#include "WinTypes.h"

// What one record may hold: the reader refuses more, so the writer does too.
namespace shapearchive {
constexpr uint32_t kMaxText = 1u << 20;        // characters of one text
constexpr uint32_t kMaxBytes = 256u << 20;     // bytes of one block (images)
constexpr uint32_t kMaxPathElems = 10u << 20;  // elements of one outline
}  // namespace shapearchive

class CShapeArchiveOut {
public:
    void U8(uint8_t v) { Raw(&v, 1); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void I32(int32_t v) { Raw(&v, 4); }
    void U64(uint64_t v) { Raw(&v, 8); }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    void Text(const CString& s);
    void Bytes(const std::string& b);
    void Guid(const GUID& g);
    void Transform(const QTransform& t);
    void Path(const QPainterPath& p);
    void Points(const std::vector<tagPOINTF>& pts);
    // A count the reader refuses above limit: a larger one fails the
    // archive (the count is written all the same).
    void Count(size_t n, uint32_t limit);
    // Something was written that no reader takes: a save of it must fail,
    // or the file could never be opened again. Kept by Clear.
    void Fail(const char* reason)
    {
        if (!m_fault)
            m_fault = reason;
    }
    // A value that is no number, which no reader takes: a save of it must
    // fail, or opening the file would leave its shape out.
    void Number(double v)
    {
        if (!std::isfinite(v))
            FailLeftOut("a shape holds a value that is not a number");
    }
    // A value a reader refuses when it is no number, written.
    void NumberF32(float v)
    {
        Number(v);
        F32(v);
    }
    void NumberF64(double v)
    {
        Number(v);
        F64(v);
    }
    // Something was written that a load leaves out: the save fails as well.
    void FailLeftOut(const char* reason)
    {
        m_bLeftOut = m_bLeftOut || !m_fault;
        Fail(reason);
    }
    bool Ok() const { return m_fault == nullptr; }
    // The first failure was FailLeftOut's.
    bool WouldLeaveOut() const { return m_bLeftOut; }
    const char* Fault() const { return m_fault ? m_fault : ""; }
    // Bytes as they stand, without a count.
    void Append(const void* p, size_t n) { Raw(p, n); }
    // Room for n bytes written next, filled with Put: the fixed parts of a
    // record go in one piece rather than a check per value. The room is
    // valid until the next write.
    char* Room(size_t n)
    {
        if (m_cap - m_len < n)
            Grow(m_len + n);
        char* p = m_data.get() + m_len;
        m_len += n;
        return p;
    }
    template <class T>
    static char* Put(char* p, const T& v)
    {
        std::memcpy(p, &v, sizeof v);
        return p + sizeof v;
    }
    // Overwrites four bytes written before, at offset at (a record's length).
    void PatchU32(size_t at, uint32_t v);
    // Room for n bytes in all, so a large document is not copied as it grows.
    void Reserve(size_t n);
    // Empties the archive, keeping its room (a writer that sends it out in pieces).
    void Clear() { m_len = 0; }
    size_t Size() const { return m_len; }
    const char* Data() const { return m_data.get(); }
    // Picture pixels written so far, kept by Clear: a save must not write
    // more than a load may hold.
    void NotePixels(uint64_t n) { m_nPixels += n; }
    uint64_t Pixels() const { return m_nPixels; }
    // A copy of the bytes written so far.
    std::string Buffer() const { return m_len ? std::string(m_data.get(), m_len) : std::string(); }

private:
    // Scalars go straight into room made ahead: a document is mostly scalars,
    // and a string append per value costs more than the value.
    void Raw(const void* p, size_t n)
    {
        if (n == 0)
            return;  // nothing to copy, and maybe no room yet
        if (m_cap - m_len < n)
            Grow(m_len + n);
        std::memcpy(m_data.get() + m_len, p, n);
        m_len += n;
    }
    void Grow(size_t need);
    // Room left unset: filling it first would cost a pass over a large document.
    std::unique_ptr<char[]> m_data;
    size_t m_cap = 0;
    size_t m_len = 0;
    uint64_t m_nPixels = 0;
    const char* m_fault = nullptr;
    bool m_bLeftOut = false;
};

class CShapeArchiveIn {
public:
    CShapeArchiveIn(const char* data, size_t size) : m_p(data), m_end(data + size) {}
    // Reads on from other bytes (the next piece of a file read in pieces),
    // keeping the version, the failure and the load budget.
    void SetWindow(const char* data, size_t size)
    {
        m_p = data;
        m_end = data + size;
    }
    // The scalars are read inline: a document is mostly scalars.
    uint8_t U8() { return Scalar<uint8_t>(); }
    uint16_t U16() { return Scalar<uint16_t>(); }
    uint32_t U32() { return Scalar<uint32_t>(); }
    int32_t I32() { return Scalar<int32_t>(); }
    uint64_t U64() { return Scalar<uint64_t>(); }
    float F32() { return Scalar<float>(); }
    double F64() { return Scalar<double>(); }
    CString Text() { return Text(U32()); }
    // A text whose length was read already.
    CString Text(uint32_t length);
    std::string Bytes();
    // The next n bytes in place, or null (and the archive failed) when fewer
    // are left; read with Get: the fixed parts of a record are taken in one
    // piece rather than a check per value.
    const char* Block(size_t n)
    {
        if (m_bFailed || size_t(m_end - m_p) < n) {
            BlockShort();
            return nullptr;
        }
        const char* p = m_p;
        m_p += n;
        return p;
    }
    template <class T>
    static T Get(const char*& p)
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    // In one piece, inline: every shape reads several, and a copy through
    // the stack stalls on forwarding.
    GUID Guid()
    {
        GUID g;
        Take(&g, sizeof g);
        return g;
    }
    QTransform Transform();
    QPainterPath Path();
    // A point list; false (and the archive failed) on a bad count or a point that is not a number.
    bool Points(std::vector<tagPOINTF>& pts);
    // A count read from the file, refused when above the limit.
    uint32_t Count(uint32_t limit) { return Count(U32(), limit); }
    // The same for a count read already.
    uint32_t Count(uint32_t n, uint32_t limit)
    {
        if (n > limit) {
            Fail("a count in the file is out of range");
            return 0;
        }
        return n;
    }
    bool Ok() const { return !m_bFailed; }
    void Fail(const char* reason);
    // A value that is no number: the record fails as any damage does, yet
    // its bytes are whole, so a load may leave its shape out and read on.
    void FailNumber(const char* reason)
    {
        m_bNumberFault = m_bNumberFault || !m_bFailed;
        Fail(reason);
    }
    // The first failure was FailNumber's.
    bool IsNumberFault() const { return m_bNumberFault; }
    // Forgets that failure, so the next record (the next window) is read;
    // what the load has built so far stays charged.
    void ClearNumberFault();
    const std::string& Reason() const { return m_reason; }
    // The first failure was a read past the end of the bytes given.
    bool EndedShort() const { return m_bEndedShort; }
    size_t Remaining() const { return size_t(m_end - m_p); }
    // Depth of nested records, bounded by the readers of containers.
    int m_nDepth = 0;
    // Format version of the file the stream comes from; 0: the newest.
    uint32_t m_nVersion = 0;

    // What one load may build beyond the bytes it reads, for all its records
    // together: hatch lines, picture pixels and the memory of both. A small
    // file could otherwise ask for gigabytes; a record that would go beyond
    // fails the archive, so nothing is half-loaded.
    static constexpr uint64_t kBudgetLines = 2000000;
    static constexpr uint64_t kBudgetPixels = 150000000;
    static constexpr uint64_t kBudgetBytes = 1ull << 30;
    static constexpr uint64_t kBytesPerLine = 96;  // a two-point polygon with its list
    static constexpr uint64_t kBytesPerPixel = 4;
    // Hatch lines this load may still build.
    uint64_t LinesLeft() const;
    // Takes lines and pixels from the budget; false, and the archive failed
    // with the reason, when they do not fit.
    bool Charge(uint64_t lines, uint64_t pixels);
    bool IsOverBudget() const { return m_bOverBudget; }

private:
    bool Take(void* out, size_t n)
    {
        if (m_bFailed || size_t(m_end - m_p) < n)
            return TakeShort(out, n);
        std::memcpy(out, m_p, n);
        m_p += n;
        return true;
    }
    // Past the end (or after a failure): zeros, and the archive failed.
    bool TakeShort(void* out, size_t n);
    void BlockShort();
    template <class T>
    T Scalar()
    {
        T v;
        Take(&v, sizeof(T));
        return v;
    }
    const char* m_p;
    const char* m_end;
    bool m_bFailed = false;
    bool m_bOverBudget = false;
    bool m_bEndedShort = false;
    bool m_bNumberFault = false;
    uint64_t m_nLines = 0;
    uint64_t m_nPixels = 0;
    std::string m_reason;
};

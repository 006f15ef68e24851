#include "FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>

#include "BezierCurve.h"
#include "Circle.h"
#include "CombineShape.h"
#include "Crc32.h"
#include "DrawingReadAhead.h"
#include "ElementShape.h"
#include "EllipseArc.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "Logger.h"
#include "PenParRange.h"
#include "Picture.h"
#include "Points.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "ResetVarTxt.h"
#include "SaveTempFile.h"
#include "ShapeArchive.h"
#include "VectorLimits.h"

namespace {
const char kMagic[8] = {'K', 'V', 'T', 'Q', 'D', 'X', 0, 1};
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 4;
constexpr uint64_t kMaxFileSize = 2ull << 30;
constexpr uint32_t kMaxPens = 256;

thread_local CString t_lastError;

void SetError(const CString& s)
{
    t_lastError = s;
}

// Why a shape must not be in a drawing file: it reaches beyond the bound.
const char kBeyondBound[] = "a shape reaches more than 10 km from the origin or has no finite box";

// The shapes a load left out, for its one line in the run log.
class CLeftOutShapes {
public:
    // Shape n of the file (its record after the parameters), of kind, captioned.
    void Add(uint32_t n, int kind, const CString& caption, const CString& why)
    {
        ++m_nCount;
        if (m_nCount > kListed)
            return;
        const std::unique_ptr<CBaseShape> named(CFileUtil::CreateShape(kind));
        CString one;
        one.Format(L"%sshape %u %s%s%s%s: %s", m_nCount > 1 ? L"; " : L"", n,
                   named ? named->GetTypeName().GetString() : L"?", caption.IsEmpty() ? L"" : L" \"",
                   caption.GetString(), caption.IsEmpty() ? L"" : L"\"", why.GetString());
        m_strList += one;
    }
    int Count() const { return m_nCount; }
    void Log(const CString& path) const
    {
        if (!m_nCount)
            return;
        CString more;
        if (m_nCount > kListed)
            more.Format(L"; %d more", m_nCount - kListed);
        CLogger::Instance()->Log(1, L"open %s: %d shapes left out, no view shows and no mark takes them (%s%s)",
                                 path.GetString(), m_nCount, m_strList.GetString(), more.GetString());
    }

private:
    static constexpr int kListed = 8;
    int m_nCount = 0;
    CString m_strList;
};
}  // namespace

uint32_t QdxCrc32(const char* data, size_t size)
{
    return Crc32Update(0, data, size);
}

bool CDocParamShape::Save(CShapeArchiveOut& ar) const
{
    const auto& pens = m_param.GetPenList();
    ar.Count(pens.size(), kMaxPens);
    for (const tagPenPar& p : pens) {
        ar.I32(p.nEnable);
        ar.Text(p.strName);
        ar.F32(p.fSpeed);
        ar.F32(p.fPower);
        ar.F32(p.fFreq);
        ar.I32(p.nPulseWidth);
        ar.U32(p.nColor);
        ar.I32(p.nLoop);
    }
    return true;
}

bool CDocParamShape::Read(CShapeArchiveIn& ar)
{
    const uint32_t n = ar.Count(kMaxPens);
    std::vector<tagPenPar> pens(n);
    for (tagPenPar& p : pens) {
        p.nEnable = ar.I32();
        p.strName = ar.Text();
        p.wstrName = p.strName.GetString();
        p.fSpeed = ar.F32();
        p.fPower = ar.F32();
        p.fFreq = ar.F32();
        p.nPulseWidth = ar.I32();
        p.nColor = ar.U32();
        p.nLoop = ar.I32();
    }
    if (!ar.Ok())
        return false;
    // Pens go to the card as they are: a value the pen dialog would refuse
    // (an edited or damaged file) is corrected here, and a pen that holds
    // stays as read, so the file is saved back unchanged.
    constexpr int kListed = 8;
    int listed = 0, more = 0;
    m_strCorrected.Empty();
    for (size_t i = 0; i < pens.size(); ++i) {
        const unsigned corrected = PenParRange::Correct(pens[i]);
        if (!corrected)
            continue;
        if (listed == kListed) {
            ++more;
            continue;
        }
        CString one;
        one.Format(L"%spen %d: %s", listed ? L"; " : L"", int(i), PenParRange::CorrectedNames(corrected).c_str());
        m_strCorrected += one;
        ++listed;
    }
    if (more) {
        CString rest;
        rest.Format(L"; %d more pens", more);
        m_strCorrected += rest;
    }
    m_param.GetPenList() = pens;
    return true;
}

CBaseShape* CFileUtil::CreateShape(int kind)
{
    switch (kind) {
        case CAD_SHAPE_POLYLINE:
            return new CPolyLine();
        case CAD_SHAPE_RECTANGLE:
            return new CRectangle();
        case CAD_SHAPE_CIRCLE:
            return new CCircle();
        case CAD_SHAPE_ELLIPSE:
            return new CEllipseArc();
        case CAD_SHAPE_CURVE:
            return new CBezierCurve();
        case CAD_SHAPE_POLYGON:
            return new CPolygon();
        case CAD_SHAPE_POINTS:
            return new CPoints();
        case CAD_SHAPE_GROUP:
            return new CGroupShape();
        case CAD_SHAPE_COMBINE:
            return new CCombineShape();
        case CAD_SHAPE_TEXT:
            return new CFonts();
        case CAD_SHAPE_PICTURE:
            return new CPicture();
        case CAD_SHAPE_FILLED:
            return new CFilledShape();
        case CAD_SHAPE_DOCPARAM:
            return new CDocParamShape();
        default:
            // Elements come with version 4.
            return CElementShape::IsElementKind(kind) ? new CElementShape(kind) : nullptr;
    }
}

void CFileUtil::WriteShape(CShapeArchiveOut& ar, const CBaseShape& shape)
{
    ar.U16(uint16_t(shape.GetShapeKind()));
    const size_t lenAt = ar.Size();
    ar.U32(0);
    shape.Save(ar);
    if (ar.Size() - lenAt - 4 > UINT32_MAX)
        ar.Fail("a shape is larger than a document holds");
    ar.PatchU32(lenAt, uint32_t(ar.Size() - lenAt - 4));
}

CBaseShape* CFileUtil::ReadShape(CShapeArchiveIn& ar)
{
    const char* head = ar.Block(6);
    if (!head)
        return nullptr;
    const uint16_t kind = CShapeArchiveIn::Get<uint16_t>(head);
    const uint32_t len = CShapeArchiveIn::Get<uint32_t>(head);
    if (len > ar.Remaining()) {
        ar.Fail("a record is longer than the file");
        return nullptr;
    }
    std::unique_ptr<CBaseShape> s;
    if (kind == CAD_SHAPE_DOCPARAM) {
        s.reset(CreateShape(kind));  // reads no identifier
    } else {
        const CBaseShape::CIdFromFile idFromFile;
        s.reset(CreateShape(kind));
    }
    if (!s) {
        ar.Fail("a record of an unknown kind");
        return nullptr;
    }
    const size_t before = ar.Remaining();
    if (!s->Read(ar) || !ar.Ok()) {
        ar.Fail("a record is damaged");
        return nullptr;
    }
    if (before - ar.Remaining() != len) {
        ar.Fail("a record's length does not match its contents");
        return nullptr;
    }
    return s.release();
}

namespace {

// A document file read in pieces into one reused buffer, so that what is read
// is summed and parsed while still in the cache and a large file never needs
// a buffer of its size. A record that crosses pieces is made whole first.
class CPieceReader {
public:
    static constexpr size_t kPiece = 512 << 10;
    CPieceReader(int fd, uint64_t size) : m_fd(fd), m_left(size) {}
    size_t Buffered() const { return m_end - m_pos; }
    const char* Data() const { return m_buf.get() + m_pos; }
    void Skip(size_t n) { m_pos += n; }
    // From here on every byte read is summed, beginning with those buffered.
    void StartSum()
    {
        m_crc = Crc32Update(0, Data(), Buffered());
        m_summing = true;
    }
    uint32_t Crc() const { return m_crc; }
    // At least n bytes buffered, or all the file has left; false when a read fails.
    bool Ensure(size_t n) { return Buffered() >= n || Fill(n); }
    // Reads and sums what the file has left.
    bool Drain()
    {
        while (m_left > 0) {
            m_pos = m_end = 0;
            if (!Ensure(size_t(std::min<uint64_t>(m_left, kPiece))))
                return false;
        }
        return true;
    }

private:
    bool Fill(size_t n)
    {
        if (m_pos > 0) {
            std::memmove(m_buf.get(), Data(), Buffered());
            m_end -= m_pos;
            m_pos = 0;
        }
        if (n > m_cap || !m_buf) {
            const size_t cap = std::max(n, kPiece);
            std::unique_ptr<char[]> room(new char[cap]);
            if (m_end)
                std::memcpy(room.get(), m_buf.get(), m_end);
            m_buf = std::move(room);
            m_cap = cap;
        }
        while (m_end < n && m_left > 0)
            if (!ReadMore())
                return false;
        return true;
    }
    bool ReadMore()
    {
        if (m_left == 0)
            return true;
        const size_t room = size_t(std::min<uint64_t>(m_cap - m_end, m_left));
        ssize_t got;
        do
            got = ::read(m_fd, m_buf.get() + m_end, room);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return false;  // an error, or the file was cut meanwhile
        if (m_summing)
            m_crc = Crc32Update(m_crc, m_buf.get() + m_end, size_t(got));
        m_end += size_t(got);
        m_left -= uint64_t(got);
        return true;
    }

    int m_fd;
    uint64_t m_left;  // bytes of the file not read yet
    std::unique_ptr<char[]> m_buf;
    size_t m_cap = 0, m_pos = 0, m_end = 0;
    uint32_t m_crc = 0;
    bool m_summing = false;
};

struct CFdCloser {
    int fd;
    ~CFdCloser() { ::close(fd); }
};

}  // namespace

namespace {

// A load's shapes before the caller takes them.
struct tagLoaded {
    std::vector<std::unique_ptr<CBaseShape>> shapes;  // the document parameters first
    // Texts and containers, noted as they are read: only they can carry serials on.
    std::vector<CBaseShape*> varHolders;
};

// The records of the file at path, each shape told doc and view as it is
// read; false with the reason set.
bool ReadRecords(const CString& path, tagLoaded& out, CBaseDoc* doc, CBaseView* view, int* pLeftOut)
{
    const QByteArray name = QFile::encodeName(QString::fromWCharArray(path.GetString()));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) {
        SetError(L"the file cannot be opened");
        return false;
    }
    const CFdCloser closer{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(L"the file cannot be opened");
        return false;
    }
    if (uint64_t(st.st_size) > kMaxFileSize) {
        SetError(L"the file is too large");
        return false;
    }
    CPieceReader in(fd, uint64_t(st.st_size));
    if (!in.Ensure(kHeaderSize)) {
        SetError(L"the file cannot be read");
        return false;
    }
    if (in.Buffered() < kHeaderSize || std::memcmp(in.Data(), kMagic, 8) != 0) {
        SetError(L"not a document file of this program");
        return false;
    }
    CShapeArchiveIn head(in.Data() + 8, kHeaderSize - 8);
    const uint32_t version = head.U32();
    const uint32_t count = head.U32();
    const uint64_t payload = head.U64();
    const uint32_t crc = head.U32();
    if (version == 0 || version > QDX_VERSION) {
        SetError(L"the document was written by a newer version");
        return false;
    }
    if (payload != uint64_t(st.st_size) - kHeaderSize) {
        SetError(L"the file is truncated or has extra data");
        return false;
    }
    in.Skip(kHeaderSize);
    in.StartSum();
    // Records are read as their pieces come, but a fault found on the way is
    // told only once the whole file is summed: a damaged file is called
    // damaged, whatever its records say, and no shape is kept before.
    CString fault;
    std::vector<std::unique_ptr<CBaseShape>>& loaded = out.shapes;
    std::vector<CBaseShape*>& varHolders = out.varHolders;
    CLeftOutShapes leftOut;
    uint64_t left = payload;  // bytes of records not read yet
    if (count == 0 || count > QDX_MAX_RECORDS || count > payload / 6) {
        fault = L"the record count is out of range";
    } else {
        loaded.reserve(count);
        CShapeArchiveIn ar(nullptr, 0);
        ar.m_nVersion = version;
        for (uint32_t i = 0; i < count && fault.IsEmpty(); ++i) {
            // A read for a host ends early when the program closes.
            if (VectorReadStopped()) {
                SetError(L"the read was stopped");
                return false;
            }
            // The reader sees its record whole and nothing after it.
            if (!in.Ensure(size_t(std::min<uint64_t>(left, 6)))) {
                SetError(L"the file cannot be read");
                return false;
            }
            size_t window = size_t(std::min<uint64_t>(in.Buffered(), left));
            bool whole = false;  // the window is the record, as its header says
            uint16_t headKind = 0;
            if (window >= 6) {
                uint32_t len;
                std::memcpy(&headKind, in.Data(), 2);
                std::memcpy(&len, in.Data() + 2, 4);
                if (6 + uint64_t(len) <= left) {
                    whole = true;
                    window = 6 + size_t(len);
                    if (!in.Ensure(window)) {
                        SetError(L"the file cannot be read");
                        return false;
                    }
                }  // else longer than the file, which the reader says
            }
            ar.SetWindow(in.Data(), window);
            std::unique_ptr<CBaseShape> s(CFileUtil::ReadShape(ar));
            // A shape's record whole around a value that is no number is
            // passed over, the next record read.
            if (!s && pLeftOut && i > 0 && whole && ar.IsNumberFault()) {
                leftOut.Add(i, headKind, CString(), CString(ar.Reason().c_str()));
                ar.ClearNumberFault();
                in.Skip(window);
                left -= window;
                continue;
            }
            if (!s) {
                // A record read past its own length, not past the file's end.
                const bool overran = ar.EndedShort() && window < left;
                fault =
                    CString(ar.IsOverBudget() ? L"the document is too large to load: " : L"the file is damaged: ") +
                    CString(overran ? L"a record's length does not match its contents" : CString(ar.Reason().c_str()));
                break;
            }
            in.Skip(window);
            left -= window;
            if ((i == 0) != (s->GetShapeKind() == CAD_SHAPE_DOCPARAM)) {
                fault = L"the document parameters are missing or misplaced";
                break;
            }
            if (pLeftOut && i > 0 && !WithinVectorBound(s->GetRectangle())) {
                leftOut.Add(i, s->GetShapeKind(), s->GetCaption(), CString(kBeyondBound));
                continue;
            }
            const int kind = s->GetShapeKind();
            s->SetDocView(doc, view);
            if (CResetVarTxt::MayHoldVarText(kind))
                varHolders.push_back(s.get());
            loaded.push_back(std::move(s));
        }
        if (fault.IsEmpty() && left != 0)
            fault = L"the file has data after its last record";
    }
    if (!in.Drain()) {
        SetError(L"the file cannot be read");
        return false;
    }
    if (in.Crc() != crc) {
        SetError(L"the file is damaged (checksum)");
        return false;
    }
    if (!fault.IsEmpty()) {
        SetError(fault);
        return false;
    }
    // One line per file for what its pens held out of range.
    if (const auto* par = dynamic_cast<const CDocParamShape*>(loaded.front().get());
        par && !par->m_strCorrected.IsEmpty())
        CLogger::Instance()->Log(1, L"open %s: pen values out of range corrected (%s)", path.GetString(),
                                 par->m_strCorrected.GetString());
    leftOut.Log(path);
    if (pLeftOut)
        *pLeftOut = leftOut.Count();
    return true;
}

}  // namespace

bool CFileUtil::LoadQdx(const CString& path, std::vector<CBaseShape*>& vec, CBaseDoc* doc, CBaseView* view,
                        int* pLeftOut)
{
    tagLoaded loaded;
    // A drawing read ahead on another thread (a host's) comes without its
    // document and view: they are told here, in one pass.
    if (const int taken = CDrawingReadAhead::Take(path, loaded.shapes, loaded.varHolders, pLeftOut); taken == 0) {
        return false;
    } else if (taken > 0) {
        for (const auto& s : loaded.shapes)
            s->SetDocView(doc, view);
    } else if (!ReadRecords(path, loaded, doc, view, pLeftOut)) {
        return false;
    }
    // Serials continue from the last stored run, not from the last save: on
    // the thread that opens the drawing, where marks store them.
    CResetVarTxt::Instance()->RestoreVarCurValue(loaded.varHolders, path);
    vec.reserve(vec.size() + loaded.shapes.size());
    for (auto& s : loaded.shapes)
        vec.push_back(s.release());
    SetError(CString());
    return true;
}

bool CFileUtil::ReadQdxShapes(const CString& path, std::vector<std::unique_ptr<CBaseShape>>& shapes,
                              std::vector<CBaseShape*>& varHolders, int& leftOut)
{
    tagLoaded loaded;
    if (!ReadRecords(path, loaded, nullptr, nullptr, &leftOut))
        return false;
    shapes = std::move(loaded.shapes);
    varHolders = std::move(loaded.varHolders);
    return true;
}

bool CFileUtil::SaveQdx(const CString& path, const CDocParam& par, const std::vector<CBaseShape*>& vec)
{
    // Written aside and renamed over the old file only when every byte is on
    // disk: each write is checked (a buffered writer may drop a short write,
    // such as at a full disk or a file size limit) and the file synced.
    const std::string target = QString::fromWCharArray(path.GetString()).toStdString();
    std::string tmp;
    const int fd = CreateSaveTempFile(target, tmp);
    if (fd < 0) {
        SetError(L"the file cannot be created");
        return false;
    }
    auto writeAt = [fd](const char* data, size_t size, off_t at) {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd, data + done, size - done, at + off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    };
    // The records go out in pieces that stay in the cache while they are
    // summed and written; the header, which holds their count and checksum,
    // goes in front last.
    constexpr size_t kPiece = 512 << 10;
    CShapeArchiveOut ar;
    ar.Reserve(kPiece + (kPiece >> 2));
    uint64_t payload = 0;
    uint32_t crc = 0, count = 0;
    bool ok = true;
    auto flush = [&] {
        crc = Crc32Update(crc, ar.Data(), ar.Size());
        ok = ok && writeAt(ar.Data(), ar.Size(), off_t(kHeaderSize + payload));
        payload += ar.Size();
        ar.Clear();
    };
    CDocParamShape dp;
    dp.m_param = par;
    WriteShape(ar, dp);
    ++count;
    // Pictures are charged as a load charges them: a file it would refuse
    // is not written over the old one.
    const auto fitsLoad = [&ar] {
        return ar.Pixels() <= CShapeArchiveIn::kBudgetPixels &&
               ar.Pixels() * CShapeArchiveIn::kBytesPerPixel <= CShapeArchiveIn::kBudgetBytes;
    };
    for (const CBaseShape* s : vec) {
        if (!ok || !fitsLoad() || !ar.Ok())
            break;
        if (!s || s->GetShapeKind() == CAD_SHAPE_DOCPARAM)
            continue;
        WriteShape(ar, *s);
        // What an open would leave out is not written either (bounded once
        // written, while the shape is at hand).
        if (!WithinVectorBound(s->GetRectangle()))
            ar.FailLeftOut(kBeyondBound);
        ++count;
        if (ar.Size() >= kPiece)
            flush();
    }
    if (!fitsLoad()) {
        ::unlink(tmp.c_str());
        ::close(fd);
        SetError(L"the document is too large to save: its pictures exceed what opening it may hold");
        return false;
    }
    // What a load would refuse is not written over the old file either.
    if (!ar.Ok()) {
        ::unlink(tmp.c_str());
        ::close(fd);
        SetError(CString(ar.WouldLeaveOut() ? L"the document cannot be saved, as opening it would leave a shape out: "
                                            : L"the document cannot be saved, as opening it would fail: ") +
                 CString(ar.Fault()));
        return false;
    }
    flush();
    CShapeArchiveOut head;
    head.Append(kMagic, 8);
    head.U32(QDX_VERSION);
    head.U32(count);
    head.U64(payload);
    head.U32(crc);
    ok = ok && writeAt(head.Data(), head.Size(), 0);
    struct stat old {};
    const bool hadOld = ::stat(target.c_str(), &old) == 0;
    if (ok)
        ::fchmod(fd, hadOld ? (old.st_mode & 07777) : 0644);
    ok = ok && ::fsync(fd) == 0;
    // Renamed while its lock is held, so no other save's clean-up takes it.
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        SetError(L"the file cannot be written");
        return false;
    }
    SyncSaveFolder(target);
    SetError(CString());
    return true;
}

Gdiplus::RectF CFileUtil::CalcShapesRectf(const std::vector<CBaseShape*>& shapes)
{
    bool any = false;
    float l = 0, t = 0, r = 0, b = 0;
    for (const CBaseShape* s : shapes) {
        if (!s)
            continue;
        const Gdiplus::RectF rc = s->GetRectangle();
        if (rc.Width <= 0 && rc.Height <= 0 && rc.X == 0 && rc.Y == 0)
            continue;
        if (!any) {
            l = rc.X;
            r = rc.X + rc.Width;
            t = rc.Y;
            b = rc.Y - rc.Height;
            any = true;
        } else {
            l = std::min(l, rc.X);
            r = std::max(r, rc.X + rc.Width);
            t = std::max(t, rc.Y);
            b = std::min(b, rc.Y - rc.Height);
        }
    }
    return any ? Gdiplus::RectF(l, t, r - l, t - b) : Gdiplus::RectF();
}

CString CFileUtil::GetLastError()
{
    return t_lastError;
}

void CFileUtil::SetLastError(const CString& strError)
{
    SetError(strError);
}

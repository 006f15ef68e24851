#include "FileUtil.h"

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
#include "ElementShape.h"
#include "EllipseArc.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "Picture.h"
#include "Points.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "SaveTempFile.h"
#include "ShapeArchive.h"

namespace {
const char kMagic[8] = {'K', 'V', 'T', 'Q', 'D', 'X', 0, 1};
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8 + 4;
constexpr uint64_t kMaxFileSize = 2ull << 30;

thread_local CString t_lastError;

void SetError(const CString& s)
{
    t_lastError = s;
}
}  // namespace

uint32_t QdxCrc32(const char* data, size_t size)
{
    return Crc32Update(0, data, size);
}

bool CDocParamShape::Save(CShapeArchiveOut& ar) const
{
    const auto& pens = m_param.GetPenList();
    ar.U32(uint32_t(pens.size()));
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
    const uint32_t n = ar.Count(256);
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
    ar.PatchU32(lenAt, uint32_t(ar.Size() - lenAt - 4));
}

CBaseShape* CFileUtil::ReadShape(CShapeArchiveIn& ar)
{
    const uint16_t kind = ar.U16();
    const uint32_t len = ar.U32();
    if (!ar.Ok())
        return nullptr;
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

bool CFileUtil::LoadQdx(const CString& path, std::vector<CBaseShape*>& vec, CBaseDoc* doc, CBaseView* view)
{
    QFile f(QString::fromWCharArray(path.GetString()));
    if (!f.open(QIODevice::ReadOnly)) {
        SetError(L"the file cannot be opened");
        return false;
    }
    if (uint64_t(f.size()) > kMaxFileSize) {
        SetError(L"the file is too large");
        return false;
    }
    const QByteArray all = f.readAll();
    if (size_t(all.size()) < kHeaderSize || std::memcmp(all.constData(), kMagic, 8) != 0) {
        SetError(L"not a document file of this program");
        return false;
    }
    CShapeArchiveIn head(all.constData() + 8, kHeaderSize - 8);
    const uint32_t version = head.U32();
    const uint32_t count = head.U32();
    const uint64_t payload = head.U64();
    const uint32_t crc = head.U32();
    if (version == 0 || version > QDX_VERSION) {
        SetError(L"the document was written by a newer version");
        return false;
    }
    if (payload != uint64_t(all.size()) - kHeaderSize) {
        SetError(L"the file is truncated or has extra data");
        return false;
    }
    const char* body = all.constData() + kHeaderSize;
    if (QdxCrc32(body, size_t(payload)) != crc) {
        SetError(L"the file is damaged (checksum)");
        return false;
    }
    if (count == 0 || count > QDX_MAX_RECORDS || count > payload / 6) {
        SetError(L"the record count is out of range");
        return false;
    }
    CShapeArchiveIn ar(body, size_t(payload));
    ar.m_nVersion = version;
    std::vector<std::unique_ptr<CBaseShape>> loaded;
    loaded.reserve(count);
    // Texts and containers are noted as they are read, while in the cache:
    // only they can carry serials on.
    std::vector<CBaseShape*> varHolders;
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CBaseShape> s(ReadShape(ar));
        if (!s) {
            SetError(CString(ar.IsOverBudget() ? L"the document is too large to load: " : L"the file is damaged: ") +
                     CString(ar.Reason().c_str()));
            return false;
        }
        const int kind = s->GetShapeKind();
        if ((i == 0) != (kind == CAD_SHAPE_DOCPARAM)) {
            SetError(L"the document parameters are missing or misplaced");
            return false;
        }
        s->SetDocView(doc, view);
        if (CResetVarTxt::MayHoldVarText(kind))
            varHolders.push_back(s.get());
        loaded.push_back(std::move(s));
    }
    if (ar.Remaining() != 0) {
        SetError(L"the file has data after its last record");
        return false;
    }
    // Serials continue from the last stored run, not from the last save.
    CResetVarTxt::Instance()->RestoreVarCurValue(varHolders);
    vec.reserve(vec.size() + loaded.size());
    for (auto& s : loaded)
        vec.push_back(s.release());
    t_lastError.Empty();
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
    for (const CBaseShape* s : vec) {
        if (!ok)
            break;
        if (!s || s->GetShapeKind() == CAD_SHAPE_DOCPARAM)
            continue;
        WriteShape(ar, *s);
        ++count;
        if (ar.Size() >= kPiece)
            flush();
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
    t_lastError.Empty();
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

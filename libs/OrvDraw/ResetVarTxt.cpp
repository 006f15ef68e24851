#include "ResetVarTxt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "Fonts.h"
#include "GroupShape.h"
#include "Logger.h"
#include "ModuleFolder.h"
#include "SaveTempFile.h"
#include "VartextPar.h"

CResetVarTxt* CResetVarTxt::Instance()
{
    static CResetVarTxt s_inst;
    return &s_inst;
}

namespace {

const qint64 kMaxStoreBytes = 64ll << 20;
const qint64 kMaxLineBytes = 16384;  // a GUID, three numbers and an encoded path

// An entry: the drawing's file (empty in stores of older versions, which
// kept the GUID alone), the text's GUID and the part's index.
struct StoreKey {
    QString drawing;
    QString guid;
    int item = 0;
    bool operator<(const StoreKey& o) const
    {
        return std::tie(drawing, guid, item) < std::tie(o.drawing, o.guid, o.item);
    }
    bool operator==(const StoreKey& o) const { return drawing == o.drawing && guid == o.guid && item == o.item; }
};
// A stored value is put back only into a part of the kind that stored it: a
// text edited since may hold another kind at that place.
struct StoredValue {
    long long value = 0;
    int type = VARTEXT_ITEM_SERIAL;
    bool operator==(const StoredValue& o) const { return value == o.value && type == o.type; }
};
using VarStore = std::map<StoreKey, StoredValue>;

QString GuidText(const GUID& g)
{
    return QUuid(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                 g.Data4[6], g.Data4[7])
        .toString(QUuid::WithoutBraces);
}

// One drawing file, however it is named (a link, "..", a relative path).
QString DrawingKey(const CString& path)
{
    if (path.IsEmpty())
        return {};
    const QFileInfo info(QString::fromWCharArray(path.GetString(), path.GetLength()));
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Every variable text among shapes, members of groups, combined and filled shapes too.
void CollectVarTexts(const std::vector<CBaseShape*>& shapes, std::vector<CFonts*>& out, int depth = 0)
{
    if (depth > 64)
        return;
    // By kind, not by cast: a load asks this of every shape it reads.
    for (CBaseShape* s : shapes) {
        const int kind = s ? s->GetShapeKind() : 0;
        if (kind == CAD_SHAPE_TEXT) {
            auto* t = static_cast<CFonts*>(s);
            if (t->IsVarText())
                out.push_back(t);
        } else if (CResetVarTxt::MayHoldVarText(kind)) {
            auto* g = static_cast<CGroupShape*>(s);
            std::vector<CBaseShape*> kids;
            for (size_t k = 0; k < g->GetChildCount(); ++k)
                kids.push_back(g->GetChild(k));
            CollectVarTexts(kids, out, depth + 1);
        }
    }
}

// Lines "GUID item value type drawing" (the drawing's path percent-encoded);
// lines of older stores lack the drawing, the oldest the type too (a
// serial). Lines that do not read so are passed over. False when a store is
// there but cannot be read (no regular file, over its bound, not opened): it
// holds other drawings' values, so it is never written over, and a pipe is
// never opened, as that would wait for ever.
bool ReadStore(const QString& path, VarStore& store)
{
    store.clear();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;  // no store yet
    QFile f(path);
    if (!info.isFile() || info.size() > kMaxStoreBytes || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!f.atEnd()) {
        const QStringList parts =
            QString::fromUtf8(f.readLine(kMaxLineBytes)).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool okItem = false, okValue = false, okType = true;
        if (parts.size() < 3 || parts.size() > 5 || QUuid(parts[0]).isNull())
            continue;
        const int item = parts[1].toInt(&okItem);
        const long long value = parts[2].toLongLong(&okValue);
        const int type = parts.size() >= 4 ? parts[3].toInt(&okType) : VARTEXT_ITEM_SERIAL;
        const QString drawing = parts.size() == 5 ? QUrl::fromPercentEncoding(parts[4].toUtf8()) : QString();
        if (okItem && okValue && okType && item >= 0 && (parts.size() < 5 || !drawing.isEmpty()))
            store[{drawing, parts[0], item}] = StoredValue{value, type};
    }
    return f.error() == QFileDevice::NoError;
}

CString ErrText(int err)
{
    return CString(QString::fromLocal8Bit(std::strerror(err)).toStdWString());
}

int ReasonOf(int err)
{
    return err == ENOSPC || err == EDQUOT || err == EFBIG ? VARSTORE_FULL : VARSTORE_UNWRITABLE;
}

// Written aside, synced and renamed over the old store, then the folder
// synced: the store on disk is always one whole store, the old or the new,
// also after a full disk or a power cut. Every write is checked: a
// buffered writer can lose the failure of its last flush. errno on failure.
bool WriteStore(const QString& path, const VarStore& store)
{
    QByteArray body;
    for (const auto& [key, v] : store) {
        body += QStringLiteral("%1 %2 %3 %4").arg(key.guid).arg(key.item).arg(v.value).arg(v.type).toUtf8();
        if (!key.drawing.isEmpty())
            body += ' ' + QUrl::toPercentEncoding(key.drawing);
        body += '\n';
    }
    const std::string target = QFile::encodeName(path).toStdString();
    std::string tmp;
    const int fd = CreateSaveTempFile(target, tmp);
    if (fd < 0)
        return false;
    bool ok = true;
    for (qsizetype done = 0; ok && done < body.size();) {
        const ssize_t n = ::write(fd, body.constData() + done, size_t(body.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            ok = false;
            break;
        }
        done += n;
    }
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // Renamed while its lock is held, so no other save's clean-up takes it.
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    const int err = errno;
    if (!ok)
        ::unlink(tmp.c_str());
    ::close(fd);
    if (!ok) {
        errno = err;
        return false;
    }
    SyncSaveFolder(target);
    return true;
}

// The part values of the texts: the current ones, or those of their next step.
void TextValues(const std::vector<CFonts*>& texts, const QString& drawing, bool next, VarStore& into, int& saved)
{
    for (CFonts* t : texts) {
        const VARTEXT_PAR& vp = t->GetVartextPar();
        const QString id = GuidText(t->GetBaseID());
        bool any = false;
        for (size_t k = 0; k < vp.vecParts.size(); ++k) {
            const TEXT_BASE_PAR* part = vp.vecParts[k].get();
            long long v = 0;
            if (!part || !(next ? part->GetNextValue(v) : part->GetCurValue(v)))
                continue;
            into[{drawing, id, int(k)}] = StoredValue{v, part->nType};
            any = true;
        }
        saved += any ? 1 : 0;
    }
}

}  // namespace

void CResetVarTxt::SetStorePath(const CString& path)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_strPath = path;
}

CString CResetVarTxt::StorePath() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_strPath.IsEmpty() ? CoreProgramFolder() + L"config/VarCurValue.dat" : m_strPath;
}

bool CResetVarTxt::SaveVarCurValue(const std::vector<tagVarTextDrawing>& drawings, int* reason)
{
    return Save(drawings, false, reason);
}

bool CResetVarTxt::SaveVarCurValue(const std::vector<CBaseShape*>& shapes, const CString& drawing, int* reason)
{
    return Save({tagVarTextDrawing{drawing, shapes}}, false, reason);
}

bool CResetVarTxt::SaveNextValues(const std::vector<tagVarTextDrawing>& drawings, int* reason)
{
    return Save(drawings, true, reason);
}

bool CResetVarTxt::Save(const std::vector<tagVarTextDrawing>& drawings, bool next, int* reason)
{
    if (reason)
        *reason = VARSTORE_OK;
    // The texts first: a mark of drawings without one reads no store.
    std::vector<std::pair<QString, std::vector<CFonts*>>> texts;
    for (const tagVarTextDrawing& d : drawings) {
        std::vector<CFonts*> found;
        CollectVarTexts(d.vecShapes, found);
        // A drawing never saved has no file a restore could name.
        const QString key = DrawingKey(d.strPath);
        if (!found.empty() && !key.isEmpty())
            texts.emplace_back(key, std::move(found));
    }
    const CString storePath = StorePath();
    std::lock_guard<std::mutex> lock(m_mtx);
    m_nSaved = 0;
    if (texts.empty())
        return true;
    const QString path = QString::fromWCharArray(storePath.GetString(), storePath.GetLength());
    VarStore store;
    if (!ReadStore(path, store)) {
        CLogger::Instance()->Log(1, L"variable texts: cannot read %s; it is kept and these values are not stored",
                                 storePath.GetString());
        if (reason)
            *reason = VARSTORE_UNREADABLE;
        return false;
    }
    VarStore updated = store;
    int saved = 0;
    for (const auto& [drawing, list] : texts)
        TextValues(list, drawing, next, updated, saved);
    m_nSaved = saved;
    // A mark stores its next values before it starts and again once they
    // are taken: the second finds them there.
    if (updated == store)
        return true;
    if (!WriteStore(path, updated)) {
        const int err = errno;
        CLogger::Instance()->Log(1, L"variable texts: cannot write %s (%s); the old store is kept",
                                 storePath.GetString(), ErrText(err).GetString());
        if (reason)
            *reason = ReasonOf(err);
        return false;
    }
    return true;
}

bool CResetVarTxt::MayHoldVarText(int kind)
{
    return kind == CAD_SHAPE_TEXT || kind == CAD_SHAPE_GROUP || kind == CAD_SHAPE_COMBINE || kind == CAD_SHAPE_FILLED;
}

int CResetVarTxt::RestoreVarCurValue(const std::vector<CBaseShape*>& shapes, const CString& drawing)
{
    std::vector<CFonts*> texts;
    CollectVarTexts(shapes, texts);
    const QString key = DrawingKey(drawing);
    if (texts.empty() || key.isEmpty())
        return 0;
    const CString storePath = StorePath();
    const QString path = QString::fromWCharArray(storePath.GetString(), storePath.GetLength());
    std::lock_guard<std::mutex> lock(m_mtx);
    VarStore store;
    if (!ReadStore(path, store)) {
        CLogger::Instance()->Log(2, L"variable texts: cannot read %s", storePath.GetString());
        return 0;
    }
    // The GUIDs whose values this drawing takes over from an older store.
    std::set<QString> claimed;
    const auto has = [&store](const QString& d, const QString& id) {
        const auto it = store.lower_bound({d, id, 0});
        return it != store.end() && it->first.drawing == d && it->first.guid == id;
    };
    int changed = 0;
    for (CFonts* t : texts) {
        tagFontsData d(*t);
        VARTEXT_PAR& vp = d.vp;
        const QString id = GuidText(t->GetBaseID());
        QString from = key;
        if (!has(key, id) && has(QString(), id)) {
            from.clear();
            claimed.insert(id);
        }
        bool any = false;
        for (size_t k = 0; k < vp.vecParts.size(); ++k) {
            auto it = store.find({from, id, int(k)});
            long long cur = 0;
            if (!vp.vecParts[k] || it == store.end() || it->second.type != vp.vecParts[k]->nType ||
                !vp.vecParts[k]->GetCurValue(cur) || it->second.value == cur)
                continue;
            vp.vecParts[k]->SetCurValue(it->second.value);
            any = true;
        }
        if (any) {
            t->SetFonts(vp.GetText(1), d.value, d.font, d.fp, d.cp, vp, 0, 1, false);
            ++changed;
        }
    }
    if (claimed.empty())
        return changed;
    // Copies of a drawing share its GUIDs: values kept by GUID alone go to
    // this drawing for good, or a copy opened next would mark them again.
    VarStore moved = store;
    for (auto it = moved.begin(); it != moved.end();) {
        if (it->first.drawing.isEmpty() && claimed.count(it->first.guid)) {
            moved[{key, it->first.guid, it->first.item}] = it->second;
            it = moved.erase(it);
        } else {
            ++it;
        }
    }
    if (!WriteStore(path, moved))
        CLogger::Instance()->Log(1, L"variable texts: cannot write %s (%s)", storePath.GetString(),
                                 ErrText(errno).GetString());
    return changed;
}

/*
 * Reads login accounts and their rights from the configuration, and makes and checks stored
 * passwords. LoadUsers builds the accounts that HasPassword, CheckPassword and PasswordKey work
 * on. Fill separately loads the rights table and picks the row of the logged-in user; until it has
 * run, HasRight grants nothing. Both walk the worker keys with the same filter, which must stay
 * alike so that list and table agree on who is a worker.
 */
#include "UserRights.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QString>
#include <cstring>

#include "IniFile.h"
#include "Lang.h"

namespace {
const wchar_t* const kSection = L"ORVCAD_CFG";
const wchar_t* const kMissing = L"\x01";  // default that no stored text equals
const char* const kPrefix = "$pbkdf2-sha256$";
constexpr int kIterations = 100000;
// URL-safe and unpadded: the digest is kept in an INI value.
const auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray Utf8(const CString& s)
{
    return QString::fromStdWString(s.str()).toUtf8();
}

QByteArray Derive(const CString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, Utf8(password), salt, iterations, 32);
}

// Constant-time comparison of two digests.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length instead of returning at the first one, so the
    // time taken does not tell where the digests part.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= (unsigned char)(a[i] ^ b[i]);
    return diff == 0;
}
}  // namespace

CString CUserRights::AdminName()
{
    return CLang::Instance()->GetString(L"IDS_ADMIN");
}
CString CUserRights::DesignerName()
{
    return CLang::Instance()->GetString(L"IDS_DESIN");
}
CString CUserRights::DraftName()
{
    return L"Draftsman";
}

int CUserRights::GetUserLevel(const CString& name)
{
    if (name == AdminName())
        return 1;
    if (name == DesignerName())
        return 2;
    if (name == DraftName())
        return 3;
    return 4;
}

CString CUserRights::ScramblePassword(const CString& text)
{
    // Printable ASCII mirrored end to end ('!' <-> '~'); other characters kept.
    CString out = text;
    for (int i = 0; i < out.GetLength(); ++i) {
        const wchar_t c = out.GetAt(i);
        // The two ends of the range sum to 0x9F, so 'A' (0x41) becomes '^' (0x5E) and a second
        // pass turns it back.
        if (c >= 0x21 && c <= 0x7E)
            out.SetAt(i, (wchar_t)(0x21 + 0x7E - c));
    }
    return out;
}

bool CUserRights::IsHashed(const CString& stored)
{
    return stored.Find(L"$pbkdf2-sha256$") == 0;
}

CString CUserRights::HashPassword(const CString& password)
{
    QByteArray salt(16, 0);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), 4);
    const QByteArray digest = Derive(password, salt, kIterations);
    // The iteration count is stored with the digest, so entries made before a change of
    // kIterations are still checked with their own count.
    const QByteArray text =
        QByteArray(kPrefix) + QByteArray::number(kIterations) + '$' + salt.toBase64(kB64) + '$' + digest.toBase64(kB64);
    return CString(QString::fromLatin1(text).toStdWString());
}

bool CUserRights::HasPassword(const tagLoginUser& user)
{
    return user.bHasPsw && !user.strStoredPsw.IsEmpty();
}

bool CUserRights::CheckPassword(const CString& typed, const tagLoginUser& user)
{
    if (!HasPassword(user))
        return false;
    // An older entry is turned back into plain text for the comparison. One that starts with the
    // digest prefix never comes this way, even if the rest is malformed.
    if (!IsHashed(user.strStoredPsw))
        return ScramblePassword(user.strStoredPsw) == typed;
    // Count, salt and digest follow the prefix; the URL-safe base64 alphabet has no '$', so a
    // well-formed entry splits into exactly three parts.
    const QList<QByteArray> parts = Utf8(user.strStoredPsw).mid((qsizetype)strlen(kPrefix)).split('$');
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const int iterations = parts[0].toInt(&ok);
    // The upper bound keeps a damaged count from holding up the login for very long.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[1], kB64);
    const QByteArray digest = QByteArray::fromBase64(parts[2], kB64);
    if (salt.isEmpty() || digest.size() != 32)
        return false;
    return SameBytes(Derive(typed, salt, iterations), digest);
}

CString CUserRights::PasswordKey(const tagLoginUser& user)
{
    switch (user.nLevel) {
        case 1:
            return L"ADMINPSW";
        case 2:
            return L"DESIGNERPSW";
        case 3:
            return L"DRAFTPSW";
        default: {
            CString key;
            key.Format(L"WORKERPSW%d", user.nWorker);
            return key;
        }
    }
}

std::vector<tagLoginUser> CUserRights::LoadUsers(CIniFile& ini)
{
    std::vector<tagLoginUser> users;
    auto add = [&](const CString& name, const CString& key, int level, int worker) {
        tagLoginUser u;
        u.strName = name;
        u.nLevel = level;
        u.nWorker = worker;
        const CString stored = ini.GetString(kSection, key, kMissing);
        // kMissing tells an absent key from one stored empty, which an empty default could not;
        // HasPassword treats both as no password.
        u.bHasPsw = stored != kMissing;
        u.strStoredPsw = u.bHasPsw ? stored : CString();
        users.push_back(u);
    };
    add(AdminName(), L"ADMINPSW", 1, -1);
    add(DesignerName(), L"DESIGNERPSW", 2, -1);
    add(DraftName(), L"DRAFTPSW", 3, -1);
    for (int n = 0; n < kWorkerCount; ++n) {
        CString nameKey, pswKey;
        nameKey.Format(L"WORKERNAME%d", n);
        pswKey.Format(L"WORKERPSW%d", n);
        const CString name = ini.GetString(kSection, nameKey, L"");
        if (name.IsEmpty() || GetUserLevel(name) != 4)
            continue;  // no worker, or one that would shadow a role
        // n is the key number, not the list position: with only WORKERNAME0 and WORKERNAME2 set,
        // the second worker keeps 2 and PasswordKey gives WORKERPSW2.
        add(name, pswKey, 4, n);
    }
    return users;
}

void CUserRights::Fill(CIniFile& ini, const CString& loginUser)
{
    m_nUserLevel = ini.GetInt(kSection, L"ENUSERPSW", 0) != 0 ? ini.GetInt(kSection, L"ADMINPOWER", 1) : 1;
    if (m_nUserLevel < 1 || m_nUserLevel > 4)
        m_nUserLevel = 4;  // an unknown level gets the least
    // Levels 1 to 3 map to rows 0 to 2. For level 4 the 3 is provisional: the worker search below
    // replaces it with the worker's own row or -1.
    m_nUserIndex = m_nUserLevel - 1;
    m_vecPower.assign(kRowCount, std::vector<CString>(kRightCount));
    for (int r = 0; r < kRightCount; ++r) {
        CString key;
        m_vecPower[0][r] = L"1";
        key.Format(L"vDESIGNERv%d", r);
        m_vecPower[1][r] = ini.GetString(kSection, key, L"");
        key.Format(L"vDRAFTv%d", r);
        m_vecPower[2][r] = ini.GetString(kSection, key, L"");
    }
    bool workerFound = false;
    for (int n = 0; n < kWorkerCount; ++n) {
        CString nameKey;
        nameKey.Format(L"WORKERNAME%d", n);
        const CString name = ini.GetString(kSection, nameKey, L"");
        if (name.IsEmpty() || GetUserLevel(name) != 4)
            continue;
        if (m_nUserLevel == 4 && name == loginUser && !workerFound) {
            // Worker 7 has row 10, after the three roles. Among equal names the first wins; the
            // rights keys hold the name, so their rows are alike.
            m_nUserIndex = 3 + n;
            workerFound = true;
        }
        for (int r = 0; r < kRightCount; ++r) {
            CString key;
            key.Format(L"v%sv%d", name.GetString(), r);
            m_vecPower[3 + n][r] = ini.GetString(kSection, key, L"");
        }
    }
    if (m_nUserLevel == 4 && !workerFound)
        m_nUserIndex = -1;  // no row: no rights
}

bool CUserRights::HasRight(int right) const
{
    if (right < 0 || right >= kRightCount || m_nUserIndex < 0 || m_nUserIndex >= (int)m_vecPower.size())
        return false;
    // Only the exact text 1 grants a right; a missing key was read as empty text and so denies it.
    return m_vecPower[m_nUserIndex][right] == L"1";
}

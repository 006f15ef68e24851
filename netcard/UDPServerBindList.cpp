// The bound-card list of CUDPServer and its file "config/udp.cfg".
#include <algorithm>
#include <cstring>

#include "IniFile.h"
#include "Logger.h"
#include "ModuleFolder.h"
#include "UDPServer.h"

namespace {
const wchar_t kSection[] = L"UDP";
const wchar_t kCountKey[] = L"iCountSize";

// One key stem per record field, in record byte order; fields of several
// bytes add an element name and index ("szIp0Ip[0]").
struct SField {
    const wchar_t* stem;
    const wchar_t* element;
    int bytes;
};
const SField kFields[] = {
    {L"szIp", L"Ip", 4},
    {L"szMask", L"Mask", 4},
    {L"szGate", L"Gate", 4},
    {L"szCardMac", L"CardMac", 6},
    {L"szData", nullptr, 1},
    {L"bHaveBind", nullptr, 1},
    {L"szHostAddr", L"HostAddr", 4},
    {L"m_bSameIp", nullptr, 1},
    {L"m_bLocalNet", nullptr, 1},
    {L"m_bNewProtocol", nullptr, 1},
};

// Calls fn(byte index, key) for the 27 keys of record j.
template <typename Fn>
void ForEachKey(int j, Fn fn)
{
    int byte = 0;
    for (const SField& f : kFields) {
        for (int k = 0; k < f.bytes; ++k, ++byte) {
            CString key;
            if (f.element)
                key.Format(L"%s%d%s[%d]", f.stem, j, f.element, k);
            else
                key.Format(L"%s%d", f.stem, j);
            fn(byte, key);
        }
    }
}

constexpr int kFirstFlagByte = 24;

// Far more cards than one host binds; a damaged count above it would stall
// the library's load reading records that are not there.
constexpr int kMaxBindDevs = 1024;
}  // namespace

std::unique_ptr<CIniFile> CUDPServer::OpenBindFile() const
{
    // Inside the library's folder the file is opened by name, which brings
    // the fall-back to its backup copy; another path (tests) is parsed as is.
    const CString folder = CoreProgramFolder();
    if (m_strCfgPath.Left(folder.GetLength()) == folder)
        return std::make_unique<CIniFile>(m_strCfgPath.Mid(folder.GetLength()));
    auto ini = std::make_unique<CIniFile>();
    ini->SetPath(m_strCfgPath);
    ini->Parse();
    return ini;
}

bool CUDPServer::LoadBindDevs()
{
    std::unique_ptr<CIniFile> ini = OpenBindFile();
    int count = ini->GetInt(kSection, kCountKey, 0);
    if (count > kMaxBindDevs) {
        CLogger::Instance()->Log(1, L"udp.cfg: iCountSize=%d, only the first %d records are read", count, kMaxBindDevs);
        count = kMaxBindDevs;
    }
    m_vecBindDevs.clear();
    for (int j = 0; j < count; ++j) {
        tagIPandHost rec{};
        auto* bytes = reinterpret_cast<unsigned char*>(&rec);
        ForEachKey(j, [&](int byte, const CString& key) {
            const int v = ini->GetInt(kSection, key, 0);
            bytes[byte] = byte < kFirstFlagByte ? static_cast<unsigned char>(v & 0xFF) : (v != 0 ? 1 : 0);
        });
        m_vecBindDevs.push_back(rec);
    }
    return true;
}

bool CUDPServer::SaveBindDevs()
{
    std::unique_ptr<CIniFile> ini = OpenBindFile();
    ini->SetInt(kSection, kCountKey, static_cast<int>(m_vecBindDevs.size()));
    for (size_t j = 0; j < m_vecBindDevs.size(); ++j) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&m_vecBindDevs[j]);
        ForEachKey(static_cast<int>(j), [&](int byte, const CString& key) { ini->SetInt(kSection, key, bytes[byte]); });
    }
    // The list in memory stays as it is either way; a lost save is said,
    // as the cards bound now would not come back at the next start.
    if (!ini->Save()) {
        CLogger::Instance()->Log(1, L"udp.cfg: the bound-card list could not be saved to %s", m_strCfgPath.GetString());
        return false;
    }
    return true;
}

void CUDPServer::AddBindDevsInfo(tagIPandHost rec)
{
    CAutoCS lock(m_csCmd);
    for (const auto& r : m_vecBindDevs) {
        if (std::memcmp(r.szIp, rec.szIp, 4) == 0 && std::memcmp(r.szCardMac, rec.szCardMac, 6) == 0 &&
            std::memcmp(r.szHostAddr, rec.szHostAddr, 4) == 0)
            return;
    }
    m_vecBindDevs.push_back(rec);
    std::stable_sort(m_vecBindDevs.begin(), m_vecBindDevs.end(),
                     [](const tagIPandHost& a, const tagIPandHost& b) { return a.szIp[3] < b.szIp[3]; });
    SaveBindDevs();
}

bool CUDPServer::DeleBindDevsInfo(const wchar_t* ip)
{
    if (ip == nullptr)
        return false;
    CAutoCS lock(m_csCmd);
    for (auto it = m_vecBindDevs.begin(); it != m_vecBindDevs.end(); ++it) {
        if (IpBytesText(it->szIp).CompareNoCase(ip) == 0) {
            m_vecBindDevs.erase(it);
            SaveBindDevs();
            return true;
        }
    }
    return false;
}

std::vector<tagIPandHost> CUDPServer::GetBindDevsInfo()
{
    CAutoCS lock(m_csCmd);
    return RemoveSameElement(m_vecBindDevs);
}

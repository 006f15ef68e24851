// The marking manager's parameter sets ("config/ZdcPar.cfg").
#include "MarkMgrShared.h"

using namespace kvt::markmgr;

void CMarkMgr::LoadZdcPars()
{
    CIniFile& ini = InstanceOfIni(kZdcFile);
    std::vector<CString> names;
    const int count = ini.GetInt(kZdcList, L"Count", 0);
    for (int i = 0; i < count && i < 256; ++i) {
        CString key;
        key.Format(L"Name%d", i);
        CString name = ini.GetString(kZdcList, key, L"");
        if (!name.IsEmpty())
            names.push_back(name);
    }
    if (names.empty())
        names.push_back(L"Default");
    // The file is read into copies first; the sets handed out are then
    // assigned in one step under the lock that ZdcParLock() gives readers.
    // Each copy starts as a new set: what the file does not hold takes the
    // default, as at a start, not what the set held before.
    std::vector<tagZdcPar> fresh(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        fresh[i].strName = names[i];
        ReadZdcPar(ini, fresh[i]);
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::unique_ptr<tagZdcPar>> sets;
    for (tagZdcPar& f : fresh) {
        std::unique_ptr<tagZdcPar> z;
        for (auto& old : m_vecZdcPars)
            if (old && SameText(old->strName, f.strName))
                z = std::move(old);
        if (z)
            *z = f;
        else
            z = std::make_unique<tagZdcPar>(f);
        sets.push_back(std::move(z));
    }
    for (auto& old : m_vecZdcPars)
        if (old)
            m_retiredZdcPars.push_back(std::move(old));
    m_vecZdcPars = std::move(sets);
    tagZdcPar* cur = m_pCurZdcPar;
    bool curAlive = false;
    for (auto& z : m_vecZdcPars)
        curAlive = curAlive || z.get() == cur;
    if (!curAlive)
        m_pCurZdcPar = m_vecZdcPars[0].get();
}

BOOL CMarkMgr::SaveZdcPar(const tagZdcPar& values)
{
    CIniFile& ini = InstanceOfIni(kZdcFile);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        tagZdcPar* set = nullptr;
        for (auto& z : m_vecZdcPars)
            if (SameText(z->strName, values.strName))
                set = z.get();
        if (!set)
            return FALSE;
        const CString name = set->strName;
        *set = values;
        set->strName = name;
        WriteZdcPar(ini, *set);
    }
    // A missing file loads as a new one and is written here; one that could
    // not be read (a folder, a pipe, too large) is never written over, so
    // the values hold for this run only and the caller must say so.
    return ini.Save() ? TRUE : FALSE;
}

std::unique_lock<std::recursive_mutex> CMarkMgr::ZdcParLock()
{
    return std::unique_lock<std::recursive_mutex>(m_mutex);
}

bool CMarkMgr::CopyZdcParByDev(const CString& id, tagZdcPar& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const tagZdcPar* z = GetZdcParByDev(id);
    if (!z)
        return false;
    out = *z;
    return true;
}

tagZdcPar* CMarkMgr::FindZdcPar(const CString& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& z : m_vecZdcPars)
        if (SameText(z->strName, name))
            return z.get();
    return m_vecZdcPars.empty() ? nullptr : m_vecZdcPars[0].get();
}

tagZdcPar* CMarkMgr::GetZdcParByDev(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    tagDevPar par;
    if (!ad || !ad->GetDevPar(par))
        return nullptr;
    return FindZdcPar(par.strZdcParName);
}

tagZdcPar* CMarkMgr::GetZdcParByDocName(const CString& path)
{
    CString id = GetFirstValidDevNoByDocId(path);
    return id.IsEmpty() ? nullptr : GetZdcParByDev(id);
}

int CMarkMgr::GetZdcParIdxByDocName(const CString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    tagZdcPar* z = path.IsEmpty() ? nullptr : GetZdcParByDocName(path);
    if (!z)
        z = m_pCurZdcPar;
    for (size_t i = 0; i < m_vecZdcPars.size(); ++i)
        if (m_vecZdcPars[i].get() == z)
            return static_cast<int>(i);
    return m_vecZdcPars.empty() ? -1 : 0;
}

int CMarkMgr::GetZdcParCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<int>(m_vecZdcPars.size());
}

tagZdcPar* CMarkMgr::GetZdcParByIndex(int index)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_vecZdcPars.size()))
        return nullptr;
    return m_vecZdcPars[index].get();
}

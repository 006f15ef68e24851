#include "MarkCard.h"

tagDevPar CMarkCard::GetDevPar() const
{
    std::lock_guard<std::mutex> lock(m_devMutex);
    return m_dev;
}

void CMarkCard::SetAlias(const CString& alias)
{
    std::lock_guard<std::mutex> lock(m_devMutex);
    m_dev.strAlias = alias;
}

void CMarkCard::SetMaster(int master)
{
    std::lock_guard<std::mutex> lock(m_devMutex);
    m_dev.nMaster = master;
}

void CMarkCard::SetZdcParName(const CString& name)
{
    std::lock_guard<std::mutex> lock(m_devMutex);
    m_dev.strZdcParName = name;
}

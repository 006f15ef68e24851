// Factory commands and flash data of the cards.
#include "MarkMgrShared.h"

#include "MarkHost.h"

using namespace kvt::markmgr;

// A card taking factory commands or flash pages runs its factory logic, and
// a reconfiguration restarts it: until the exchange is over its inputs and
// laser lines say nothing, and the frame's IO monitor would take them for
// stop inputs, an open door or a fault, the laser alarm for an alarm.
class CMarkMgr::CMonitorsOff {
public:
    explicit CMonitorsOff(CMarkMgr& mgr) : m_mgr(mgr)
    {
        std::lock_guard<std::mutex> lock(m_mgr.m_mtxMonitorsOff);
        if (m_mgr.m_nMonitorsOff++ == 0)
            if (IMarkHost* host = m_mgr.GetHost()) {
                host->DisableIOStop();
                host->DisableLaserAlarm();
            }
    }
    ~CMonitorsOff()
    {
        std::lock_guard<std::mutex> lock(m_mgr.m_mtxMonitorsOff);
        if (--m_mgr.m_nMonitorsOff == 0)
            if (IMarkHost* host = m_mgr.GetHost()) {
                host->EnableIOStop();
                host->EnableLaserAlarm();
            }
    }
    CMonitorsOff(const CMonitorsOff&) = delete;
    CMonitorsOff& operator=(const CMonitorsOff&) = delete;

private:
    CMarkMgr& m_mgr;
};

BOOL CMarkMgr::SendFactoryCMD(const CString& id, const tagOrvCMD& cmd, tagOrvSTATE& state)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    if (!card)
        return FALSE;
    CMonitorsOff off(*this);
    return card->FactoryCmd(cmd, state) ? TRUE : FALSE;
}

BOOL CMarkMgr::SendFactoryData(const CString& id, const BYTE* data, int len)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    if (!card)
        return FALSE;
    CMonitorsOff off(*this);
    return card->FactoryData(data, len) ? TRUE : FALSE;
}

CSimCard* CMarkMgr::GetSimCard(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    return ad ? dynamic_cast<CSimCard*>(ad->GetCard()) : nullptr;
}

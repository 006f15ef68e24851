// Factory commands and flash data of the cards.
#include "MarkMgrShared.h"

using namespace kvt::markmgr;

BOOL CMarkMgr::SendFactoryCMD(const CString& id, const tagOrvCMD& cmd, tagOrvSTATE& state)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    return (card && card->FactoryCmd(cmd, state)) ? TRUE : FALSE;
}

BOOL CMarkMgr::SendFactoryData(const CString& id, const BYTE* data, int len)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    return (card && card->FactoryData(data, len)) ? TRUE : FALSE;
}

CSimCard* CMarkMgr::GetSimCard(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    return ad ? dynamic_cast<CSimCard*>(ad->GetCard()) : nullptr;
}

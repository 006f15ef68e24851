#include "NetCard.h"

#include "UDPServer.h"

CNetCard::CNetCard(CUDPServer* server, const CString& devId, const CString& ip) : m_pServer(server)
{
    m_dev.strDevID = devId;
    m_dev.nType = MARK_DEV_NET;
    m_dev.strType = L"NET";
    m_dev.strAddress = ip;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (swscanf(ip.GetString(), L"%u.%u.%u.%u", &a, &b, &c, &d) == 4) {
        m_dev.byIP[0] = static_cast<BYTE>(a);
        m_dev.byIP[1] = static_cast<BYTE>(b);
        m_dev.byIP[2] = static_cast<BYTE>(c);
        m_dev.byIP[3] = static_cast<BYTE>(d);
    }
}

// Connected while the service lists the card with a live heart beat.
bool CNetCard::IsConnected() const
{
    const CString ip = GetDevPar().strAddress;
    auto lock = m_pServer->LockNetCMDAndData();
    for (size_t i = 0; m_pServer->GetClient(i); ++i) {  // dead cards keep their index
        CString text;
        if (m_pServer->GetClientIP(i, text) && text == ip)
            return m_pServer->IsClientAlive(i);
    }
    return false;
}

// The card's marking protocol is not part of this system: report an error
// rather than pretend the job ran.
int CNetCard::RunPass(const CMarkJob&, IMarkPassControl&)
{
    return PASS_ERROR;
}

bool CNetCard::GoTo(double, double)
{
    return false;
}

bool CNetCard::SetOutPorts(WORD, WORD)
{
    return false;
}

bool CNetCard::FactoryCmd(const tagOrvCMD&, tagOrvSTATE&)
{
    return false;
}

bool CNetCard::FactoryData(const BYTE*, int)
{
    return false;
}

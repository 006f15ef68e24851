/*
 * Carries the frame's card requests to the network card server and the marking manager's provider.
 * The server is looked up anew on each request, and without one the lists come back empty and the
 * changes report false. Starting and stopping also involve the provider, which can run the server
 * itself, so a restart picks one of the two to start it.
 */
#include "TessnetCardService.h"
#include "BaseMarkMgr.h"
#include "IniFile.h"
#include "MarkNetProvider.h"
#include "MarkShapeBinding.h"
#include "UDPServer.h"

CTessnetCardService::CTessnetCardService(CUDPServer* server) : m_pServer(server) {}

CUDPServer* CTessnetCardService::Server() const
{
    return m_pServer ? m_pServer : CUDPServer::GetInstance();
}

void CTessnetCardService::InstallMarkShapes()
{
    InstallMarkShapeBinding();
}

void CTessnetCardService::InstallMarkNetCards()
{
    CMarkNetProvider::Install();
    // The link mode of the system parameters, so that the bound cards are searched.
    const int mode = CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg").GetInt(L"SYSPAR", L"NetLinkMode", -1);
    // Needs the Install call above. Only -1, 0 and 1 pass through; a stored 2 becomes -1, as does
    // a missing entry.
    CMarkNetProvider::Installed()->SetLinkMode(mode < -1 || mode > 1 ? -1 : mode);
}

void CTessnetCardService::SetNeedFindCard(bool bNeed)
{
    if (CUDPServer* server = Server())
        server->SetNeedFindCard(bNeed);
}

void CTessnetCardService::StopCardService()
{
    if (CMarkNetProvider* provider = CMarkNetProvider::Installed())
        provider->StopHeartBeat();
    if (CUDPServer* server = Server())
        server->Stop();
}

void CTessnetCardService::PauseCardService()
{
    // Unlike StopCardService, this does not tell the provider to stop its heartbeat.
    if (CUDPServer* server = Server())
        server->Stop();
}

void CTessnetCardService::RestartCardService(int linkMode)
{
    CUDPServer* server = Server();
    if (!server)
        return;
    server->Stop();
    CMarkNetProvider* provider = CMarkNetProvider::Installed();
    // The provider takes over only when this object works on the library's own server; any other
    // server passed to the constructor is started directly below.
    if (provider && (!m_pServer || m_pServer == CUDPServer::GetInstance())) {
        // The marking manager's provider starts the service and keeps the beats.
        provider->SetLinkMode(linkMode);
        provider->Init(nullptr, 0);
        return;
    }
    // A negative mode is settled by the bound cards: -1 becomes 0 when none is bound and 1 when
    // there are some.
    server->Init(linkMode >= 0 ? linkMode : (server->GetBindDevsInfo().empty() ? 0 : 1));
}

std::vector<tagNetCardRow> CTessnetCardService::GetFoundCards()
{
    std::vector<tagNetCardRow> rows;
    if (CUDPServer* server = Server())
        for (const CUDPClientInfo& c : server->GetAllUDPInfo()) {
            tagNetCardRow row;
            row.rec = c.m_ipInfo;
            row.ulHostAddr = c.m_ulAdapterAddr;
            rows.push_back(row);
        }
    return rows;
}

std::vector<tagIPandHost> CTessnetCardService::GetBoundCards()
{
    CUDPServer* server = Server();
    return server ? server->GetBindDevsInfo() : std::vector<tagIPandHost>();
}

bool CTessnetCardService::BindCard(const CString& ip)
{
    CUDPServer* server = Server();
    return server && server->BindIP(ip.GetString(), true);
}

bool CTessnetCardService::UnbindCard(const CString& ip)
{
    CUDPServer* server = Server();
    return server && server->UnBindIP(ip.GetString(), true);
}

bool CTessnetCardService::DeleteBoundCard(const CString& ip)
{
    CUDPServer* server = Server();
    return server && server->DeleBindDevsInfo(ip.GetString());
}

bool CTessnetCardService::ChangeCardAddress(const CString& oldIp, const CString& newIp)
{
    CUDPServer* server = Server();
    unsigned char bytes[4];
    // The new address is parsed before anything is touched, so a malformed one leaves the old
    // binding as it was.
    if (!server || !ParseIpv4(newIp, bytes))
        return false;
    // The search may be between two lists: ask up to five times for one.
    for (int tries = 0; tries < 5; ++tries) {
        const std::vector<CUDPClientInfo> cards = server->GetAllUDPInfo();
        if (cards.empty())
            continue;
        for (const CUDPClientInfo& card : cards)
            if (Ipv4Text(card.m_ipInfo.szIp) == oldIp) {
                server->UnBindIP(oldIp.GetString(), true);
                return server->SetIP(card, bytes) == 0;
            }
        // Only an empty list is asked for again; a filled list without oldIp ends the search at
        // once.
        return false;
    }
    return false;
}

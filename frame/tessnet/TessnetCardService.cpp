#include "TessnetCardService.h"
#include "MarkNetProvider.h"
#include "MarkShapeBinding.h"
#include "UDPServer.h"

void CTessnetCardService::InstallMarkShapes()
{
    InstallMarkShapeBinding();
}

void CTessnetCardService::InstallMarkNetCards()
{
    CMarkNetProvider::Install();
}

void CTessnetCardService::SetNeedFindCard(bool bNeed)
{
    if (CUDPServer* server = CUDPServer::GetInstance())
        server->SetNeedFindCard(bNeed);
}

void CTessnetCardService::StopCardService()
{
    if (CUDPServer* server = CUDPServer::GetInstance())
        server->Stop();
}

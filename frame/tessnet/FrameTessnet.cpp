// The frame's calls into the network card service, kept apart so that only
// the program (not the frame's tests) loads the service.
#include "FrameCalls.h"
#include "MarkNetProvider.h"
#include "UDPServer.h"

void SetNeedFindCard(bool bNeed)
{
    if (CUDPServer* server = CUDPServer::GetInstance())
        server->SetNeedFindCard(bNeed);
}

void InstallMarkNetCards()
{
    CMarkNetProvider::Install();
}

void StopCardService()
{
    if (CUDPServer* server = CUDPServer::GetInstance())
        server->Stop();
}

#include "FrameCardService.h"

namespace {
CFrameCardService g_defaultService;
CFrameCardService* g_pService = &g_defaultService;
}  // namespace

void CFrameCardService::Install(CFrameCardService* pService)
{
    g_pService = pService ? pService : &g_defaultService;
}

CFrameCardService& CFrameCardService::Get()
{
    return *g_pService;
}

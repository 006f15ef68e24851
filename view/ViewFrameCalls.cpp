/*
 * One global pointer, never null, picks the object that every Get call returns.
 */
#include "ViewFrameCalls.h"

namespace {
CViewFrameCalls g_defaultCalls;
CViewFrameCalls* g_pCalls = &g_defaultCalls;
}  // namespace

CViewFrameCalls& CViewFrameCalls::Get()
{
    return *g_pCalls;
}

void CViewFrameCalls::Install(CViewFrameCalls* calls)
{
    g_pCalls = calls ? calls : &g_defaultCalls;
}

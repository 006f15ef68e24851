/*
 * Keeps the installed start-up hooks in one pointer that is never null, since installing null
 * selects the default object.
 */
#include "AppStartup.h"

namespace kvt::app {
namespace {
CAppStartup g_defaultStartup;
CAppStartup* g_pStartup = &g_defaultStartup;
}  // namespace

void InstallAppStartup(CAppStartup* pStartup)
{
    g_pStartup = pStartup ? pStartup : &g_defaultStartup;
}

CAppStartup& AppStartup()
{
    return *g_pStartup;
}
}  // namespace kvt::app

#include "Twain.h"

#include <dlfcn.h>

#include <string>

#include "Messages.h"

namespace {
std::string& LibraryName()
{
    static std::string s_name = "libsane.so.1";
    return s_name;
}
}  // namespace

CTwain::~CTwain()
{
    UnloadTwain();
}

void CTwain::SetTwainLibraryName(const char* pszName)
{
    LibraryName() = pszName ? pszName : "";
}

int CTwain::InitTwain(HWND hWnd)
{
    if (m_hTwainDLL && m_pDSMProc)
        return 1;
    m_bSourceSelected = m_bDSMOpen = m_bSourceOpen = m_bSourceEnabled = m_bModalUI = 0;
    m_nImageCount = 0;
    if (!hWnd || !IsWindow(hWnd))
        return 0;
    m_hMessageWnd = hWnd;
    // Loading runs no backend: the manager is opened only when a scan asks.
    m_hTwainDLL = dlopen(LibraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_hTwainDLL) {
        m_pDSMProc = reinterpret_cast<DSMEntryProc>(dlsym(m_hTwainDLL, "sane_init"));
        if (!m_pDSMProc) {
            dlclose(m_hTwainDLL);
            m_hTwainDLL = nullptr;
        }
    }
    return (m_hTwainDLL && m_pDSMProc) ? 1 : 0;
}

void CTwain::ReleaseTwain()
{
    if (!m_bDSMOpen || !m_hTwainDLL)
        return;
    if (auto exitProc = reinterpret_cast<decltype(&sane_exit)>(dlsym(m_hTwainDLL, "sane_exit")))
        exitProc();
    m_bDSMOpen = 0;
}

void CTwain::UnloadTwain()
{
    if (!m_hTwainDLL)
        return;
    ReleaseTwain();
    dlclose(m_hTwainDLL);
    m_hTwainDLL = nullptr;
    m_pDSMProc = nullptr;
}

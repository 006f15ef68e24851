// What the application object asks of the program's upper layers while it
// starts and routes keys: the main frame, the document template, the shell
// command, menu captions, the first-start guide and the shortcut manager.
// The program installs the frame's implementation before the application
// starts; the defaults leave each step out, so the application object runs
// on its own (tests, a build without the frame).
#pragma once

#include <string>

#include "WinTypes.h"

class CFrameWnd;

class CAppStartup {
public:
    virtual ~CAppStartup() = default;

    // The main frame (owned by the caller), created but not yet loaded; null
    // lets the application use a plain frame.
    virtual CFrameWnd* CreateMainFrame() { return nullptr; }
    // Registers the document template for the menu resource; false stops the start.
    virtual bool CreateDocTemplate(unsigned /*menuId*/) { return true; }
    // The shell command: a new document when keepOpen, or open path (true when opened).
    virtual void OpenNewDocument(bool /*keepOpen*/) {}
    virtual bool OpenDocument(const std::wstring& /*path*/) { return false; }
    // Binds an opened document to a marking card (non-zero = bound).
    virtual int AssocDocToDev(const std::wstring& /*path*/, const std::wstring& /*devId*/) { return 0; }
    virtual void SetMenuCaptions() {}
    virtual void RunFirstStartGuide() {}
    // The shortcut manager: true when the key was handled.
    virtual bool ShortCutProcessKey(WORD /*key*/, bool /*ctrl*/, bool /*shift*/, bool /*alt*/, bool /*focusIsEdit*/)
    {
        return false;
    }
    // The key bound to a shortcut function; 0 when unbound.
    virtual WORD ShortCutKeyOfFunc(UINT /*funcId*/) { return 0; }
};

namespace kvt::app {
// Installs the upper layers' implementation (not owned; it outlives the
// application's run). Null restores the defaults.
void InstallAppStartup(CAppStartup* pStartup);
CAppStartup& AppStartup();
}  // namespace kvt::app

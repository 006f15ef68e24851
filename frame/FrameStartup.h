// The frame's side of the application's start-up: the main frame, the
// document template with its tabbed child frames, the shell command, menu
// captions and the shortcut manager's key routing.
#pragma once

#include "AppStartup.h"

class CFrameStartup : public CAppStartup {
public:
    CFrameWnd* CreateMainFrame() override;
    bool CreateDocTemplate(unsigned menuId) override;
    void OpenNewDocument(bool keepOpen) override;
    bool OpenDocument(const std::wstring& path) override;
    int AssocDocToDev(const std::wstring& path, const std::wstring& devId) override;
    void SetMenuCaptions() override;
    void RunFirstStartGuide() override;
    bool ShortCutProcessKey(WORD key, bool ctrl, bool shift, bool alt, bool focusIsEdit) override;
    WORD ShortCutKeyOfFunc(UINT funcId) override;
};

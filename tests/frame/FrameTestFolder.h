// A temporary program folder for the main-frame tests: "config" with a
// complete, empty "KvtCAD.cfg" (the frame's writes stay in memory until
// saved), "work" as the current folder and a data folder of its own for the
// file types. Everything goes back when it ends. With it, the start and end
// of a frame test's application and main frame.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BaseMarkMgr.h"
#include "FrameIds.h"
#include "IniFile.h"
#include "MultiDocTemplate.h"
#include "TestProgramFolder.h"

class FrameTestFolder {
public:
    explicit FrameTestFolder(const char* prefix) : m_folder(prefix)
    {
        std::filesystem::create_directories(m_folder.Dir() / "work");
        m_folder.WriteConfig();
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.Dir() / "work");
        ::setenv("XDG_DATA_HOME", m_folder.At("xdg").c_str(), 1);
    }
    ~FrameTestFolder()
    {
        std::filesystem::current_path(m_oldCwd);
        ::unsetenv("XDG_DATA_HOME");
    }
    FrameTestFolder(const FrameTestFolder&) = delete;
    FrameTestFolder& operator=(const FrameTestFolder&) = delete;

    const std::filesystem::path& Dir() const { return m_folder.Dir(); }

private:
    kvttest::TestProgramFolder m_folder;
    std::filesystem::path m_oldCwd;
};

// Starts a frame test's application and main frame: the frame loaded as the
// application's main window, with one document template, which the
// application owns; null when the frame cannot be loaded.
template <class App, class Frame>
CMultiDocTemplate* StartFrameTest(std::unique_ptr<App>& app, std::unique_ptr<Frame>& frame, const wchar_t* appName,
                                  UINT templateId, const CRuntimeClass* doc, const CRuntimeClass* child,
                                  const CRuntimeClass* view)
{
    app = std::make_unique<App>(appName);
    frame = std::make_unique<Frame>();
    if (!frame->LoadFrame(IDR_MAINFRAME))
        return nullptr;
    app->m_pMainWnd = frame.get();
    auto* drawings = new CMultiDocTemplate(templateId, doc, child, view);
    app->AddDocTemplate(drawings);
    return drawings;
}

// Ends a frame test's frame and application: their documents closed without
// asking, the window destroyed, both objects freed.
template <class App, class Frame>
void EndFrameTest(std::unique_ptr<App>& app, std::unique_ptr<Frame>& frame)
{
    if (app)
        app->CloseAllDocuments(TRUE);
    if (frame && frame->m_hWnd)
        frame->DestroyWindow();
    frame.reset();
    app.reset();
}

// Logins on, and the drafting user's rights 0 to 8 ('1' held) in the
// configuration the frame reads them from when it is made.
inline void SetDraftRights(const wchar_t* draftRights)
{
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg");
    ini.SetInt(L"ORVCAD_CFG", L"ENUSERPSW", 1);
    ini.SetInt(L"ORVCAD_CFG", L"ADMINPOWER", 3);
    for (int r = 0; r < 9; ++r) {
        CString key;
        key.Format(L"vDRAFTv%d", r);
        ini.SetString(L"ORVCAD_CFG", key, CString(draftRights[r] == L'1' ? L"1" : L"0"));
    }
}

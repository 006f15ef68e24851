// What the main frame's source files share: its configuration file, pane
// sizes and small helpers.
#pragma once

#include "FrameIds.h"
#include "Lang.h"
#include "Logger.h"
#include "OrvCADApp.h"
#include "ParaMgr.h"
#include "String.h"

namespace kvt::frame {

inline const wchar_t* const kConfigFile = L"config/KvtCAD.cfg";
// The marking pane's height at 96 dpi: its title, two rows of controls and the status line.
inline constexpr int kMarkMcdPaneHeight = 112;
inline constexpr int kUserToolBarCount = ID_USER_TOOLBAR_LAST - ID_USER_TOOLBAR_FIRST + 1;

inline CString LangText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

inline void Log(int level, const wchar_t* text)
{
    CLogger::Instance()->Log(level, L"%s", text);
}

inline COrvCADApp* App()
{
    return dynamic_cast<COrvCADApp*>(AfxGetApp());
}

inline const tagSysPar& SysPar()
{
    return CParaMgr::Instance()->m_SysPar;
}

// The button ids of the frame's toolbar resources.
void RegisterToolBarResources();

}  // namespace kvt::frame

// What the main frame's source files share: its configuration file, pane
// sizes and small helpers.
#pragma once

#include "FrameIds.h"
#include "Lang.h"
#include "Logger.h"
#include "OrvCADApp.h"
#include "ParaMgr.h"
#include "String.h"
#include "UiTextSource.h"

namespace kvt::frame {

inline const wchar_t* const kConfigFile = L"config/KvtCAD.cfg";
// The marking pane's height at 96 dpi: its title, two rows of controls and the status line.
inline constexpr int kMarkMcdPaneHeight = 112;
// The first widths at 96 dpi of the object list and property pane column and
// of the pen list: their labels and fields fit in English and in Chinese.
inline constexpr int kPropPaneWidth = 230;
inline constexpr int kPenPaneWidth = 240;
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

// A prompt of the language table with a place (%s) for a document's name.
inline CString LangTextOf(const wchar_t* key, const wchar_t* fallback, const CString& name)
{
    CString text;
    text.Format(kvt::UiFormat(key, fallback), name.GetString());
    return text;
}
inline CString SavePromptText(const CString& docTitle)
{
    return LangTextOf(L"IDS_SAVE_OR_NOT", L"Save the changes of %s?", docTitle);
}
inline CString GiveUpSaveText(const CString& docTitle)
{
    return LangTextOf(L"IDC_GIVE_UP_SAVE", L"Give up the changes of %s?", docTitle);
}

// The button ids of the frame's toolbar resources.
void RegisterToolBarResources();

}  // namespace kvt::frame

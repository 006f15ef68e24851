// Fixed rules of the main frame that do not need its window: the start-up
// gate of the devices, the display scale, the status-bar pane widths, the
// status-bar prompts, Tab cycling of the documents and the file hand-over
// of a second instance.
#pragma once

#include <array>

#include "Messages.h"
#include "String.h"
#include "WinTypes.h"

// 1 unless section and key "OnBnClickedCheckCloseMarkMod" of the plain INI
// file iniPath ("./Config.ini") hold a non-zero number.
int ReadDevicesMayOpen(const char* iniPath);

// The display scale of the horizontal and vertical logical pixels per inch:
// 1.25, 1.5, 2.0 for equal 120, 144, 192; 1.0 otherwise.
float DpiScaleFor(int dpiX, int dpiY);

// Widths of the six status-bar panes at scale s (truncated).
std::array<int, 6> StatusPaneWidths(float s);

// The language key of a command's status-bar prompt; nullptr when the
// command has none. Command ID_FILE_CLEAN_RECENT has the fixed text of FramePromptFixedText.
const wchar_t* FramePromptKey(UINT nID);
const wchar_t* FramePromptFixedText(UINT nID);

// The tab to activate on Tab (forward) or Ctrl+Tab (back) from tab active
// of count tabs, wrapping at both ends.
int NextDocumentTab(int active, int count, bool back);

// The path a second instance handed over: the first cbData / 2 UTF-16 code
// units of lpData (no terminating zero expected); empty without data.
CString PathFromCopyData(const COPYDATASTRUCT* data);

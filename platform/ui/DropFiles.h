// Files dropped on a window: what WM_DROPFILES carries (an HDROP), read with
// DragQueryFile and released with DragFinish.
#pragma once

#include <string>
#include <vector>

#include "WinTypes.h"

typedef void* HDROP;

namespace kvt {
struct tagDropFiles {
    std::vector<std::wstring> paths;
    bool bFinished = false;
};
// The dropped paths in drop order (no length limit).
const std::vector<std::wstring>& GetDroppedFiles(HDROP hDrop);
}  // namespace kvt

// iFile 0xFFFFFFFF: the number of files; otherwise copies path iFile into
// buf (cch characters with the terminator; null buf: the length needed).
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPWSTR buf, UINT cch);
// The drop is handled (the data belongs to the window layer).
void DragFinish(HDROP hDrop);

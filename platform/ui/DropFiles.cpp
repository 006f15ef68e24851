/*
 * Reads the path list behind an HDROP and marks the drop as finished without freeing it; a null
 * handle reads as an empty list.
 */
#include "DropFiles.h"

#include <algorithm>
#include <cwchar>

namespace kvt {
const std::vector<std::wstring>& GetDroppedFiles(HDROP hDrop)
{
    static const std::vector<std::wstring> none;
    return hDrop ? static_cast<tagDropFiles*>(hDrop)->paths : none;
}
}  // namespace kvt

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPWSTR buf, UINT cch)
{
    const std::vector<std::wstring>& paths = kvt::GetDroppedFiles(hDrop);
    if (iFile == 0xFFFFFFFF)
        return UINT(paths.size());
    if (iFile >= paths.size())
        return 0;
    const std::wstring& p = paths[iFile];
    if (!buf || cch == 0)
        return UINT(p.size());
    // One place is kept for the terminator: with cch 4, a 10-character path copies 3 characters
    // and returns 3.
    const size_t n = std::min<size_t>(p.size(), cch - 1);
    std::wmemcpy(buf, p.data(), n);
    buf[n] = 0;
    return UINT(n);
}

void DragFinish(HDROP hDrop)
{
    if (hDrop)
        static_cast<kvt::tagDropFiles*>(hDrop)->bFinished = true;
}

#include "WndRegistry.h"

#include <mutex>
#include <unordered_map>

namespace kvt {
namespace {
std::mutex g_mutex;
std::unordered_map<HWND, CWnd*>& Table()
{
    static std::unordered_map<HWND, CWnd*> table;
    return table;
}
uintptr_t g_nextHandle = 0x10000;
}  // namespace

HWND AllocWindowHandle(CWnd* pWnd)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    HWND h = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 4;
    Table()[h] = pWnd;
    return h;
}

void RebindWindowHandle(HWND hWnd, CWnd* pWnd)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Table().find(hWnd);
    if (it != Table().end())
        it->second = pWnd;
}

void FreeWindowHandle(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Table().erase(hWnd);
}

CWnd* LookupWindowHandle(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Table().find(hWnd);
    return it == Table().end() ? nullptr : it->second;
}

}  // namespace kvt

/*
 * Ties window handles to their CWnd objects and gives each handle a message target, so messages
 * aimed at a bare handle reach its window. A message looks up the object only when it runs on the
 * UI thread, so a handle rebound or freed meanwhile is honoured. One mutex guards the table.
 */
#include "WndRegistry.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "UiThread.h"
#include "Wnd.h"

namespace kvt {
namespace {
std::mutex g_mutex;
std::unordered_map<HWND, CWnd*>& Table()
{
    static std::unordered_map<HWND, CWnd*> table;
    return table;
}

// Lets the platform's PostMessageW/SendMessageW reach a window of this layer.
class CWndMessageTarget : public IMessageTarget {
public:
    HWND m_hWnd = nullptr;
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Copied so that the queued call does not depend on this target still existing.
        const HWND h = m_hWnd;
        return PostToUiThread([h, message, wParam, lParam] {
            if (CWnd* p = CWnd::FromHandle(h))
                p->WindowProc(message, wParam, lParam);
        });
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const HWND h = m_hWnd;
        // Stays 0 when the handle has no window left.
        LRESULT r = 0;
        RunOnUiThread([&] {
            if (CWnd* p = CWnd::FromHandle(h))
                r = p->WindowProc(message, wParam, lParam);
        });
        return r;
    }
};
}  // namespace

HWND AllocWindowHandle(CWnd* pWnd)
{
    auto target = std::make_shared<CWndMessageTarget>();
    // Held from before the handle exists, so a lookup from another thread cannot miss the new
    // entry.
    std::lock_guard<std::mutex> lock(g_mutex);
    HWND h = RegisterMessageTarget(target);
    target->m_hWnd = h;
    Table()[h] = pWnd;
    return h;
}

void RebindWindowHandle(HWND hWnd, CWnd* pWnd)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Table().find(hWnd);
    // An unknown handle is ignored, not added.
    if (it != Table().end())
        it->second = pWnd;
}

void FreeWindowHandle(HWND hWnd)
{
    if (!hWnd)
        return;
    {
        // The entry goes first: a message still arriving through the target then finds no window
        // and is dropped.
        std::lock_guard<std::mutex> lock(g_mutex);
        Table().erase(hWnd);
    }
    UnregisterMessageTarget(hWnd);
}

CWnd* LookupWindowHandle(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Table().find(hWnd);
    return it == Table().end() ? nullptr : it->second;
}

}  // namespace kvt

/*
 * Maps window handles to message targets and delivers posts and sends through that map. The free
 * functions look the target up under the registry's lock, then call it with the lock released, so
 * a handler may itself register, unregister or send. The shared_ptr they hold keeps the target
 * alive for the call even if another thread unregisters it meanwhile.
 */
#include "Messages.h"

#include <mutex>
#include <unordered_map>

#include "Kernel.h"

namespace {

struct TargetRegistry {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<kvt::IMessageTarget>> targets;
    // Apart from the window layer's own numbers, never reused.
    uintptr_t next = 0x40000000;
};

TargetRegistry& Registry()
{
    static TargetRegistry* registry = new TargetRegistry;  // used by threads that may outlive main
    return *registry;
}

}  // namespace

namespace kvt {

HWND RegisterMessageTarget(std::shared_ptr<IMessageTarget> target)
{
    if (!target)
        return nullptr;
    TargetRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    uintptr_t value = r.next;
    // The first handles are 0x40000000 and 0x40000004; an erased value is not handed out again, so
    // a stale handle finds nothing.
    r.next += 4;
    r.targets.emplace(value, std::move(target));
    return reinterpret_cast<HWND>(value);
}

void UnregisterMessageTarget(HWND hwnd)
{
    // Declared before the guard, hence destroyed after it: a target's destructor that enters the
    // registry again would otherwise deadlock on the non-recursive mutex.
    std::shared_ptr<IMessageTarget> last;  // released outside the lock
    TargetRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.targets.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it != r.targets.end()) {
        last = std::move(it->second);
        r.targets.erase(it);
    }
}

std::shared_ptr<IMessageTarget> FindMessageTarget(HWND hwnd)
{
    TargetRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.targets.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == r.targets.end() ? nullptr : it->second;
}

}  // namespace kvt

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<kvt::IMessageTarget> target = kvt::FindMessageTarget(hwnd);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return target->Post(message, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<kvt::IMessageTarget> target = kvt::FindMessageTarget(hwnd);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return target->Send(message, wParam, lParam);
}

BOOL IsWindow(HWND hwnd)
{
    return kvt::FindMessageTarget(hwnd) ? TRUE : FALSE;
}

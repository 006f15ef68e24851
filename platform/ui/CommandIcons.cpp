/*
 * Keeps one process-wide table from command id to icon, guarded by a mutex. Setting an id again
 * replaces its icon, and lookups return a copy, never a reference into the table.
 */
#include "CommandIcons.h"

#include <map>
#include <mutex>

namespace kvt {
namespace {
std::mutex g_iconsMutex;
std::map<UINT, QIcon>& Icons()
{
    static std::map<UINT, QIcon> icons;
    return icons;
}
}  // namespace

void SetCommandIcon(UINT nID, const QIcon& icon)
{
    std::lock_guard<std::mutex> lock(g_iconsMutex);
    Icons()[nID] = icon;
}

QIcon CommandIcon(UINT nID)
{
    std::lock_guard<std::mutex> lock(g_iconsMutex);
    auto it = Icons().find(nID);
    return it == Icons().end() ? QIcon() : it->second;
}
}  // namespace kvt

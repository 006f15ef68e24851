/*
 * Finds message and command handlers by walking a chain of static tables, from the most derived
 * class to the root, and runs the one found. OnCmdMsg looks up the entry and then either reports
 * it, runs an update handler or runs a command handler.
 */
#include "CmdTarget.h"

#include "CmdUI.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The entry with a null pfn ends the table; the search loops stop on it, so each map needs
    // one.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e)
            if (e->nMessage == nMessage && nMessage != WM_COMMAND)
                return e;
    }
    return nullptr;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindCommandEntry(UINT nID, UINT nCode) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        // Both ends of the id range match, and the first match wins, so a derived class overrides
        // its base.
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e)
            if (e->nMessage == WM_COMMAND && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                return e;
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    const AFX_MSGMAP_ENTRY* e = FindCommandEntry(nID, (UINT)nCode);
    if (!e)
        return FALSE;
    if (pHandlerInfo)
        return TRUE;
    if ((UINT)nCode == CN_UPDATE_COMMAND_UI) {
        auto* pCmdUI = static_cast<CCmdUI*>(pExtra);
        e->pfn(this, nID, reinterpret_cast<LPARAM>(pCmdUI));
        // Set after the handler returns, because DoUpdate counts an update as done only with this
        // flag.
        if (pCmdUI)
            pCmdUI->m_bHandled = TRUE;
        return TRUE;
    }
    e->pfn(this, nID, reinterpret_cast<LPARAM>(pExtra));
    return TRUE;
}

// CCmdTarget: the root of everything that receives commands through a
// message map (windows, documents, the application).
#pragma once

#include "MessageMap.h"
#include "Object.h"

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Runs the handler of command nID for notification nCode. For
    // CN_UPDATE_COMMAND_UI pExtra is the CCmdUI*. When pHandlerInfo is not
    // null only asks whether a handler exists. TRUE when handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The map entry for a window message, searching base maps; null when none.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage) const;
    const AFX_MSGMAP_ENTRY* FindCommandEntry(UINT nID, UINT nCode) const;
};

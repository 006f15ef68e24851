/*
 * Records the state of a command element and refreshes it by sending itself to a target as an
 * update request.
 */
#include "CmdUI.h"

#include "CmdTarget.h"

void CCmdUI::Enable(BOOL bOn)
{
    m_bEnabled = bOn ? TRUE : FALSE;
}

void CCmdUI::SetCheck(int nCheck)
{
    m_nCheck = nCheck;
}

void CCmdUI::SetRadio(BOOL bOn)
{
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    m_bTextSet = TRUE;
    m_strText = lpszText;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget)
        return FALSE;
    m_bHandled = FALSE;
    if (pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr) && m_bHandled)
        return TRUE;
    if (bDisableIfNoHndler) {
        int dummy = 0;
        // The non-null last argument makes this a query: OnCmdMsg reports whether a command
        // handler exists without running it.
        BOOL hasCommand = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &dummy);
        Enable(hasCommand);
    }
    return FALSE;
}

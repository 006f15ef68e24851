// The frame's part of the drawing-tool commands: the offset pane goes, a
// drawing toolbar is on screen and the frame is laid out again, whichever
// way the tool was chosen; the tool commands without a drawing; and the
// pick-tool command the rest of the program calls.
#include "CadToolKinds.h"
#include "CmdUI.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "Lang.h"
#include "MainFrame.h"
#include "OrvCADView.h"

void CMainFrame::RunToolSteps(bool bNodeEdit)
{
    if (bNodeEdit && m_wndNodeEditBar.GetSafeHwnd() && !m_wndNodeEditBar.IsVisible())
        ShowPane(&m_wndNodeEditBar, TRUE, FALSE, TRUE);
    if (m_paneOffset.GetSafeHwnd() && m_paneOffset.IsVisible())
        ShowPane(&m_paneOffset, FALSE, FALSE, FALSE);
    // One of the two drawing toolbars stays on screen.
    if (m_paneObjToolBar.GetSafeHwnd() && !m_paneObjToolBar.IsVisible() &&
        !(m_wndDrawBar.GetSafeHwnd() && m_wndDrawBar.IsVisible()))
        ShowPane(&m_paneObjToolBar, TRUE, FALSE, TRUE);
    RecalcLayout();
    m_bRedraw = 1;
}

void CMainFrame::OnToolPick()
{
    if (auto* view = dynamic_cast<COrvCADView*>(GetActiveView()))
        view->ReturnToPick();
    else
        RunToolSteps(false);
}

// The active view answers its tool commands; they reach the frame when no
// drawing is open (a shortcut, the middle toolbar).
void CMainFrame::OnToolCommandNoView(UINT nID)
{
    if (auto* view = dynamic_cast<COrvCADView*>(GetActiveView())) {
        view->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
        return;
    }
    // Node editing shows its toolbar even before a drawing is there.
    if (nID == ID_TOOL_EDITNODE) {
        if (m_wndNodeEditBar.GetSafeHwnd() && !m_wndNodeEditBar.IsVisible())
            ShowPane(&m_wndNodeEditBar, TRUE, FALSE, TRUE);
        return;
    }
    RunToolSteps(false);
}

void CMainFrame::OnUpdateToolCommandNoView(CCmdUI* pCmdUI)
{
    if (const CommandRow* row = FindCommand(pCmdUI->m_nID); row && row->pszMenuKey)
        pCmdUI->SetText(CLang::Instance()->GetString(row->pszMenuKey));
    pCmdUI->Enable(FALSE);
}

// The main frame's fixed-ratio zoom: the menu of the status bar's zoom pane
// (fit, 1/4 to 8 times, a typed ratio) and the typed ratio itself. The view
// answers the fixed ratios and fit (its message map).
#include <QPoint>
#include <QStatusBar>
#include <QWidget>

#include "CmdUI.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "InputNumDlg.h"
#include "Lang.h"
#include "MainFrame.h"
#include "Menu.h"
#include "OnUi.h"
#include "OrvCADView.h"

namespace {

// Both ids are matched elsewhere: the menu id links RegisterZoomMenu to LoadMenu, and the pane id
// is what GetItemID must return for a click to open the menu.
const UINT kZoomMenuId = 541;
const UINT kZoomPaneId = 382;

// The static initialiser makes the registration happen once, at the first click that needs it. The
// item texts stay empty here because OnStatusBarClick fills them in on each opening.
void RegisterZoomMenu()
{
    static const bool once = [] {
        using kvt::MenuItemDef;
        auto item = [](UINT id) { return MenuItemDef{MF_STRING, id, L"", {}}; };
        kvt::RegisterMenuResource(kZoomMenuId,
                                  {MenuItemDef{MF_POPUP,
                                               0,
                                               L"",
                                               {item(ID_ZOOM_FIT), item(ID_ZOOM_FACTOR_FIRST), item(ID_ZOOM_FACTOR_2),
                                                item(ID_ZOOM_FACTOR_3), item(ID_ZOOM_FACTOR_4), item(ID_ZOOM_FACTOR_5),
                                                item(ID_ZOOM_FACTOR_LAST), item(ID_ZOOM_INPUT)}}});
        return true;
    }();
    (void)once;
}

// A command with no table row, or a row without a menu key, gets the typed ratio's text, so
// GetString is not handed a null key from here.
const wchar_t* ZoomItemKey(UINT id)
{
    const CommandRow* row = FindCommand(id);
    return row && row->pszMenuKey ? row->pszMenuKey : L"IDS_ZOOM_TYPED";
}

}  // namespace

// FALSE means the click was not on a visible status bar. On the bar the result is TRUE, even when
// another pane was hit or the menu could not be loaded.
BOOL CMainFrame::OnStatusBarClick(POINT ptScreen)
{
    QStatusBar* bar = m_wndStatusBar.m_hWnd ? m_wndStatusBar.GetStatusBar() : nullptr;
    if (!bar)
        return FALSE;
    int pane = -1;
    QPoint menuAt;
    const bool onBar = kvt::OnUi<bool>([&] {
        const QPoint local = bar->mapFromGlobal(QPoint(ptScreen.x, ptScreen.y));
        if (!bar->isVisible() || !bar->rect().contains(local))
            return false;
        pane = m_wndStatusBar.HitTest(POINT{local.x(), local.y()});
        // The menu opens 3 pixels left of the click and 180 above the bar's top edge: a click at
        // local x 200 gives local (197, -180).
        menuAt = bar->mapToGlobal(QPoint(local.x() - 3, -180));
        return true;
    });
    if (!onBar)
        return FALSE;
    if (pane < 0 || pane > 4 || m_wndStatusBar.GetItemID(pane) != kZoomPaneId)
        return TRUE;
    RegisterZoomMenu();
    CMenu menu;
    if (!menu.LoadMenu(kZoomMenuId))
        return TRUE;
    if (CMenu* popup = menu.GetSubMenu(0)) {
        for (int i = 0; i < popup->GetMenuItemCount(); ++i) {
            const UINT id = popup->GetMenuItemID(i);
            // The texts are looked up at each opening, so they come from the language table as it
            // is now; passing id again keeps the command unchanged.
            popup->ModifyMenu(id, MF_BYCOMMAND | MF_STRING, id, CLang::Instance()->GetString(ZoomItemKey(id)));
        }
        popup->TrackPopupMenu(TPM_LEFTALIGN, menuAt.x(), menuAt.y(), this);
    }
    return TRUE;
}

void CMainFrame::OnZoomInput()
{
    auto* view = dynamic_cast<COrvCADView*>(GetActiveView());
    if (!view)
        return;
    CInputNumDlg dlg(m_fMinZoomScale, m_fMaxZoomScale);
    dlg.m_strPrompt = CLang::Instance()->GetString(L"IDS_STATUSBAR_SET_ZOOMFACTOR");
    // The current zoom is offered only when it is not below the minimum and the range is not
    // reversed. With a minimum of 0.1, a zoom of 0.05 leaves the dialog's own start value.
    if (!(m_fMinZoomScale > view->m_fZoomScale || m_fMinZoomScale > m_fMaxZoomScale))
        dlg.m_dInitValue = view->m_fZoomScale;
    // The typed ratio is relative to the view's base scale: 2 typed with a base scale of 1.5 calls
    // ApplyZoom with 3.
    if (dlg.DoModal() == IDOK)
        view->ApplyZoom(float(dlg.m_dValue * view->GetBaseScale()));
    view->UpdateStatusBar();
}

void CMainFrame::OnUpdateZoomInput(CCmdUI* pCmdUI)
{
    pCmdUI->SetText(CLang::Instance()->GetString(L"IDS_ZOOM_TYPED"));
    pCmdUI->Enable(dynamic_cast<COrvCADView*>(GetActiveView()) != nullptr);
}

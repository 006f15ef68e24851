// The main frame's toolbars, menus and their captions, the bars' context menu and customisation, the bar and help
// commands.
#include "MainFrame.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>

#include "AppLookPalette.h"
#include "BaseShape.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "DlgMarkMcd.h"
#include "DlgMarkMgr.h"
#include "Document.h"
#include "ExeAttachPrag.h"
#include "FileTypes.h"
#include "Files.h"
#include "FrameMarkState.h"
#include "FrameMenus.h"
#include "FrameShortCuts.h"
#include "FrameTimerLogic.h"
#include "IniFile.h"
#include "KeyState.h"
#include "Lang.h"
#include "Logger.h"
#include "MDIChildWnd.h"
#include "MainFrameRules.h"
#include "MainFrameShared.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "Menu.h"
#include "ModuleFolder.h"
#include "OnUi.h"
#include "OrvCADApp.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "SplashWnd.h"
#include "TcpMark.h"
#include "ToolBarIcons.h"
#include "UiTextSource.h"
#include "UiThread.h"
#include "UserRights.h"
#include "View.h"

using namespace kvt::frame;

// Creates the menu bar and then the toolbars of the table, loading buttons and icons for each. The
// result is true only if every bar was created and loaded. To add a toolbar, add a row here, a
// caption in SetToolBarCaptions and a place in ApplyDefaultToolBarLayout.
bool CMainFrame::CreateToolBars()
{
    RegisterToolBarResources();
    if (!m_wndMenuBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, ID_MENUBAR))
        return false;
    struct Bar {
        CMyMFCToolBar* pBar;
        UINT nID;
        UINT nRes;
        // Decides only whether the bar is created with WS_VISIBLE; the node edit and sort bars
        // start hidden.
        bool bVisible;
    } bars[] = {
        {&m_wndToolBar, IDW_TOOLBAR_STANDARD, IDR_MAINFRAME, true},
        {&m_wndAlignBar, IDW_TOOLBAR_ALIGN, IDR_TOOLBAR_ALIGN, true},
        {&m_wndAssistBar, IDW_TOOLBAR_ASSIST, IDR_TOOLBAR_ASSIST, true},
        {&m_wndZoomBar, IDW_TOOLBAR_ZOOM, IDR_TOOLBAR_ZOOM, true},
        {&m_wndDrawBar, IDW_TOOLBAR_DRAW, IDR_TOOLBAR_DRAW, true},
        {&m_wndNodeEditBar, IDW_TOOLBAR_NODEEDIT, IDR_TOOLBAR_NODEEDIT, false},
        {&m_wndSortBar, IDW_TOOLBAR_SORT, IDR_TOOLBAR_SORT, false},
    };
    bool ok = true;
    for (const Bar& bar : bars) {
        const DWORD style = WS_CHILD | CBRS_GRIPPER | CBRS_ALIGN_ANY | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC |
                            (bar.bVisible ? WS_VISIBLE : 0);
        if (!bar.pBar->CreateEx(this, TBSTYLE_FLAT, style, RECT{1, 1, 1, 1}, bar.nID)) {
            if (bar.pBar == &m_wndSortBar)
                return false;
            // A bar that can't be created doesn't stop the others, but the failure is remembered
            // for the return value.
            ok = false;
            continue;
        }
        const bool loaded = bar.pBar->LoadToolBar(bar.nRes) != FALSE;
        if (loaded)
            SetToolBarIcons(*bar.pBar);
        // Once false, ok stays false: if one bar fails to load and the next succeeds, true &&
        // false still gives false. A bar that failed to load keeps its window but gets no icons.
        ok = loaded && ok;
    }
    return ok;
}

void CMainFrame::SetToolBarCaptions()
{
    // Docking has to be enabled on the frame before ApplyDefaultToolBarLayout docks any bar.
    EnableDocking(CBRS_ALIGN_ANY);
    m_wndMenuBar.SetWindowText(LangText(L"MENU_VIEW_SYS"));
    m_wndToolBar.SetWindowText(LangText(L"IDS_STANDARD"));
    m_wndToolBar.EnableCustomizeButton(TRUE, ID_VIEW_CUSTOMIZE, LangText(L"IDS_CUSTOMIZED"));
    m_wndAlignBar.SetWindowText(LangText(L"MENU_VIEW_ALL"));
    m_wndAssistBar.SetWindowText(LangText(L"MENU_VIEW_ASS"));
    m_wndZoomBar.SetWindowText(LangText(L"MENU_VIEW_ZOOM"));
    m_wndDrawBar.SetWindowText(LangText(L"MENU_Draw_TOOL_BAR"));
    m_wndNodeEditBar.SetWindowText(LangText(L"MENU_TOOL_EDIT"));
    m_wndSortBar.SetWindowText(LangText(L"MENU_MODI_RESORT_BAR"));
    // The default layout and the stored 0 go together: without a mark manager the bars get their
    // captions only.
    if (m_pMarkMgr) {
        ApplyDefaultToolBarLayout();
        CBaseMarkMgr::InstanceOfIni(kConfigFile).SetInt(L"SYSPAR", L"bFirstInitToolBar", 0);
    }
}

void CMainFrame::ApplyDefaultToolBarLayout()
{
    // The standard bar is docked first, so the other top bars join a dock site that already holds
    // it, in the order of the list below.
    DockPane(&m_wndToolBar, AFX_IDW_DOCKBAR_TOP);
    DockPane(&m_wndDrawBar, AFX_IDW_DOCKBAR_LEFT);
    for (CMyMFCToolBar* bar : {&m_wndZoomBar, &m_wndAssistBar, &m_wndAlignBar, &m_wndNodeEditBar, &m_wndSortBar})
        DockPane(bar, AFX_IDW_DOCKBAR_TOP);
}

void CMainFrame::SetMenuCaptions(bool bNoDocument)
{
    static const wchar_t* const noDoc[] = {L"IDS_MENU_FILE", L"MENU_VIEW_STATUS_BAR", L"MENU_AXIS",
                                           L"MENU_VIEW",     L"MENU_CALIB",           L"MENU_HELP"};
    static const wchar_t* const withDoc[] = {
        L"IDS_MENU_FILE", L"MENU_DRAW",  L"MENU_EDIT", L"MENU_MODI",  L"MENU_SPECIAL", L"MENU_VIEW_STATUS_BAR",
        L"MENU_AXIS",     L"MENU_LASER", L"MENU_VIEW", L"MENU_CALIB", L"MENU_HELP"};
    CMenu* menu = GetMenu();
    if (!menu)
        return;
    // The menu bar here has no system button of a maximised child: the
    // captions start at item 0 in both sets.
    const wchar_t* const* keys = bNoDocument ? noDoc : withDoc;
    // These counts must match the lengths of the two key arrays above, and the keys must stand in
    // the order of the menu's items, because captions are assigned purely by position. The loop
    // also stops at the menu's own item count, so a shorter menu is not overrun.
    const int count = bNoDocument ? 6 : 11;
    for (int i = 0; i < count && i < menu->GetMenuItemCount(); ++i) {
        // Changing an item replaces its type and id as well as its text, so a popup is given its
        // own submenu handle again and a plain item its own command id. Otherwise the caption
        // change would detach the submenu or the command.
        if (CMenu* sub = menu->GetSubMenu(i))
            menu->ModifyMenu(i, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub->m_hMenu), LangText(keys[i]));
        else
            menu->ModifyMenu(i, MF_BYPOSITION | MF_STRING, menu->GetMenuItemID(i), LangText(keys[i]));
    }
    DrawMenuBar();
    Invalidate();
    UpdateWindow();
}

void CMainFrame::OnUpdateFrameMenu(HMENU hMenuAlt)
{
    // Handles are compared before and after the base call, so captions are set only when the menu
    // was really switched. If the new one is the frame's default menu, the set without a document
    // is used.
    const HMENU before = GetMenu() ? GetMenu()->m_hMenu : nullptr;
    CMDIFrameWndEx::OnUpdateFrameMenu(hMenuAlt);
    // The frame's own menu stands while no document is open, the template's
    // while one is (switched by the child frames' activation and close).
    if (CMenu* menu = GetMenu(); menu && menu->m_hMenu != before)
        SetMenuCaptions(menu->m_hMenu == m_hMenuDefault);
}

LRESULT CMainFrame::OnToolbarContextMenu(WPARAM, LPARAM lParam)
{
    kvt::frame::RegisterToolBarPopupMenu();
    CMenu menu;
    if (!menu.LoadMenu(kvt::frame::kToolBarPopupMenuId))
        return 0;
    // The message packs the position into one value, x in the low word and y in the high word:
    // 0x00C80064 gives x 100 and y 200.
    const CPoint pt(lParam);
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, this);
    return 0;
}

BOOL CMainFrame::OnShowPopupMenu(CMenu* pMenuPopup)
{
    CMDIFrameWndEx::OnShowPopupMenu(pMenuPopup);
    return TRUE;
}

void CMainFrame::OnWindowManager()
{
    ShowWindowsDialog();
}

void CMainFrame::OnViewCustomize()
{
    m_pDlgCustomize = std::make_unique<CMFCToolBarsCustomizeDialog>(
        this, TRUE,
        AFX_CUSTOMIZE_MENU_SHADOWS | AFX_CUSTOMIZE_TEXT_LABELS | AFX_CUSTOMIZE_MENU_ANIMATIONS | AFX_CUSTOMIZE_NOHELP);
    // Set before Create, while the dialog has no window yet.
    m_pDlgCustomize->EnableUserDefinedToolbars();
    m_pDlgCustomize->Create();
}

LRESULT CMainFrame::OnToolbarCreateNew(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CBaseFrame::OnToolbarCreateNew(wParam, lParam);
    // The base class returns the new toolbar as a pointer in the result, or 0 when none was made.
    // User toolbars thus get the same customise button as the standard bar.
    if (auto* bar = reinterpret_cast<CMFCToolBar*>(result))
        bar->EnableCustomizeButton(TRUE, ID_VIEW_CUSTOMIZE, LangText(L"IDS_CUSTOMIZED"));
    return result;
}

BOOL CMainFrame::OnShowCustomizePane(CMenu* pMenuPane, UINT uiToolbarID)
{
    std::vector<CMFCToolBar*> bars = {&m_wndToolBar, &m_wndAlignBar,    &m_wndAssistBar, &m_wndZoomBar,
                                      &m_wndDrawBar, &m_wndNodeEditBar, &m_wndSortBar};
    // User toolbar slots may be empty, so only existing bars join the search.
    for (int i = 0; i < kUserToolBarCount; ++i)
        if (CMFCToolBar* user = GetUserToolBarByIndex(i))
            bars.push_back(user);
    for (CMFCToolBar* bar : bars)
        if (bar->m_hWnd && UINT(bar->GetDlgCtrlID()) == uiToolbarID)
            bar->AddDefaultButtonsToPane(pMenuPane);
    return TRUE;
}

// Maps a view command to its bar, for both the toggle and its update handler. If pRight is given,
// it receives the right from the command table, or -1 without a row there; for an unknown command
// it is left untouched. The sort bar has no entry, so its id gives null.
CBasePane* CMainFrame::GetBarOfCommand(UINT nID, int* pRight)
{
    struct Bar {
        UINT nID;
        CBasePane* pBar;
    } const bars[] = {
        {ID_VIEW_TOOLBAR, &m_wndToolBar},          {IDW_TOOLBAR_DRAW, &m_wndDrawBar},
        {ID_PANE_OBJTOOLBAR, &m_paneObjToolBar},   {IDW_TOOLBAR_ZOOM, &m_wndZoomBar},
        {IDW_TOOLBAR_ASSIST, &m_wndAssistBar},     {IDW_TOOLBAR_ALIGN, &m_wndAlignBar},
        {IDW_TOOLBAR_NODEEDIT, &m_wndNodeEditBar}, {ID_PANE_OBJLIST, &m_paneObjList},
        {ID_PANE_OBJPROP, &m_paneObjProp},         {ID_PANE_MARKOPR, &m_paneMarkOpr},
        {ID_PANE_MARKMCD, &m_paneMarkMcd},         {ID_PANE_DUIJIAO, &m_paneFocus},
        {ID_VIEW_STATUS_BAR, &m_wndStatusBar},
    };
    for (const Bar& b : bars)
        if (b.nID == nID) {
            if (pRight) {
                const CommandRow* row = FindCommand(nID);
                *pRight = row ? row->nRight : -1;
            }
            return b.pBar;
        }
    return nullptr;
}

void CMainFrame::OnViewBar(UINT nID)
{
    CBasePane* bar = GetBarOfCommand(nID);
    // The focusing pane has a window only with the range finder.
    if (bar && bar->m_hWnd && (nID != ID_PANE_DUIJIAO || m_bHasFocusTool)) {
        // The new state is the opposite of the current one. Showing one drawing toolbar hides the
        // other, but hiding one does not bring the other back.
        const BOOL show = !bar->IsVisible();
        ShowPane(bar, show, FALSE, TRUE);
        // One of the two drawing toolbars at a time.
        if (show && nID == IDW_TOOLBAR_DRAW)
            ShowPane(&m_paneObjToolBar, FALSE, FALSE, FALSE);
        else if (show && nID == ID_PANE_OBJTOOLBAR)
            ShowPane(&m_wndDrawBar, FALSE, FALSE, FALSE);
    }
    RecalcLayout();
}

void CMainFrame::OnUpdateViewBar(CCmdUI* pCmdUI)
{
    // Starts at -1, which means that no right is required; 0 and above are checked against the
    // user's rights.
    int right = -1;
    CBasePane* bar = GetBarOfCommand(pCmdUI->m_nID, &right);
    if (!bar)
        return;
    if (pCmdUI->m_nID == ID_PANE_DUIJIAO && !m_bHasFocusTool) {
        // Without the range finder the item goes from its menu.
        if (pCmdUI->m_pMenu)
            pCmdUI->m_pMenu->DeleteMenu(ID_PANE_DUIJIAO, MF_BYCOMMAND);
        else
            pCmdUI->Enable(FALSE);
        // Nothing more may be done with the item, since it may just have been deleted from its
        // menu.
        return;
    }
    pCmdUI->SetText(LangText(FindCommand(pCmdUI->m_nID)->pszMenuKey));
    // The caption is set before this check, so an item disabled for lack of the right still shows
    // its text.
    if (right >= 0 && !IsHaveUserPower(right)) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(bar->IsVisible());
}

void CMainFrame::OnUpdateHelpItem(CCmdUI* pCmdUI)
{
    const CommandRow* row = FindCommand(pCmdUI->m_nID);
    // A command missing from the table falls back to the caption of the About item.
    const wchar_t* key = row ? row->pszMenuKey : FindCommand(ID_APP_ABOUT)->pszMenuKey;
    if (pCmdUI->m_nID == ID_LOCK_LAYOUT) {
        // The lock item names the action it will perform: while the layout is locked it is checked
        // and reads as unlock. Without an application object it counts as unlocked.
        const bool locked = App() && App()->m_bLockWorkspace;
        pCmdUI->SetCheck(locked);
        if (locked)
            key = L"MENU_UNLOCK_WORKSPACE_LAYOUT";
    }
    pCmdUI->SetText(LangText(key));
}

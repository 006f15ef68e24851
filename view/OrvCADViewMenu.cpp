// COrvCADView: the right-button menu (repeat, cancel selection, the snap
// toggles, transform, cut, copy, paste) and the view's cut, copy and paste.
#include <QWidget>

#include "BaseFrame.h"
#include "CmdUI.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "Lang.h"
#include "Logger.h"
#include "Menu.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ViewFrameCalls.h"

namespace {

// Builds the right-button menus on first use and keeps their texts, check marks and enabled states
// in step with the view. ShowRightMenu loads the menu, fills its texts from the command table and
// language strings, sets the snap checks and then tracks it; ShowToolMenu does the same for the
// polyline and curve tools. The cut, copy and paste handlers and their update handler share
// IsEditCommandAllowed, so what is offered and what runs follow one rule. A copy sets the frame's
// shortcut-copy flag, which paste then requires.
const UINT kRightMenuId = 290;

// The menu's commands in order; their texts are the table's.
const UINT kMenuIds[] = {ID_EDIT_REPEAT,    ID_EDIT_CANCEL_SELECT, ID_SNAP_GRID, ID_SNAP_GUIDE, ID_SNAP_OBJECT,
                         ID_VIEW_TRANSFORM, ID_EDIT_CUT,           ID_EDIT_COPY, ID_EDIT_PASTE};

// The static's initialiser runs on the first call only, so later calls cost nothing and register
// nothing twice. Texts are left empty because ShowRightMenu fills them by id.
void RegisterRightMenu()
{
    static const bool once = [] {
        using kvt::MenuItemDef;
        auto item = [](UINT id) { return MenuItemDef{MF_STRING, id, L"", {}}; };
        const MenuItemDef sep{MF_SEPARATOR, 0, L"", {}};
        // The resource holds one popup that contains the items; ShowRightMenu fetches it as
        // submenu 0.
        kvt::RegisterMenuResource(
            kRightMenuId, {MenuItemDef{MF_POPUP,
                                       0,
                                       L"",
                                       {item(ID_EDIT_REPEAT), item(ID_EDIT_CANCEL_SELECT), sep, item(ID_SNAP_GRID),
                                        item(ID_SNAP_GUIDE), item(ID_SNAP_OBJECT), sep, item(ID_VIEW_TRANSFORM), sep,
                                        item(ID_EDIT_CUT), item(ID_EDIT_COPY), item(ID_EDIT_PASTE)}}});
        return true;
    }();
    (void)once;
}

CString MenuText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

// The drawing tools' menus: the polyline's first, the curve's second.
const UINT kToolMenuId = 560;

void RegisterToolMenus()
{
    // The order of the two popups matters: ShowToolMenu picks submenu 0 for the polyline and 1 for
    // the curve.
    static const bool once = [] {
        using kvt::MenuItemDef;
        auto item = [](UINT id) { return MenuItemDef{MF_STRING, id, L"", {}}; };
        kvt::RegisterMenuResource(
            kToolMenuId,
            {MenuItemDef{MF_POPUP, 0, L"PolyLineRButton", {item(ID_DRAW_FINISH_POLYLINE), item(ID_DRAW_INPUT_COOR)}},
             MenuItemDef{MF_POPUP, 0, L"BezierRButton", {item(ID_DRAW_FINISH_CURVE), item(ID_DRAW_CLOSE_CURVE)}}});
        return true;
    }();
    (void)once;
}

}  // namespace

// Gives an empty key for an id that is not in the table or has no menu key there.
CString COrvCADView::GetMenuTextKey(UINT nID)
{
    const CommandRow* row = FindCommand(nID);
    return row && row->pszMenuKey ? CString(row->pszMenuKey) : CString();
}

void COrvCADView::LoadRightMenu()
{
    RegisterRightMenu();
    // Loaded once and kept, so that OnUpdateEditCommand can go on changing the same menu's items.
    if (!m_Menu.m_hMenu)
        m_Menu.LoadMenu(kRightMenuId);
}

void COrvCADView::ShowRightMenu(CPoint screen)
{
    LoadRightMenu();
    CMenu* popup = m_Menu.m_hMenu ? m_Menu.GetSubMenu(0) : nullptr;
    if (!popup) {
        CLogger::Instance()->Log(2, L"COrvCADView_ShowRightMenu_m_hMenu == NULL");
        return;
    }
    for (int i = 0; i < popup->GetMenuItemCount(); ++i) {
        const UINT id = popup->GetMenuItemID(i);
        // A separator has id 0 and a nested popup reports -1; neither can be addressed by command.
        // Looking the texts up at each showing lets them follow a language change.
        if (id != 0 && id != UINT(-1))
            popup->ModifyMenu(id, MF_BYCOMMAND | MF_STRING, id, MenuText(GetMenuTextKey(id)));
    }
    // Checks are set after the loop, as the flags passed to ModifyMenu there carry no check state.
    popup->CheckMenuItem(ID_SNAP_OBJECT, MF_BYCOMMAND | (*m_pbSnapObject ? MF_CHECKED : MF_UNCHECKED));
    popup->CheckMenuItem(ID_SNAP_GRID, MF_BYCOMMAND | (*m_pbSnapGrid ? MF_CHECKED : MF_UNCHECKED));
    popup->CheckMenuItem(ID_SNAP_GUIDE, MF_BYCOMMAND | (*m_pbSnapGuide ? MF_CHECKED : MF_UNCHECKED));
    // A shape drawn with a right click at its end shows no menu this once.
    static const int kDrawKinds[] = {3, 5, 6, 7, 11, 12};
    if (std::find(std::begin(kDrawKinds), std::end(kDrawKinds), m_nMenuToolKind) != std::end(kDrawKinds)) {
        // The remembered kind is swapped for the current one. If that is 1, this right click only
        // ended the drawing and is swallowed; as 1 is not in the list, the next click shows the
        // menu.
        m_nMenuToolKind = GetToolKind();
        if (m_nMenuToolKind == 1)
            return;
    }
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

// Without a client widget there is nothing to map by, and the point comes back unchanged.
CPoint COrvCADView::ToScreen(CPoint p) const
{
    QWidget* w = GetClientWidget();
    if (!w)
        return p;
    const QPoint g = w->mapToGlobal(QPoint(p.x, p.y));
    return CPoint(g.x(), g.y());
}

void COrvCADView::OnEditCut()
{
    if (IsEditCommandAllowed(ID_EDIT_CUT))
        CViewFrameCalls::Get().EditCut();
}

// Without a frame the user right is not asked for, but the edit lock still holds. Cut and copy
// need a selection with a tracker.
bool COrvCADView::IsEditCommandAllowed(UINT nID) const
{
    if ((m_pFrame && !m_pFrame->IsHaveUserPower(3)) || m_bEditLocked)
        return false;
    // Paste reads what a cut or copy of this program put aside.
    return nID == ID_EDIT_PASTE ? CViewFrameCalls::Get().GetShortcutCopy() : HasSelectedTracker() != 0;
}

void COrvCADView::OnEditCopy()
{
    if (!IsEditCommandAllowed(ID_EDIT_COPY))
        return;
    // This flag is what makes IsEditCommandAllowed accept a later paste.
    CViewFrameCalls::Get().SetShortcutCopy(true);
    if (auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument()))
        doc->CopyToClipboard();
}

void COrvCADView::OnEditPaste()
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument());
    if (!doc || !IsEditCommandAllowed(ID_EDIT_PASTE))
        return;
    doc->PasteFromClipboard();
    InvalidateShapeCache();
    Redraw();
}

void COrvCADView::OnUpdateEditCommand(CCmdUI* pCmdUI)
{
    const UINT id = pCmdUI->m_nID;
    pCmdUI->SetText(MenuText(GetMenuTextKey(id)));
    const bool on = IsEditCommandAllowed(id);
    pCmdUI->Enable(on);
    // The right-button menu is loaded when first shown; it follows from then on.
    if (CMenu* popup = m_Menu.m_hMenu ? m_Menu.GetSubMenu(0) : nullptr)
        popup->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void COrvCADView::OnUpdateSnapCommand(CCmdUI* pCmdUI)
{
    // An id other than grid or guide reads the object snap setting, so a new snap command needs
    // its own case here.
    const int* setting = pCmdUI->m_nID == ID_SNAP_GRID    ? m_pbSnapGrid
                         : pCmdUI->m_nID == ID_SNAP_GUIDE ? m_pbSnapGuide
                                                          : m_pbSnapObject;
    pCmdUI->SetCheck(*setting != 0);
    pCmdUI->SetText(MenuText(GetMenuTextKey(pCmdUI->m_nID)));
}

void COrvCADView::OnUpdateTransform(CCmdUI* pCmdUI)
{
    pCmdUI->SetText(MenuText(L"ID_SNAP_ROTATE"));
    pCmdUI->Enable(TRUE);
}

void COrvCADView::OnTransform()
{
    // A pick tool already current is kept; another tool is ended before the pane opens.
    if (!m_pCurTool || m_pCurTool->GetCadToolKind() != CAD_TOOL_PICK)
        SetPickTool();
    // The pane binds, re-reads every page and shows itself on Rotate.
    CViewFrameCalls::Get().ShowTransformPane(this, 2);
}

void COrvCADView::OnUpdateCloseFinish(CCmdUI* pCmdUI)
{
    pCmdUI->SetText(MenuText(L"MENU_POP_CLOSEFINISH"));
}

void COrvCADView::ShowToolMenu(CPoint screen)
{
    RegisterToolMenus();
    if (!m_ToolMenu.m_hMenu)
        m_ToolMenu.LoadMenu(kToolMenuId);
    // Tools other than the curve get the polyline's popup.
    CMenu* popup = m_ToolMenu.m_hMenu ? m_ToolMenu.GetSubMenu(GetToolKind() == CAD_TOOL_CURVE ? 1 : 0) : nullptr;
    if (!popup)
        return;
    for (int i = 0; i < popup->GetMenuItemCount(); ++i)
        if (const UINT id = popup->GetMenuItemID(i); id != 0 && id != UINT(-1))
            popup->ModifyMenu(id, MF_BYCOMMAND | MF_STRING, id, MenuText(GetMenuTextKey(id)));
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void COrvCADView::OnUpdateToolMenuItem(CCmdUI* pCmdUI)
{
    pCmdUI->SetText(MenuText(GetMenuTextKey(pCmdUI->m_nID)));
}

/*
 * Mirrors the active document's shapes in a three-column list and carries clicks, drags and menu
 * commands back to the document. RefreshList builds or updates the rows, long lists being finished
 * by OnObjListFill in posted slices. SyncSelection copies the document's selection to the rows,
 * and WriteSelectionBack does the reverse. Rows keep raw shape pointers that can go stale, so code
 * that uses a row's shape gets it through RowShape with a fresh LiveShapes set. Reorders pass
 * through PlanMove and are followed by a full rebuild of the rows.
 */
#include "DlgObjList.h"

#include <QCursor>

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "AppMessages.h"
#include "BaseFrame.h"
#include "CmdUI.h"
#include "CommandIcons.h"
#include "CommandTable.h"
#include "DialogTemplate.h"
#include "DlgObjList_ModifyCaption.h"
#include "DocFrameLink.h"
#include "ElementShape.h"
#include "Fonts.h"
#include "FrameIds.h"
#include "Lang.h"
#include "ListCtrl.h"
#include "Menu.h"
#include "ObjListOrder.h"
#include "OrvCADDoc.h"
#include "ShapeTypeText.h"
#include "View.h"
#include "WinApp.h"

IMPLEMENT_DYNAMIC(CDlgObjList, CDialogEx)

BEGIN_MESSAGE_MAP(CDlgObjList, CDialogEx)
ON_WM_SIZE()
ON_MESSAGE(WM_OBJLIST_SYNC, OnObjListSync)
ON_MESSAGE(WM_OBJLIST_FILL, OnObjListFill)
ON_COMMAND(ID_OBJLIST_LOCK, OnLockSelected)
ON_COMMAND(ID_OBJLIST_UNLOCK, OnUnlockSelected)
ON_COMMAND(ID_OBJLIST_MOVEUP, OnMoveUp)
ON_COMMAND(ID_OBJLIST_MOVEDOWN, OnMoveDown)
ON_COMMAND(ID_OBJLIST_MOVETOP, OnMoveToTop)
ON_COMMAND(ID_OBJLIST_MOVEBOTTOM, OnMoveToBottom)
ON_COMMAND(ID_OBJLIST_ADDREVERSECODE, OnAddReverseCode)
ON_UPDATE_COMMAND_UI(ID_OBJLIST_LOCK, OnUpdateLockSelected)
ON_UPDATE_COMMAND_UI(ID_OBJLIST_UNLOCK, OnUpdateUnlockSelected)
ON_UPDATE_COMMAND_UI(ID_OBJLIST_MOVEUP, OnUpdateMove)
ON_UPDATE_COMMAND_UI(ID_OBJLIST_MOVEDOWN, OnUpdateMove)
ON_UPDATE_COMMAND_UI(ID_OBJLIST_MOVETOP, OnUpdateMove)
ON_UPDATE_COMMAND_UI(ID_OBJLIST_MOVEBOTTOM, OnUpdateMove)
ON_UPDATE_COMMAND_UI(ID_OBJLIST_ADDREVERSECODE, OnUpdateAddReverseCode)
END_MESSAGE_MAP()

namespace {

// Selected rows get both bits and the others neither, so a row's state is written as a whole.
const UINT kStateMask = LVIS_SELECTED | LVIS_FOCUSED;

// The menu's commands in order; their texts are the table's.
const UINT kMenuIds[] = {ID_OBJLIST_LOCK,    ID_OBJLIST_UNLOCK,     ID_OBJLIST_MOVEUP,        ID_OBJLIST_MOVEDOWN,
                         ID_OBJLIST_MOVETOP, ID_OBJLIST_MOVEBOTTOM, ID_OBJLIST_ADDREVERSECODE};

CString Text(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

// Gives an empty key for a command without a table row or without a menu text.
CString MenuKey(UINT nID)
{
    const CommandRow* row = FindCommand(nID);
    return row && row->pszMenuKey ? CString(row->pszMenuKey) : CString();
}

void RegisterResources()
{
    static const bool once = [] {
        using kvt::CtrlKind;
        // The list fills the whole template; OnSize keeps it so when the pane is resized.
        kvt::RegisterDialogTemplate(IDD_DLG_OBJLIST,
                                    {L"", 190, 200, {{CtrlKind::ListCtrl, IDC_OBJLIST, 0, 0, 190, 200, L""}}});
        std::vector<kvt::MenuItemDef> items;
        for (UINT id : kMenuIds)
            items.push_back({MF_STRING, id, L"", {}});
        // The items are registered without text. OnListRightClick fills the texts in before the
        // menu is shown.
        kvt::RegisterMenuResource(IDR_MENU_OBJLIST, {kvt::MenuItemDef{MF_POPUP, 0, L"", items}});
        return true;
    }();
    (void)once;
}

// Rows made at once; a longer list is filled in slices of at most kFillSliceMs.
constexpr size_t kRowsAtOnce = 2000;
constexpr int kFillSliceMs = 20;

// The row of a shape as the list shows it.
CListCtrl::tagRow RowOf(CBaseShape* s, const CString& locked)
{
    // The pointer stored as item data is the row's identity: RefreshList compares it and RowShape
    // looks it up.
    return {{s->GetCaption(), ShapeTypeText(s), s->IsLocked() ? locked : CString()},
            CDlgObjList::IconIndexOf(s),
            reinterpret_cast<DWORD_PTR>(s),
            s->IsSelected() ? kStateMask : 0u};
}

// The row icons in index order: the drawing commands' pictures of each kind.
std::vector<QIcon> RowIcons()
{
    // The positions are the numbers IconIndexOf returns, so the two must change together. Polygon,
    // for example, is entry 7 and barcode entry 11; inserting a command in the middle would shift
    // each icon behind it.
    static const UINT kCmds[] = {ID_EDIT_GROUP,   ID_EDIT_COMBINE, ID_DRAW_LINE,       ID_DRAW_CURVE,
                                 ID_DRAW_ELLIPSE, ID_DRAW_RECT,    ID_DRAW_CIRCLE,     ID_DRAW_POLYGON,
                                 ID_DRAW_TEXT,    ID_DRAW_PICTURE, ID_DRAW_VECTORFILE, ID_DRAW_BARCODE,
                                 ID_DRAW_POINT,   ID_DRAW_TIMER,   ID_DRAW_INPUT,      ID_MODI_HATCH,
                                 ID_DRAW_OUTPUT,  ID_DRAW_ENCODER, ID_DRAW_VECTORFILE};
    std::vector<QIcon> icons;
    for (UINT id : kCmds)
        icons.push_back(kvt::CommandIcon(id));
    return icons;
}

}  // namespace

CDlgObjList::CDlgObjList() : CDialogEx(IDD_DLG_OBJLIST)
{
    RegisterResources();
}

BOOL CDlgObjList::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    m_pList = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_OBJLIST));
    // Without the control m_pList stays null, which the other methods test before they use it.
    if (!m_pList)
        return TRUE;
    m_pList->SetImageIcons(RowIcons());
    m_pList->InsertColumn(0, Text(L"IDS_NAME"), LVCFMT_CENTER, 80);
    m_pList->InsertColumn(1, Text(L"IDS_TYPE"), LVCFMT_CENTER, 85);  // "Rectangle" whole in English
    m_pList->InsertColumn(2, Text(L"IDS_MARK_TYPE"), LVCFMT_CENTER, 45);
    return TRUE;
}

// Returns a position in RowIcons, or -1 for a kind without a picture.
int CDlgObjList::IconIndexOf(const CBaseShape* s)
{
    switch (s ? s->GetShapeKind() : 0) {
        case CAD_SHAPE_GROUP:
            return 0;
        case CAD_SHAPE_COMBINE:
            return 1;
        case CAD_SHAPE_POLYLINE:
            return 2;
        case CAD_SHAPE_CURVE:
            return 3;
        case CAD_SHAPE_ELLIPSE:
            return 4;
        case CAD_SHAPE_RECTANGLE:
            return 5;
        case CAD_SHAPE_CIRCLE:
            return 6;
        case CAD_SHAPE_POLYGON:
            return 7;
        case CAD_SHAPE_TEXT: {
            // Barcodes share the text kind and are told apart by their text kind value; a shape
            // that fails the cast gets the plain text icon.
            const auto* t = dynamic_cast<const CFonts*>(s);
            return t && t->GetTextKind() == TEXT_KIND_BARCODE ? 11 : 8;
        }
        case CAD_SHAPE_PICTURE:
            return 9;
        case CAD_SHAPE_POINTS:
            return 12;
        case CAD_SHAPE_DELAY:
            return 13;
        case CAD_SHAPE_INPUT:
            return 14;
        case CAD_SHAPE_FILLED:
            return 15;
        case 16:
        case CAD_SHAPE_OUTPUT:
            return 16;
        case CAD_SHAPE_ENCODER:
            return 17;
        case 9:
            return 18;
        default:
            return -1;
    }
}

// A set m_docSource takes precedence over the main window. The result is null when the main window
// is not a CBaseFrame or its active document is of another class, so callers must test it.
COrvCADDoc* CDlgObjList::ActiveDoc() const
{
    if (m_docSource)
        return m_docSource();
    auto* frame = dynamic_cast<CBaseFrame*>(AfxGetMainWnd());
    return frame ? dynamic_cast<COrvCADDoc*>(frame->GetActiveDoc()) : nullptr;
}

// Built once per operation and passed to RowShape, so that checking many rows does not search the
// shape list for each. The set is a snapshot and must be taken again after the list changes.
std::unordered_set<CBaseShape*> CDlgObjList::LiveShapes(COrvCADDoc* doc)
{
    const std::vector<CBaseShape*>& list = doc->GetShapeList();
    return std::unordered_set<CBaseShape*>(list.begin(), list.end());
}

CBaseShape* CDlgObjList::RowShape(const std::unordered_set<CBaseShape*>& live, int nRow) const
{
    // Rows may outlive their shapes until the next rebuild: only a shape
    // still in the list is ever touched.
    auto* s = reinterpret_cast<CBaseShape*>(m_pList->GetItemData(nRow));
    return s && live.count(s) ? s : nullptr;
}

// Rows whose shape is gone are left out, so the result can be shorter than the list's selection.
std::vector<CBaseShape*> CDlgObjList::SelectedRowShapes(COrvCADDoc* doc) const
{
    std::vector<CBaseShape*> out;
    if (!m_pList)
        return out;
    const std::unordered_set<CBaseShape*> live = LiveShapes(doc);
    for (int row : m_pList->GetSelectedItems())
        if (CBaseShape* s = RowShape(live, row))
            out.push_back(s);
    return out;
}

// Mode 0 leaves the list alone if it already shows the right shapes in order, mode 2 then updates
// just the selection, and mode 1 rebuilds in any case. Modes 0 and 2 rebuild too when the rows do
// not match.
void CDlgObjList::RefreshList(int nMode)
{
    COrvCADDoc* doc = ActiveDoc();
    if (!m_pList)
        return;
    if (!doc) {
        // The pending fill goes too, or its next slice would have rows of the old document to
        // append.
        m_pFill.reset();
        m_pList->DeleteAllItems();  // rows of a closed document must not stay
        return;
    }
    // A fill of the document's rows as they stand goes on; the rows made so
    // far show the selection, the others take it as they are made.
    if (nMode != 1 && FillHolds(doc)) {
        if (nMode == 2)
            SyncSelection();
        return;
    }
    const std::vector<CBaseShape*> rows = kvt::frame::ObjListRows(doc->GetShapeVector());
    // Whether the rows show the document's shapes in order: an edit that
    // keeps the count may still replace or reorder them.
    bool same = !m_pFill && int(rows.size()) == m_pList->GetItemCount();
    // Only the stored pointers are compared. They are not followed, so stale rows do no harm here.
    for (size_t i = 0; same && i < rows.size(); ++i)
        same = reinterpret_cast<CBaseShape*>(m_pList->GetItemData(int(i))) == rows[i];
    if (nMode == 2 && same) {
        // States are matched to rows by position, which holds because the rows were just found to
        // be in the same order.
        std::vector<UINT> states;
        states.reserve(rows.size());
        for (CBaseShape* s : rows)
            states.push_back(s->IsSelected() ? kStateMask : 0u);
        // Both branches switch redrawing off; the call after them switches it on again for either.
        m_pList->SetRedraw(FALSE);
        m_pList->SetItemStates(states);
    } else {
        if (same && nMode == 0)
            return;
        // An older fill must not append to the new table. Its message may still be queued, but the
        // handler does nothing without a fill and otherwise continues the new one.
        m_pFill.reset();
        const size_t now = std::min(rows.size(), kRowsAtOnce);
        std::vector<CListCtrl::tagRow> table;
        table.reserve(now);
        const CString locked = Text(L"IDS_LOCK");
        for (size_t i = 0; i < now; ++i)
            table.push_back(RowOf(rows[i], locked));
        m_pList->SetRedraw(FALSE);
        m_pList->SetRows(table);
        if (now < rows.size()) {
            // With 5000 rows, 2000 are made here and nNext starts at 2000, leaving 3000 to the
            // posted slices. The revision is stored so that a later change to the list can be
            // noticed.
            m_pFill = std::make_unique<tagFill>(tagFill{doc, doc->GetShapeListRevision(), rows, now});
            PostMessage(WM_OBJLIST_FILL, 0, 0);
        }
    }
    m_pList->SetRedraw(TRUE);
    // Painted with the window's next paint: painting it now would paint
    // every part of the window waiting for it, a drawing being opened too.
    m_pList->Invalidate(TRUE);
}

// The revision is needed besides the pointer, since the same document may have gained, lost or
// reordered shapes since the fill began.
bool CDlgObjList::FillHolds(COrvCADDoc* doc) const
{
    return m_pFill && m_pFill->pDoc == doc && m_pFill->nRevision == doc->GetShapeListRevision();
}

// Does one slice per message and posts the next, so the message loop can handle input in between.
LRESULT CDlgObjList::OnObjListFill(WPARAM, LPARAM)
{
    if (!m_pFill || !m_pList)
        return 0;
    COrvCADDoc* doc = ActiveDoc();
    if (!doc || !FillHolds(doc)) {
        // The document or its list changed meanwhile: its rows are made anew.
        m_pFill.reset();
        // Mode 1 skips the comparison and starts over from the document's present list.
        RefreshList(1);
        return 0;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFillSliceMs);
    const CString locked = Text(L"IDS_LOCK");
    // This reference dies with m_pFill, so the reset may come only after its last use.
    tagFill& fill = *m_pFill;
    // The shapes of the list are the document's while its revision holds.
    do {
        std::vector<CListCtrl::tagRow> table;
        // Batches of 256 with a shorter last one: 3000 remaining rows take eleven full batches and
        // one of 184.
        const size_t end = std::min(fill.vecRows.size(), fill.nNext + 256);
        for (; fill.nNext < end; ++fill.nNext)
            table.push_back(RowOf(fill.vecRows[fill.nNext], locked));
        // The clock is read only after a batch. Each message thus makes progress even on a slow
        // machine, but may overrun the slice by one batch.
        m_pList->AppendRows(table);
    } while (fill.nNext < fill.vecRows.size() && std::chrono::steady_clock::now() < until);
    if (fill.nNext < fill.vecRows.size())
        PostMessage(WM_OBJLIST_FILL, 0, 0);
    else
        m_pFill.reset();
    return 0;
}

// Covers the rows made so far. A row whose shape is gone still gets an entry, unselected, because
// the states are matched to rows by position.
void CDlgObjList::SyncSelection()
{
    COrvCADDoc* doc = ActiveDoc();
    if (!doc || !m_pList)
        return;
    const std::unordered_set<CBaseShape*> live = LiveShapes(doc);
    std::vector<UINT> states;
    for (int i = 0; i < m_pList->GetItemCount(); ++i) {
        CBaseShape* s = RowShape(live, i);
        states.push_back(s && s->IsSelected() ? kStateMask : 0u);
    }
    m_pList->SetItemStates(states);
}

LRESULT CDlgObjList::OnObjListSync(WPARAM wParam, LPARAM)
{
    // A hidden list skips the work and answers 0; 1 means it was brought up to date.
    if (!IsWindowVisible())
        return 0;
    RefreshList(int(wParam));
    // Still needed after RefreshList, which in mode 0 returns without touching the selection when
    // the rows already match.
    SyncSelection();
    if (COrvCADDoc* doc = ActiveDoc())
        for (CView* v : doc->GetViews())
            v->Invalidate();
    return 1;
}

void CDlgObjList::OnSize(UINT nType, int cx, int cy)
{
    CDialogEx::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitDialog has found the list.
    if (m_pList && m_pList->m_hWnd) {
        m_pList->MoveWindow(0, 0, cx, cy, FALSE);
        Invalidate(FALSE);
    }
}

// Called after the document's selection was set from the list; it passes the change on to the rest
// of the frame.
void CDlgObjList::Publish(COrvCADDoc* doc)
{
    doc->OnSelectionChanged();
    // The property pane follows the selection (the list itself is in step).
    if (CDocFrameLink* link = COrvCADDoc::GetFrameLink())
        link->RefreshObjectList(2);
}

void CDlgObjList::WriteSelectionBack(COrvCADDoc* doc)
{
    doc->SetSelection(SelectedRowShapes(doc));
    Publish(doc);
}

// Returning TRUE ends the handling of a message. Without a document this stops input to the pane,
// and with one it keeps Enter and Escape from reaching the dialog's default OK and Cancel, which
// would close it.
BOOL CDlgObjList::PreTranslateMessage(MSG* pMsg)
{
    if (!ActiveDoc())
        return TRUE;
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialogEx::PreTranslateMessage(pMsg);
}

BOOL CDlgObjList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The window handle is compared as well as the id, so menu commands and other controls go on
    // to the base class and its message map.
    if (LOWORD(wParam) != IDC_OBJLIST || !m_pList || lParam != reinterpret_cast<LPARAM>(m_pList->m_hWnd))
        return CDialogEx::OnCommand(wParam, lParam);
    COrvCADDoc* doc = ActiveDoc();
    if (!doc)
        return TRUE;  // without a document the list takes no input
    switch (HIWORD(wParam)) {
        case LCN_CLICK:
            // A click below the last row has no item to scroll to, but it can still have changed
            // the selection, which is written back either way.
            if (m_pList->GetNotifyItem() >= 0)
                m_pList->EnsureVisible(m_pList->GetNotifyItem(), FALSE);
            WriteSelectionBack(doc);
            break;
        case LCN_KEYSELECT:
            WriteSelectionBack(doc);
            break;
        case LCN_RCLICK:
            OnListRightClick(doc);
            break;
        case LCN_DBLCLK:
            OnListRename(doc);
            break;
        case LCN_DROP:
            MoveSelectionTo(m_pList->GetDropIndex());
            break;
        case LCN_DELETE:
            doc->DeleteSelected();
            break;
        default:
            break;
    }
    return TRUE;
}

void CDlgObjList::OnListRightClick(COrvCADDoc* doc)
{
    const int row = m_pList->GetNotifyItem();
    // The row index and the shape are both checked, so a click on empty space or on a stale row
    // opens no menu.
    CBaseShape* s = row >= 0 ? RowShape(LiveShapes(doc), row) : nullptr;
    if (!s)
        return;
    // The clicked shape becomes the whole selection, replacing a multiple one. It is set in the
    // document first and then shown in the rows, since the menu commands act on the selected rows.
    doc->SetSelection({s});
    Publish(doc);
    SyncSelection();
    CMenu menu;
    if (!menu.LoadMenu(IDR_MENU_OBJLIST))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    // The texts are looked up on each opening, so they follow the language currently set.
    for (UINT id : kMenuIds)
        popup->ModifyMenu(id, MF_BYCOMMAND | MF_STRING, id, Text(MenuKey(id)));
    // The popup is placed in screen coordinates, which is what QCursor::pos gives.
    const QPoint at = QCursor::pos();
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x(), at.y(), this);
}

void CDlgObjList::OnListRename(COrvCADDoc* doc)
{
    const int row = m_pList->GetNotifyItem();
    // The shape is checked before the dialog opens, so a row left over from a deleted shape cannot
    // be renamed.
    if (row >= 0 && RowShape(LiveShapes(doc), row)) {
        CDlgObjList_ModifyCaption dlg;
        dlg.m_strCaption = m_pList->GetItemText(row, 0);
        if (dlg.DoModal() == IDOK) {
            // The row is changed directly, which spares a rebuild of the list for one caption.
            m_pList->SetItemText(row, 0, dlg.m_strCaption);
            doc->SetSelectionCaption(dlg.m_strCaption);
        }
    }
    if (CBaseFrame* f = dynamic_cast<CBaseFrame*>(AfxGetMainWnd()))
        f->m_bRedraw = 1;
}

// nDrop counts only when bToEnd is false, and bTop only when it is true. The result is true only
// if the rows moved and the document accepted the new order. The rows are not touched here, so the
// caller refreshes them.
bool CDlgObjList::PlanMove(int nDrop, bool bToEnd, bool bTop)
{
    COrvCADDoc* doc = ActiveDoc();
    if (!doc || !m_pList)
        return false;
    // The full shape list is kept beside the rows because the move is planned on rows while
    // SetShapeOrder takes an order worked out from both.
    const std::vector<CBaseShape*> list = doc->GetShapeVector();
    const std::vector<CBaseShape*> rows = kvt::frame::ObjListRows(list);
    const std::vector<CBaseShape*> chosen = SelectedRowShapes(doc);
    const std::unordered_set<CBaseShape*> picked(chosen.begin(), chosen.end());
    std::vector<bool> selected;
    // Runs parallel to rows: flag i belongs to row i.
    for (CBaseShape* s : rows)
        selected.push_back(picked.count(s) > 0);
    std::vector<CBaseShape*> after;
    const auto resolve = [doc](const GUID& g) { return doc->GetShapeByUUID(g); };
    const bool moved = bToEnd ? kvt::frame::MoveRowsToEnd(list, rows, selected, bTop, resolve, after)
                              : kvt::frame::MoveRowsTo(list, rows, selected, nDrop, resolve, after);
    // Every reorder is recorded: the undo steps name places in the list, so
    // an unrecorded move would misplace the older steps.
    return moved && doc->SetShapeOrder(after, true);
}

void CDlgObjList::MoveSelectionTo(int nDrop)
{
    if (!PlanMove(nDrop, false, false))
        return;
    // Mode 1 because the rows still stand in the old order and have to be rebuilt.
    RefreshList(1);
    // ActiveDoc is not tested again, since PlanMove returns true only when there was a document.
    const std::vector<CView*>& views = ActiveDoc()->GetViews();
    if (!views.empty())
        views.front()->SetFocus();
}

void CDlgObjList::MoveSelectionToEnd(bool bTop)
{
    PlanMove(0, true, bTop);
    // Rebuilds even if nothing moved, unlike MoveSelectionTo.
    RefreshList(1);
}

void CDlgObjList::OnMoveUp()
{
    if (!m_pList)
        return;
    const std::vector<int> sel = m_pList->GetSelectedItems();
    // The topmost selected row sets the target: with rows 3 and 4 selected the drop index is 2.
    // With row 0 selected it is -1 and nothing happens.
    const int drop = sel.empty() ? 0 : sel.front() - 1;
    if (drop >= 0)
        MoveSelectionTo(drop);
}

void CDlgObjList::OnMoveDown()
{
    if (!m_pList)
        return;
    const std::vector<int> sel = m_pList->GetSelectedItems();
    // Drop indices count the gaps in front of rows, so passing one row takes +2: from row 3 the
    // target is gap 5, behind row 4. In a list of 6, row 4 gives 6, the end, while row 5 gives 7
    // and is refused.
    const int drop = sel.empty() ? 0 : sel.back() + 2;
    if (drop <= m_pList->GetItemCount())
        MoveSelectionTo(drop);
}

void CDlgObjList::OnMoveToTop()
{
    MoveSelectionToEnd(true);
}

void CDlgObjList::OnMoveToBottom()
{
    MoveSelectionToEnd(false);
}

// Writes the lock into the shapes and updates just the lock column, so no rebuild is needed.
void CDlgObjList::SetRowsLock(bool bLock)
{
    COrvCADDoc* doc = ActiveDoc();
    if (!doc || !m_pList)
        return;
    bool changed = false;
    const std::unordered_set<CBaseShape*> live = LiveShapes(doc);
    for (int row : m_pList->GetSelectedItems()) {
        CBaseShape* s = RowShape(live, row);
        // Shapes already in the wanted state are skipped. If that holds for the whole selection,
        // the document is not marked as modified.
        if (!s || s->IsLocked() == bLock)
            continue;
        s->SetLock(bLock);
        m_pList->SetItemText(row, 2, bLock ? Text(L"IDS_LOCK") : CString());
        changed = true;
    }
    if (!changed)
        return;
    // Locks are saved with the drawing.
    doc->SetModifiedFlag(TRUE);
    for (CView* v : doc->GetViews())
        v->Invalidate();
    if (CBaseFrame* f = dynamic_cast<CBaseFrame*>(AfxGetMainWnd()))
        f->m_bRedraw = 1;
}

void CDlgObjList::OnLockSelected()
{
    SetRowsLock(true);
}

void CDlgObjList::OnUnlockSelected()
{
    SetRowsLock(false);
}

void CDlgObjList::OnAddReverseCode()
{
    // The whole selection is handed over, although the menu item is enabled as soon as one shape
    // qualifies.
    if (COrvCADDoc* doc = ActiveDoc())
        doc->AddInverseCodes(SelectedRowShapes(doc));
}

// True if at least one selected live shape passes the test. No document, no list or no selection
// gives false, which greys the command.
bool CDlgObjList::AnySelected(const std::function<bool(const CBaseShape*)>& test) const
{
    COrvCADDoc* doc = ActiveDoc();
    if (!doc)
        return false;
    const std::vector<CBaseShape*> shapes = SelectedRowShapes(doc);
    return std::any_of(shapes.begin(), shapes.end(), test);
}

void CDlgObjList::OnUpdateLockSelected(CCmdUI* pCmdUI)
{
    pCmdUI->SetText(Text(L"MENU_POP_LOCK"));
    // In a mixed selection both Lock and Unlock are enabled, and each changes only the shapes not
    // yet in its state.
    pCmdUI->Enable(AnySelected([](const CBaseShape* s) { return !s->IsLocked(); }));
}

void CDlgObjList::OnUpdateUnlockSelected(CCmdUI* pCmdUI)
{
    pCmdUI->SetText(Text(L"MENU_POP_UNLOCK"));
    pCmdUI->Enable(AnySelected([](const CBaseShape* s) { return s->IsLocked(); }));
}

void CDlgObjList::OnUpdateMove(CCmdUI* pCmdUI)
{
    pCmdUI->SetText(Text(MenuKey(pCmdUI->m_nID)));
    // Stays enabled at the ends of the list too; OnMoveUp and OnMoveDown check the range
    // themselves.
    pCmdUI->Enable(TRUE);
}

void CDlgObjList::OnUpdateAddReverseCode(CCmdUI* pCmdUI)
{
    pCmdUI->SetText(Text(L"IDC_ADD_REVERT"));
    pCmdUI->Enable(AnySelected([](const CBaseShape* s) { return COrvCADDoc::CanAddInverseCode(s); }));
}

// The document's command handlers: the Edit menu, the align and assist
// toolbars, marking-order sorting, nudges and rotation steps. Each asks the
// editing right (3) and is greyed while it cannot act.
#include <algorithm>

#include "BaseFrame.h"
#include "BaseView.h"
#include "CmdUI.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "Core.h"
#include "OrvCADDoc.h"
#include "UiTypes.h"

namespace {

// Align commands in their order on the toolbar and the mode each passes.
int AlignMode(UINT id)
{
    // The modes run from 0 without a gap, and 0 (left) is a real mode, so callers must test the
    // result with >= 0 and not for truth; -1 means that the command is no align command.
    switch (id) {
        case ID_ALIGN_LEFT:
            return 0;
        case ID_ALIGN_RIGHT:
            return 1;
        case ID_ALIGN_TOP:
            return 2;
        case ID_ALIGN_BOTTOM:
            return 3;
        case ID_ALIGN_CENTER_X:
            return 4;
        case ID_ALIGN_CENTER_Y:
            return 5;
        case ID_ALIGN_CENTER:
            return 6;
        default:
            return -1;
    }
}

}  // namespace

// Each entry leads to one of two shared handlers, which tell the commands apart by id. The ranges
// hold only while the ids between their two ends stay numbered together. Nudges and rotation steps
// have no update entry here, so for them the test of the right in OnEditCmd is the one that
// counts.
BEGIN_MESSAGE_MAP(COrvCADDoc, CBaseDoc)
ON_COMMAND_RANGE(ID_EDIT_COPY, ID_EDIT_COPY, OnEditCmd)
ON_COMMAND_RANGE(ID_EDIT_CUT, ID_EDIT_CUT, OnEditCmd)
ON_COMMAND_RANGE(ID_EDIT_PASTE, ID_EDIT_PASTE, OnEditCmd)
ON_COMMAND_RANGE(ID_EDIT_DELETE, ID_EDIT_DELETE, OnEditCmd)
ON_COMMAND_RANGE(ID_ALIGN_LEFT, ID_ALIGN_CENTER, OnEditCmd)
ON_COMMAND_RANGE(ID_ALIGN_SPACE_H, ID_ALIGN_SPACE_V, OnEditCmd)
ON_COMMAND_RANGE(ID_MIRROR_X, ID_MIRROR_Y, OnEditCmd)
ON_COMMAND_RANGE(ID_SORT_RIGHT_LEFT, ID_SORT_TOP_BOTTOM, OnEditCmd)
ON_COMMAND_RANGE(ID_NUDGE_UP, ID_NUDGE_BIG_RIGHT, OnEditCmd)
ON_COMMAND_RANGE(ID_ROTATE_ANTI, ID_ROTATE_ANTI, OnEditCmd)
ON_COMMAND_RANGE(ID_ROTATE_CW, ID_ROTATE_CW, OnEditCmd)
ON_COMMAND_RANGE(ID_EDIT_GROUP, ID_EDIT_UNCOMBINE, OnEditCmd)
ON_COMMAND_RANGE(ID_MODI_UNGROUPTEXT, ID_MODI_UNGROUPTEXT, OnEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_COPY, ID_EDIT_COPY, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_CUT, ID_EDIT_CUT, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_PASTE, ID_EDIT_PASTE, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_DELETE, ID_EDIT_DELETE, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(ID_ALIGN_LEFT, ID_ALIGN_CENTER, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(ID_ALIGN_SPACE_H, ID_ALIGN_SPACE_V, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(ID_MIRROR_X, ID_MIRROR_Y, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(ID_SORT_RIGHT_LEFT, ID_SORT_TOP_BOTTOM, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_GROUP, ID_EDIT_UNCOMBINE, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(ID_MODI_HATCH, ID_MODI_HATCH, OnUpdateEditCmd)
ON_UPDATE_COMMAND_UI_RANGE(ID_MODI_UNGROUPTEXT, ID_MODI_UNGROUPTEXT, OnUpdateEditCmd)
END_MESSAGE_MAP()

void COrvCADDoc::OnEditCmd(UINT nID)
{
    // Every edit asks the same right; copy only reads.
    const bool reads = nID == ID_EDIT_COPY;
    // This comes before the repeat code is stored, so that a refused command does not become the
    // one Space runs again.
    if (!reads && !HasRight(3))
        return;
    // Repeat-last-command (Space) runs it again.
    if (const int code = CommandRepeatCode(nID))
        for (CView* v : GetViews())
            if (auto* bv = dynamic_cast<CBaseView*>(v))
                bv->m_nLastCmdKind = code;
    // Align commands are finished here and never reach the switch below; an id for which AlignMode
    // gives -1 goes on to it.
    if (const int mode = AlignMode(nID); mode >= 0) {
        AlignSelection(mode);
        return;
    }
    tagPOINTF c;
    switch (nID) {
        case ID_EDIT_COPY:
            CopyToClipboard();
            break;
        case ID_EDIT_CUT:
            // The copy has to come first, while the selected shapes are still there to be copied.
            CopyToClipboard();
            DeleteSelected();
            break;
        case ID_EDIT_PASTE:
            PasteFromClipboard();
            break;
        case ID_EDIT_DELETE: {
            // With the node-edit tool, Delete takes the selected nodes.
            for (CView* v : GetViews())
                if (auto* bv = dynamic_cast<CBaseView*>(v); bv && bv->m_nViewMode == 2) {
                    // The view gets the node command by the same route as one from a menu. The
                    // return after it ends the handler at the first view in this mode, so the
                    // shapes that own the nodes are not deleted as well.
                    bv->OnCmdMsg(ID_NODE_DELETE, CN_COMMAND, nullptr, nullptr);
                    return;
                }
            DeleteSelected();
            break;
        }
        case ID_EDIT_GROUP:
            GroupSelectedShapes();
            break;
        case ID_EDIT_UNGROUP:
            UnGroupShape(false);
            break;
        case ID_EDIT_COMBINE:
            CombineSelection();
            break;
        case ID_EDIT_UNCOMBINE:
            UncombineSelection();
            break;
        case ID_MODI_UNGROUPTEXT:
            SplitText();
            break;
        case ID_ALIGN_SPACE_H:
        case ID_ALIGN_SPACE_V:
            // Modes 7 and 8 carry on from the align modes 0 to 6.
            DistributeSelection(nID == ID_ALIGN_SPACE_H ? 7 : 8);
            break;
        case ID_MIRROR_X:
        case ID_MIRROR_Y:
            GetSelectionCenter(c);
            // The mirror line goes through the centre of the selection just read into c; 1 stands
            // for the X command and 2 for the Y command.
            MirrorSelection(c, nID == ID_MIRROR_X ? 1u : 2u, false, true);
            break;
        case ID_SORT_RIGHT_LEFT:
            // In these four calls the number of size 1 belongs to the axis the command names, the
            // first for left and right and the second for top and bottom. Opposite commands pass
            // the same pair with both signs turned: (1, 0.4) against (-1, -0.4).
            SortSelectionByDirection(-1, -0.4);
            break;
        case ID_SORT_LEFT_RIGHT:
            SortSelectionByDirection(1, 0.4);
            break;
        case ID_SORT_BOTTOM_TOP:
            SortSelectionByDirection(0.4, 1);
            break;
        case ID_SORT_TOP_BOTTOM:
            SortSelectionByDirection(-0.4, -1);
            break;
        case ID_NUDGE_UP:
            // The direction codes are 0 left, 1 right, 2 down and 3 up; the big nudges use the
            // same codes with true added.
            NudgeSelection(3);
            break;
        case ID_NUDGE_DOWN:
            NudgeSelection(2);
            break;
        case ID_NUDGE_LEFT:
            NudgeSelection(0);
            break;
        case ID_NUDGE_RIGHT:
            NudgeSelection(1);
            break;
        case ID_NUDGE_BIG_UP:
            NudgeSelection(3, true);
            break;
        case ID_NUDGE_BIG_DOWN:
            NudgeSelection(2, true);
            break;
        case ID_NUDGE_BIG_LEFT:
            NudgeSelection(0, true);
            break;
        case ID_NUDGE_BIG_RIGHT:
            NudgeSelection(1, true);
            break;
        case ID_ROTATE_ANTI:
            RotateStep(false);
            break;
        case ID_ROTATE_CW:
            RotateStep(true);
            break;
        default:
            break;
    }
}

// Works out one flag per command and hands it over once at the end. The flag starts as false, and
// each case but copy joins the editing right with what its command needs of the selection or
// clipboard. With two free shapes selected, for example, align is on while spacing, which asks for
// three, stays grey.
void COrvCADDoc::OnUpdateEditCmd(CCmdUI* pCmdUI)
{
    const UINT id = pCmdUI->m_nID;
    const bool edit = HasRight(3);
    bool on = false;
    switch (id) {
        case ID_EDIT_COPY:
            // No right is asked, to match OnEditCmd, which lets copy through without it.
            on = !GetSelShapeArray().empty();
            break;
        case ID_EDIT_PASTE:
            on = edit && !Clipboard().empty();
            break;
        case ID_ALIGN_LEFT:
        case ID_ALIGN_RIGHT:
        case ID_ALIGN_TOP:
        case ID_ALIGN_BOTTOM:
        case ID_ALIGN_CENTER_X:
        case ID_ALIGN_CENTER_Y:
        case ID_ALIGN_CENTER:
            on = edit && HasSelection(2, false);
            break;
        case ID_MIRROR_X:
        case ID_MIRROR_Y: {
            // The node-edit tool works on points, not on whole shapes.
            const CBaseView* view = FirstView();
            // Only the first view is asked for its tool; with no view at all the tool does not
            // count and the selection alone decides.
            on = edit && HasSelection(1, false) && !(view && view->m_nViewMode == CAD_TOOL_EDITNODE);
            break;
        }
        case ID_ALIGN_SPACE_H:
        case ID_ALIGN_SPACE_V:
            on = edit && HasSelection(3, false);
            break;
        case ID_SORT_RIGHT_LEFT:
        case ID_SORT_LEFT_RIGHT:
        case ID_SORT_BOTTOM_TOP:
        case ID_SORT_TOP_BOTTOM:
            on = edit && HasSelection(2, true);
            break;
        case ID_EDIT_GROUP:
        case ID_EDIT_COMBINE:
            on = edit && HasSelection(2, false);
            break;
        case ID_EDIT_UNGROUP:
        case ID_EDIT_UNCOMBINE: {
            const std::vector<CBaseShape*> sel = GetSelShapeArray();
            // The first selected shape alone decides the kind. A group followed by a line leaves
            // ungroup on, a line followed by a group turns it off. The test for an empty list must
            // stay, since front() may not be called on one.
            const int kind = sel.empty() ? 0 : sel.front()->GetShapeKind();
            on = edit && HasSelection(1, false) &&
                 (id == ID_EDIT_UNGROUP ? kind == CAD_SHAPE_GROUP || kind == CAD_SHAPE_FILLED
                                        : kind == CAD_SHAPE_COMBINE);
            break;
        }
        case ID_MODI_UNGROUPTEXT: {
            const std::vector<CBaseShape*> sel = GetSelShapeArray();
            // One unlocked text among the selected shapes is enough; the others may be of any
            // kind.
            on = edit && std::any_of(sel.begin(), sel.end(), [](CBaseShape* s) {
                     return !s->IsLocked() && s->GetShapeKind() == CAD_SHAPE_TEXT;
                 });
            break;
        }
        case ID_MODI_HATCH: {
            // One filled shape alone has its hatch changed or deleted in the
            // property pane, not filled again.
            int kind = 0;
            const int n = FillEnableCount(&kind);
            // The kind matters only for a count of one: one filled shape gives off, two filled
            // shapes give on, and a count of zero gives off.
            on = edit && (n > 1 || (n == 1 && kind != CAD_SHAPE_FILLED));
            break;
        }
        default:
            // An id added to the update map without a case of its own lands here too, and is then
            // on with the right and one selected shape.
            on = edit && HasSelection(1, false);
            break;  // cut, delete
    }
    pCmdUI->Enable(on);
}

// Adds the shape at the end of the list to the selection, without clearing what was selected
// before, and makes it the current shape. An empty list or a locked last shape changes neither,
// but the bounds and the display are still refreshed.
void COrvCADDoc::SelectLastShape()
{
    const std::vector<CBaseShape*>& list = GetShapeList();
    CBaseShape* last = list.empty() ? nullptr : list.back();
    if (last && !last->IsLocked() && !last->IsSelected()) {
        // The flag on the shape and the selection list are two records of the same thing and must
        // change together; the IsSelected test above keeps a shape from entering the list twice.
        last->SetSelectFlag(1, true);
        SelectionList().push_back(last);
    }
    // Unlike the test above, this one lets a shape that was already selected through, so it still
    // becomes the current one.
    if (last && !last->IsLocked()) {
        m_pPrevShape = m_pCurShape;
        m_pCurShape = last;
    }
    Gdiplus::RectF r;
    GetSelectionBounds(r);
    // The rectangle is renewed before the notice and the redraw, so that both find the bounds of
    // the new selection.
    SetSelectionRect(r);
    OnSelectionChanged();
    RefreshObjectList();
    Redraw();
}

// Selects the shapes whose GUIDs the core kept last, on top of the present selection. Unlike
// SelectLastShape it leaves the current and previous shape as they are.
void COrvCADDoc::SelectUndoShapes()
{
    const std::vector<CBaseShape*> shapes = GetCore()->ResolveGUIDs(GetCore()->GetLastGUIDs());
    const std::vector<CBaseShape*>& list = GetShapeList();
    for (CBaseShape* s : shapes) {
        // A null entry is passed over, and a shape named twice is added once, because its flag is
        // set by the second time.
        if (!s || s->IsLocked() || s->IsSelected())
            continue;
        if (std::find(list.begin(), list.end(), s) == list.end())
            continue;  // only top-level shapes are selectable
        s->SetSelectFlag(1, true);
        SelectionList().push_back(s);
    }
    Gdiplus::RectF r;
    GetSelectionBounds(r);
    SetSelectionRect(r);
    OnSelectionChanged();
    RefreshObjectList();
    Redraw();
}

// COrvCADView: the node-edit commands (ID_NODE_ADD to ID_NODE_ALIGN) on the path being
// edited with the node-edit tool. Each edit works on a copy that takes the
// path's place, so it is one undo step and marks the document modified.
#include <algorithm>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "CmdUI.h"
#include "CommandIds.h"
#include "DlgAlignEditPoint.h"
#include "Lang.h"
#include "NodeEditOps.h"
#include "NodeEditRules.h"
#include "OrvCADView.h"
#include "UndoRecords.h"

namespace {
// Runs a node edit on the first unlocked path in the selection, while the node-edit tool is
// current. OnNodeCommand checks the user's right and calls RunNodeCommand, which clones the path,
// has ApplyNodeEdit change the clone, and then either swaps the result in through ReplaceShape or
// takes the whole path out of the document. The original stays unaltered, so the undo record can
// refer to it. The update handler enables commands by the same right, tool and shape.
const wchar_t* const kNodeKeys[] = {
    L"IDC_ADD_PIONT",         L"IDC_DELETE_POINT",           L"IDC_SEPARATE_POINT",   L"IDC_MERGE_POINT",
    L"IDC_CHANGE_TO_LINE",    L"IDC_CHANGE_TO_ARC",          L"IDC_CHANGE_TO_CURVE",  L"IDC_SHARPPOINT",
    L"IDC_SMOOTH_TRANSITION", L"IDC_SYMMETRICAL_TRANSITION", L"IDC_CHANGE_DIRECTION", L"IDC_CLOSE_CURVE",
    L"IDC_EDITPOINT_ALIGH",
};

bool IsPath(const CBaseShape* s)
{
    const int k = s->GetShapeKind();
    return k == CAD_SHAPE_POLYLINE || k == CAD_SHAPE_CURVE || k == CAD_SHAPE_COMBINE;
}
}  // namespace

// Takes selection order, not document order: with a locked curve, a circle and a polyline
// selected, the polyline is returned. Null means there is nothing to edit.
CBaseShape* COrvCADView::GetNodeShape() const
{
    const CBaseDoc* doc = GetDocument();
    if (!doc)
        return nullptr;
    for (CBaseShape* s : doc->GetSelection())
        if (!s->IsLocked() && IsPath(s))
            return s;
    return nullptr;
}

bool COrvCADView::IsNodeCommandEnabled(UINT nID) const
{
    if (m_pFrame && !m_pFrame->IsHaveUserPower(3))
        return false;
    if (GetToolKind() != CAD_TOOL_EDITNODE)
        return false;
    return NodeCommandApplies(nID, GetNodeShape());
}

// The user's right is not checked here but in OnNodeCommand, so another caller has to see to it.
// True means the document was changed.
bool COrvCADView::RunNodeCommand(UINT nID)
{
    CBaseDoc* doc = GetDocument();
    CBaseShape* shape = GetNodeShape();
    if (!doc || !shape || GetToolKind() != CAD_TOOL_EDITNODE)
        return false;
    int side = 0;
    bool control = true;
    if (nID == NODE_CMD_ALIGN) {
        // When set, this function supplies the side in place of the dialog, and control stays
        // true.
        if (m_fnAlignSide) {
            side = m_fnAlignSide();
        } else {
            CDlgAlignEditPoint dlg(this);
            side = dlg.DoModal() == IDOK ? dlg.m_nSide : -1;
            control = dlg.m_bAlignControl;
        }
        // A negative side means cancelled; nothing has been cloned or recorded yet.
        if (side < 0)
            return false;
    }
    std::unique_ptr<CBaseShape> copy(shape->Clone());
    copy->SetCaption(shape->GetCaption());
    tagNodeEditResult r = ApplyNodeEdit(nID, *copy, side, control);
    // An edit without effect drops the copy here, leaving no undo step and no modified mark.
    if (!r.bChanged)
        return false;
    if (r.bRemoveWhole) {
        std::vector<CBaseShape*> before = doc->GetShapeVector();
        std::vector<CBaseShape*> after = before;
        // Only the list loses the shape. The object itself is not deleted, since the undo payload
        // still points to it.
        after.erase(std::remove(after.begin(), after.end(), shape), after.end());
        auto* payload = new tagUndoShapeLists;
        payload->listBefore = before;
        payload->listAfter = after;
        payload->vecShapes = {shape};
        doc->SetShapeVector(after);
        doc->GetCore()->AddUndoItem(new CUND_UnEditPointDelShape(payload));
        doc->SetModifiedFlag(TRUE);
        doc->SetSelection({});
        NoteShapesChanged();
    } else {
        // ApplyNodeEdit may hand back a new shape instead of altering the copy; that one wins, and
        // needs the caption set anew.
        std::unique_ptr<CBaseShape> next = r.pReplacement ? std::move(r.pReplacement) : std::move(copy);
        next->SetCaption(shape->GetCaption());
        ReplaceShape(shape, std::move(next));
    }
    if (m_pFrame)
        m_pFrame->m_bRedraw = 1;
    Redraw();
    return true;
}

void COrvCADView::OnNodeCommand(UINT nID)
{
    if (m_pFrame && !m_pFrame->IsHaveUserPower(3))
        return;
    RunNodeCommand(nID);
}

void COrvCADView::OnUpdateNodeCommand(CCmdUI* pCmdUI)
{
    const UINT id = pCmdUI->m_nID;
    // The key table is indexed by the distance from NODE_CMD_ADD, so its order must match the
    // order of the ids.
    if (id >= NODE_CMD_ADD && id <= NODE_CMD_ALIGN)
        pCmdUI->SetText(CLang::Instance()->GetString(kNodeKeys[id - NODE_CMD_ADD]));
    pCmdUI->Enable(IsNodeCommandEnabled(id));
}

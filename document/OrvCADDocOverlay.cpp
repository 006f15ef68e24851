// The boolean overlay (weld, trim, intersect) of the shapes the shaping
// dialog stored with the shape the user clicks next; one list record.
#include <algorithm>

#include "GroupShape.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "ShapeOverlay.h"
#include "UndoRecords.h"

namespace {

// The leaf of a group or combined shape under pt, or the shape itself.
CBaseShape* OverlayTarget(CBaseShape* selected, const tagPOINTF& pt)
{
    const int kind = selected->GetShapeKind();
    if (kind != CAD_SHAPE_GROUP && kind != CAD_SHAPE_COMBINE)
        return selected;
    std::vector<CBaseShape*> leaves;
    static_cast<CGroupShape*>(selected)->GetBasicShapeList(leaves);
    for (CBaseShape* leaf : leaves)
        if (leaf->IsMe(pt))
            return leaf;
    return nullptr;
}

}  // namespace

int COrvCADDoc::ExecuteShapeOverlay(int nMode, int bKeepSource, int bKeepTarget, tagPOINTF pt)
{
    const std::vector<CBaseShape*> sel = GetSelShapeArray();
    CBaseShape* target = sel.size() == 1 && !m_vecOverlayShapes.empty() ? OverlayTarget(sel.front(), pt) : nullptr;
    if (!target) {
        // Ask whether to go on picking; the sources are chosen again either way.
        if (AfxMessageBox(CLang::Instance()->GetString(L"IDS_SELECT_ERR"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            m_bOverlayPicking = 0;
        ClearSelection();
        for (CBaseShape* s : m_vecOverlayShapes)
            if (std::find(GetShapeList().begin(), GetShapeList().end(), s) != GetShapeList().end()) {
                s->SetSelectFlag(1, true);
                SelectionList().push_back(s);
            }
        AfterStructureEdit();
        return -1;
    }
    std::unique_ptr<CGroupShape> result(DoExecuteShapeOverlay(m_vecOverlayShapes, target, nMode));
    if (!result) {
        ClearSelection();
        AfterStructureEdit();
        return 0;
    }
    tagUndoShapeLists* p = BeginListEdit();
    CGroupShape* made = result.release();
    ShapeList().push_back(made);
    AddNewShapes(made->GetMembers());
    AddNewShape(made);
    std::vector<CBaseShape*> gone;
    if (!bKeepSource)
        gone = m_vecOverlayShapes;
    if (!bKeepTarget)
        gone.push_back(sel.front());
    for (CBaseShape* s : gone)
        s->SetSelectFlag(0, true);
    RemoveShapes(gone);
    if (!bKeepSource)
        m_vecOverlayShapes.clear();
    m_bOverlayPicking = 0;
    ClearSelection();
    EndListEdit(p, new CUND_ShapeOverlay(p));
    return 1;
}

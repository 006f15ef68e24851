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

void COrvCADDoc::SetOverlaySources(const std::vector<CBaseShape*>& sources)
{
    m_vecOverlayShapes = sources;
    m_vecOverlayIds.clear();
    for (CBaseShape* s : sources)
        m_vecOverlayIds.push_back(s->GetBaseID());
}

bool COrvCADDoc::ResolveOverlaySources()
{
    // Sources just stored without ids (directly) get theirs now.
    if (m_vecOverlayIds.size() != m_vecOverlayShapes.size())
        SetOverlaySources(m_vecOverlayShapes);
    // The stored pointers may name shapes the undo core has freed since:
    // only the ids are trusted.
    std::vector<CBaseShape*> found;
    for (const GUID& id : m_vecOverlayIds) {
        CBaseShape* s = GetShapeByUUID(id);
        if (!s)
            return false;
        found.push_back(s);
    }
    m_vecOverlayShapes = found;
    return true;
}

int COrvCADDoc::ExecuteShapeOverlay(int nMode, int bKeepSource, int bKeepTarget, tagPOINTF pt)
{
    if (!m_vecOverlayShapes.empty() && !ResolveOverlaySources()) {
        m_vecOverlayShapes.clear();
        m_vecOverlayIds.clear();
        m_bOverlayPicking = 0;
        ClearSelection();
        AfterStructureEdit();
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_OVERLAY_SOURCE_GONE"), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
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
    if (!bKeepSource) {
        m_vecOverlayShapes.clear();
        m_vecOverlayIds.clear();
    }
    m_bOverlayPicking = 0;
    ClearSelection();
    EndListEdit(p, new CUND_ShapeOverlay(p));
    return 1;
}

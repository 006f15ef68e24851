// The arrow keys under the node-edit tool: the chosen nodes of the current
// path move, as one undo step per key press.
#include <algorithm>
#include <memory>
#include <set>

#include "BaseTool.h"
#include "BaseView.h"
#include "BezierCurve.h"
#include "CadToolKinds.h"
#include "CombineShape.h"
#include "Core.h"
#include "OrvCADDoc.h"
#include "PolyLine.h"
#include "UndoRecords.h"

namespace {

// The shared first and last point of a closed polyline move once, together.
bool NudgePolyLineNodes(CPolyLine& p, float dx, float dy)
{
    std::set<int> nodes(p.m_vecSelected.begin(), p.m_vecSelected.end());
    const std::vector<tagPOINTF>& pts = p.GetPoints();
    const int n = int(pts.size());
    const bool shared = p.IsClosed() && n > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y;
    if (shared && (nodes.count(0) || nodes.count(n - 1))) {
        nodes.insert(0);
        nodes.insert(n - 1);
    }
    bool moved = false;
    for (int k : nodes)
        moved = p.ModifyEditPoint(k, dx, dy) || moved;
    return moved;
}

// A closed curve's start and end are one node: moving either moves both.
bool NudgeCurveNodes(CBezierCurve& c, float dx, float dy)
{
    std::set<int> nodes(c.m_vecSelected.begin(), c.m_vecSelected.end());
    if (c.m_bClosed && nodes.count(0))
        nodes.erase(c.NodeCount());
    c.SetEditType(0);
    bool moved = false;
    for (int k : nodes)
        moved = c.ModifyEditPoint(k, dx, dy) || moved;
    return moved;
}

bool NudgeNodesOf(CBaseShape* s, float dx, float dy)
{
    if (auto* p = dynamic_cast<CPolyLine*>(s))
        return NudgePolyLineNodes(*p, dx, dy);
    if (auto* c = dynamic_cast<CBezierCurve*>(s))
        return NudgeCurveNodes(*c, dx, dy);
    auto* combined = dynamic_cast<CCombineShape*>(s);
    if (!combined)
        return false;
    std::vector<CBaseShape*> parts;
    combined->GetBasicShapeList(parts);
    bool moved = false;
    for (CBaseShape* part : parts)
        if (dynamic_cast<CPolyLine*>(part) || dynamic_cast<CBezierCurve*>(part))
            moved = NudgeNodesOf(part, dx, dy) || moved;
    return moved;
}

}  // namespace

int COrvCADDoc::CurrentToolKind() const
{
    CBaseView* v = FirstView();
    return v && v->m_pCurTool ? v->m_pCurTool->GetCadToolKind() : 0;
}

bool COrvCADDoc::NudgeEditPoints(float dx, float dy)
{
    if (CurrentToolKind() != CAD_TOOL_EDITNODE || !m_pCurShape)
        return false;
    std::vector<CBaseShape*> before = GetShapeVector();
    auto at = std::find(before.begin(), before.end(), m_pCurShape);
    if (at == before.end())
        return false;
    // The nodes move on a copy that takes the path's place, so that undo
    // brings the old path back whole.
    std::unique_ptr<CBaseShape> copy(m_pCurShape->Clone());
    if (!NudgeNodesOf(copy.get(), dx, dy))
        return false;
    CBaseShape* old = m_pCurShape;
    CBaseShape* raw = copy.release();  // the list owns it from here
    raw->SetDocView(this, FirstView());
    std::vector<CBaseShape*> after = before;
    after[size_t(at - before.begin())] = raw;
    auto* payload = new tagUndoShapeLists;
    payload->listBefore = before;
    payload->listAfter = after;
    payload->vecShapes = {old, raw};
    SetShapeVector(after);
    AddUndoItem(new CUND_DragDrop(payload));
    std::vector<CBaseShape*>& sel = SelectionList();
    std::replace(sel.begin(), sel.end(), old, raw);
    m_pCurShape = raw;
    if (m_pPrevShape == old)
        m_pPrevShape = nullptr;
    UpdateSelectionRect();
    Redraw();
    return true;
}

/*
 * Selects and drags the nodes of the selected shapes, and marks places on their outlines. A press
 * looks for a node first and for an outline only if no node is near. During a drag the original
 * keeps its form: each move shows an edited copy, and the release gives a last copy to the host in
 * place of the original. Selected nodes and marks, however, are written straight into the shape.
 */
#include "EditTool.h"

#include <algorithm>
#include <cmath>

#include "BezierCurve.h"
#include "CombineShape.h"
#include "PolyLine.h"

namespace {
// Grab distance of a node, in pixels.
constexpr double kGrabPixels = 4;
}  // namespace

namespace {

// The paths node editing reaches in s: s itself, or a combined shape's parts.
std::vector<CBaseShape*> NodePaths(CBaseShape* s)
{
    if (s->GetShapeKind() != CAD_SHAPE_COMBINE)
        return {s};
    std::vector<CBaseShape*> parts;
    static_cast<CGroupShape*>(s)->GetBasicShapeList(parts);
    return parts;
}

// Returns the path's own list, to be changed in place, or null for a path that is neither a curve
// nor a polyline; callers must test for it.
std::vector<int>* SelectedNodes(CBaseShape* path)
{
    if (auto* c = dynamic_cast<CBezierCurve*>(path))
        return &c->m_vecSelected.Get();
    if (auto* p = dynamic_cast<CPolyLine*>(path))
        return &p->m_vecSelected.Get();
    return nullptr;
}

std::vector<tagPOINTF>* ClickedPlaces(CBaseShape* path)
{
    if (auto* c = dynamic_cast<CBezierCurve*>(path))
        return &c->m_vecClicked.Get();
    if (auto* p = dynamic_cast<CPolyLine*>(path))
        return &p->m_vecClicked.Get();
    return nullptr;
}

// Node selection and marked places are the tool's state of the path, not an
// edit: a new press starts them anew (Shift adds nodes).
void ClearMarks(CBaseShape* s, bool keepNodes)
{
    for (CBaseShape* path : NodePaths(s)) {
        if (auto* sel = SelectedNodes(path); sel && !keepNodes)
            sel->clear();
        if (auto* clicked = ClickedPlaces(path))
            clicked->clear();
    }
}

}  // namespace

BOOL CEditTool::OnLButtonDown(UINT nFlags, const tagPOINTF& d, const POINT&)
{
    if (!m_pHost)
        return FALSE;
    // The reach is set in pixels and turned into drawing units, so it does not change with the
    // zoom.
    const double tol = kGrabPixels * m_pHost->GetPixelSize();
    const bool add = (nFlags & MK_SHIFT) != 0;
    for (CBaseShape* s : m_pHost->GetSelectedShapes()) {
        if (!s || s->IsLocked())
            continue;
        const bool combined = s->GetShapeKind() == CAD_SHAPE_COMBINE;
        for (CBaseShape* path : NodePaths(s)) {
            std::vector<tagPOINTF> nodes;
            path->GetEditPoint(nodes);
            for (size_t i = 0; i < nodes.size(); ++i) {
                // Each axis is tested alone, so the reach is a square around the node, and the
                // first node found wins.
                if (std::fabs(nodes[i].x - d.x) > tol || std::fabs(nodes[i].y - d.y) > tol)
                    continue;
                // Clearing comes before the search below: without Shift the list is then empty and
                // the node becomes the only one selected, while with Shift a node already selected
                // is taken out.
                ClearMarks(s, add);
                if (std::vector<int>* sel = SelectedNodes(path)) {
                    auto at = std::find(sel->begin(), sel->end(), int(i));
                    if (at == sel->end())
                        sel->push_back(int(i));
                    else if (add)
                        sel->erase(at);
                }
                if (combined) {
                    // A part that is not a Bezier curve leaves the combined shape with no active
                    // curve.
                    static_cast<CCombineShape*>(s)->m_pActiveCurve = dynamic_cast<CBezierCurve*>(path);
                    return TRUE;  // the parts of a combined shape are not dragged
                }
                m_pShape = s;
                m_nIndex = int(i);
                // The drag is measured from the node, not from the press, so a slightly missed
                // press adds no error: a node at (10, 10) dragged to (15, 12) moves by (5, 2).
                m_ptStart = nodes[i];
                Begin();
                return TRUE;
            }
        }
    }
    // A press on the outline marks the place (where a node can go in).
    for (CBaseShape* s : m_pHost->GetSelectedShapes()) {
        if (!s || s->IsLocked())
            continue;
        for (CBaseShape* path : NodePaths(s)) {
            std::vector<tagPOINTF>* clicked = ClickedPlaces(path);
            if (!clicked || !path->IsMe(d, tol))
                continue;
            // Node selection goes too, even with Shift, so a marked place stands alone in its
            // shape.
            ClearMarks(s, false);
            clicked->push_back(d);
            if (s->GetShapeKind() == CAD_SHAPE_COMBINE)
                static_cast<CCombineShape*>(s)->m_pActiveCurve = dynamic_cast<CBezierCurve*>(path);
            return TRUE;
        }
    }
    return FALSE;
}

std::unique_ptr<CBaseShape> CEditTool::Edited(const tagPOINTF& d) const
{
    // Every call starts from the unchanged original with the whole offset, so moves do not add up.
    // Null means that the shape could not be copied or refused the change.
    std::unique_ptr<CBaseShape> copy(m_pShape->Clone());
    if (!copy || !copy->ModifyEditPoint(m_nIndex, d.x - m_ptStart.x, d.y - m_ptStart.y))
        return nullptr;
    return copy;
}

void CEditTool::OnMouseMove(UINT, const tagPOINTF& d, const POINT&)
{
    if (!m_bDrawing)
        return;
    if (std::unique_ptr<CBaseShape> s = Edited(d))
        ShowBand(s->GetPath());
}

void CEditTool::OnLButtonUp(UINT, const tagPOINTF& d, const POINT&)
{
    if (!m_bDrawing)
        return;
    // A release this close to the node only selects it and moves nothing.
    if (IsClick(m_ptStart, d)) {
        Cancel();
        return;
    }
    // The copy has to be made before m_pShape is cleared, as Edited reads it. The drag is then
    // ended before the host swaps the shapes, so the tool no longer points to the replaced one.
    std::unique_ptr<CBaseShape> edited = Edited(d);
    CBaseShape* original = m_pShape;
    m_pShape = nullptr;
    Cancel();
    if (edited && m_pHost)
        m_pHost->ReplaceShape(original, std::move(edited));
}

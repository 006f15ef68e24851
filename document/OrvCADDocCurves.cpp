// Convert to curves and to dashed lines: each shape replaced in its place
// in the marking order by its converted form, one undo step per shape.
#include <algorithm>

#include "GroupShape.h"
#include "OrvCADDoc.h"
#include "PolyLine.h"
#include "UndoRecords.h"

namespace {

bool Convertible(int kind)
{
    switch (kind) {
        case CAD_SHAPE_POLYLINE:
        case CAD_SHAPE_RECTANGLE:
        case CAD_SHAPE_CIRCLE:
        case CAD_SHAPE_ELLIPSE:
        case CAD_SHAPE_POLYGON:
        case CAD_SHAPE_GROUP:
        case CAD_SHAPE_COMBINE:
        case CAD_SHAPE_TEXT:
            return true;
        default:
            return false;
    }
}

// Kinds 3 to 8 and 11 to 13: the shapes that have a path to cut.
bool Dashable(int kind)
{
    return (kind >= 3 && kind <= 8) || (kind >= 11 && kind <= 13);
}

// The dash pieces of every line of the path form of s (other basic shapes
// as copies) in one group with the pen of s; null when nothing results.
std::unique_ptr<CGroupShape> DashedForm(const CBaseShape& s, double length, double gap)
{
    const std::unique_ptr<CBaseShape> path(s.ToPolyLine());
    if (!path)
        return nullptr;
    std::vector<CBaseShape*> basic;
    const int kind = path->GetShapeKind();
    if (kind == CAD_SHAPE_GROUP || kind == CAD_SHAPE_COMBINE)
        static_cast<CGroupShape*>(path.get())->GetBasicShapeList(basic);
    else if (path->GetShapeKind() == CAD_SHAPE_POLYLINE)
        basic.push_back(path.get());
    auto group = std::make_unique<CGroupShape>();
    group->SetPen((unsigned char)s.GetPenIndex());
    for (CBaseShape* e : basic) {
        if (e->GetShapeKind() != CAD_SHAPE_POLYLINE) {
            group->AddChild(e->Clone());
            continue;
        }
        std::vector<CPolyLine*> pieces;
        static_cast<CPolyLine*>(e)->ToDotted(length, gap, pieces);
        for (CPolyLine* p : pieces)
            group->AddChild(p);
    }
    if (group->GetChildCount() == 0)
        return nullptr;
    return group;
}

}  // namespace

bool COrvCADDoc::ReplaceInPlace(CBaseShape* old, std::unique_ptr<CBaseShape> repl)
{
    std::vector<CBaseShape*>& list = ShapeList();
    auto at = std::find(list.begin(), list.end(), old);
    if (at == list.end())
        return false;
    auto* p = new tagUndoToCurve;
    p->pOld = old;
    p->pNew = repl.get();
    const int kind = repl->GetShapeKind();
    if (kind == CAD_SHAPE_GROUP || kind == CAD_SHAPE_COMBINE)
        static_cast<CGroupShape*>(repl.get())->GetBasicShapeList(p->vecBasic);
    AddNewShape(repl.get());
    AddNewShapes(p->vecBasic);
    *at = repl.release();
    std::erase(SelectionList(), old);
    old->SetSelectFlag(0, true);
    p->pNew->SetSelectFlag(1, true);
    SelectionList().push_back(p->pNew);
    AddUndoItem(new CUND_ToCurve(p));
    return true;
}

int COrvCADDoc::ConvertToCurve()
{
    int converted = 0;
    for (CBaseShape* old : UnlockedSelection()) {
        if (!Convertible(old->GetShapeKind()))
            continue;
        std::unique_ptr<CBaseShape> curve(old->ToBezier());
        // A shape whose curve form is empty (a blank text) keeps its place
        // rather than turning into nothing.
        if (!curve || curve->GetPath().elementCount() == 0)
            continue;
        curve->SetPen((unsigned char)old->GetPenIndex());
        if (ReplaceInPlace(old, std::move(curve)))
            ++converted;
    }
    return FinishConversion(converted);
}

int COrvCADDoc::ConvertToDashed(double length, double gap)
{
    if (length < 0.01 || gap < 0.01)
        return -1;
    int converted = 0;
    for (CBaseShape* old : UnlockedSelection()) {
        if (!Dashable(old->GetShapeKind()))
            continue;
        // Likewise a shape with no path to cut (a blank text) stays.
        std::unique_ptr<CGroupShape> dashed = DashedForm(*old, length, gap);
        if (dashed && ReplaceInPlace(old, std::move(dashed)))
            ++converted;
    }
    return FinishConversion(converted);
}

int COrvCADDoc::FinishConversion(int converted)
{
    if (converted) {
        ForgetShapes();
        SetTrackerShown(true);  // the converted shapes stay selected
        OnSelectionChanged();
        RefreshObjectList();
    }
    Redraw();
    return converted;
}

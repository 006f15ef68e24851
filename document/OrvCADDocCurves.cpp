// Convert to curves: each shape replaced in its place by its curve form.
#include <algorithm>

#include "GroupShape.h"
#include "OrvCADDoc.h"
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

}  // namespace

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
        std::vector<CBaseShape*>& list = ShapeList();
        auto at = std::find(list.begin(), list.end(), old);
        if (at == list.end())
            break;
        auto* p = new tagUndoToCurve;
        p->pOld = old;
        p->pNew = curve.get();
        const int kind = curve->GetShapeKind();
        if (kind == CAD_SHAPE_GROUP || kind == CAD_SHAPE_COMBINE)
            static_cast<CGroupShape*>(curve.get())->GetBasicShapeList(p->vecBasic);
        curve->SetPen((unsigned char)old->GetPenIndex());
        AddNewShape(curve.get());
        AddNewShapes(p->vecBasic);
        *at = curve.release();
        std::erase(SelectionList(), old);
        old->SetSelectFlag(0, true);
        p->pNew->SetSelectFlag(1, true);
        SelectionList().push_back(p->pNew);
        AddUndoItem(new CUND_ToCurve(p));
        ++converted;
    }
    if (converted) {
        ForgetShapes();
        OnSelectionChanged();
        RefreshObjectList();
    }
    Redraw();
    return converted;
}

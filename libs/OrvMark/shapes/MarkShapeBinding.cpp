#include "MarkShapeBinding.h"

#include <memory>

#include "BaseMarkMgr.h"
#include "BaseShape.h"
#include "FilledShape.h"
#include "Fonts.h"

namespace {
const double kFlattenTolerance = 0.01;  // mm

bool FlattenShape(CBaseShape* shape, std::vector<tagMarkPolyline>& paths, std::wstring& text)
{
    if (!shape->IsVisible())
        return false;
    std::vector<std::vector<tagPOINTF>> polys;
    shape->GetFlattenPathPoints(polys, kFlattenTolerance);
    for (const std::vector<tagPOINTF>& poly : polys) {
        if (poly.empty())
            continue;
        tagMarkPolyline path;
        path.nPen = shape->GetPenIndex();
        for (const tagPOINTF& p : poly)
            path.vecPoints.push_back({p.x, p.y});
        paths.push_back(std::move(path));
    }
    if (const CFonts* font = dynamic_cast<const CFonts*>(shape))
        text = font->GetText().GetString();
    return !paths.empty();
}

// The shapes are hatched together as copies inside one new filled shape,
// which goes to the front of ioShapes; the caller owns it from then on.
bool FillShapes(const FILLED_PARS& par, std::vector<CBaseShape*>& ioShapes, std::vector<CBaseShape*>& shapes,
                const CString&)
{
    if (shapes.empty())
        return false;
    auto filled = std::make_unique<CFilledShape>();
    for (CBaseShape* s : shapes)
        if (s)
            filled->AddChild(s->Clone());
    if (filled->GetChildCount() == 0)
        return false;
    filled->SetPen(shapes[0]->GetPenIndex());
    filled->SetParam(par);
    if (!filled->DoFill(0))
        return false;
    ioShapes.insert(ioShapes.begin(), filled.release());
    return true;
}
}  // namespace

void InstallMarkShapeBinding()
{
    CBaseMarkMgr::SetShapeFlattener(FlattenShape);
    CBaseMarkMgr::SetFillFunction(FillShapes);
}

// The marking-path preview's points: every shape in marking order, taken
// apart as the mark takes it (texts with their fills and dots, filled shapes
// with their outline option and hatch), in the view's device pixels.
#include <algorithm>
#include <cmath>

#include "BaseView.h"
#include "CombineShape.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "OrvCADDoc.h"

namespace {

// Hatch-angle stepping of the preview: off until a preview first meets a
// filled shape that steps its angles, then on for the rest of the run.
int s_bPreviewAngleStepping = 0;

using Polys = std::vector<std::vector<tagPOINTF>>;

// Drawing millimetres to the view's device pixels (unrounded); the identity
// without a view.
struct PreviewMapping {
    double vx = 0, vy = 0, s = 1;
    bool bIdentity = true;
    explicit PreviewMapping(const CBaseView* view)
    {
        if (!view)
            return;
        view->GetViewportOrigin(vx, vy);
        s = view->m_fZoomScale;
        bIdentity = false;
    }
    void Map(const tagPOINTF& p, float& x, float& y) const
    {
        if (bIdentity) {
            x = p.x;
            y = p.y;
            return;
        }
        x = float(vx + double(p.x) * s);
        y = float(vy - double(p.y) * s);
    }
};

// Collects one shape's polylines, then appends them with their indices,
// reversed as a whole for a shape marked backwards.
class PreviewBuilder {
public:
    PreviewBuilder(std::vector<tagPreviewPoint>& out, const PreviewMapping& map) : m_out(out), m_map(map) {}

    // One polyline with its own index (an empty one takes an index too).
    void Emit(const std::vector<tagPOINTF>& poly) { m_shape.push_back(poly); }
    void EmitList(const std::vector<tagPathData>& list)
    {
        for (const tagPathData& d : list)
            for (const auto& poly : d.vecPolys)
                Emit(poly);
    }
    void EmitFlattened(const CBaseShape* shape)
    {
        Polys polys;
        shape->GetFlattenPathPoints(polys, 0.01);
        // One index per shape, whatever number of pieces it flattens to.
        std::vector<tagPOINTF> joined;
        for (const auto& poly : polys)
            joined.insert(joined.end(), poly.begin(), poly.end());
        Emit(joined);
    }
    void EndShape(bool bReverse)
    {
        if (bReverse) {
            std::reverse(m_shape.begin(), m_shape.end());
            for (auto& poly : m_shape)
                std::reverse(poly.begin(), poly.end());
        }
        for (const auto& poly : m_shape) {
            for (const tagPOINTF& p : poly) {
                tagPreviewPoint pt;
                pt.path = m_nPath;
                m_map.Map(p, pt.x, pt.y);
                m_out.push_back(pt);
            }
            ++m_nPath;
        }
        m_shape.clear();
    }

private:
    std::vector<tagPreviewPoint>& m_out;
    const PreviewMapping& m_map;
    Polys m_shape;
    int m_nPath = 0;
};

tagPathData Entry(int pen, Polys polys)
{
    tagPathData d;
    d.nPen = pen;
    d.vecPolys = std::move(polys);
    return d;
}

tagPathData SinglePoints(int pen, const std::vector<tagPOINTF>& pts, size_t count)
{
    tagPathData d;
    d.nPen = pen;
    for (size_t i = 0; i < count && i < pts.size(); ++i)
        d.vecPolys.push_back({pts[i]});
    return d;
}

bool IsEdgeCaseless(const CBaseShape* s)
{
    return s->GetCaption().CompareNoCase(L"edge") == 0;
}

bool IsEdgeExact(const CBaseShape* s)
{
    return s->GetCaption() == L"edge";
}

double TextRatio(double r)
{
    return r < 0.1 ? 0.1 : r;
}

// A variable text shows nothing until its parts have made their text.
bool TextReady(const CFonts* text)
{
    const VARTEXT_PAR& vp = text->GetVartextPar();
    if (!vp.nMode || vp.vecParts.empty())
        return true;
    return vp.vecParts.front()->bReady != 0;
}

void TextLists(const CFonts* text, std::vector<tagPathData>& outline, std::vector<tagPathData>& fill)
{
    const int pen = text->GetPenIndex();
    if (text->m_nMatrixPoints) {
        std::vector<tagPOINTF> dots;
        text->GetMatricPoints(dots);
        outline.push_back(SinglePoints(pen, dots, dots.size()));
        return;
    }
    if (text->m_bHasFill && !text->m_nMatrixOutline) {
        for (const CFilledShape* f : text->GetFillShapes()) {
            if (!f)
                continue;
            const FILLED_PARS& par = f->GetParam();
            if (par.HasOutline()) {
                std::vector<CBaseShape*> basics;
                f->GetBasicShapeList(basics);
                for (const CBaseShape* b : basics) {
                    if (IsEdgeCaseless(b))
                        continue;
                    Polys polys;
                    b->GetFlattenPathPoints(polys, 0.01);
                    if (!polys.empty())
                        outline.push_back(Entry(b->GetPenIndex(), std::move(polys)));
                }
            }
            tagMarkDataPar data;
            data.nMode = 0;
            data.nOutlineFirst = par.nOutlineFirst;
            f->GetMarkData(data, nullptr);
            fill.insert(fill.end(), data.vecSecond.begin(), data.vecSecond.end());
            if (!par.HasOutline())
                outline.insert(outline.end(), data.vecFirst.begin(), data.vecFirst.end());
        }
        return;
    }
    const double ratio = TextRatio(text->GetSmoothRatio());
    if (text->m_nMatrixOutline) {
        std::vector<tagPOINTF> dots;
        text->GetMatricPoints(dots);
        const int c = text->m_nSplitCount;
        if (c >= 1 && size_t(c) < dots.size()) {
            outline.push_back(SinglePoints(pen, dots, size_t(c)));
            Polys polys;
            text->GetFlattenPathArrays(polys, ratio);
            outline.push_back(Entry(0, std::move(polys)));
        } else {
            outline.push_back(SinglePoints(pen, dots, dots.size()));
        }
        return;
    }
    if (!TextReady(text))
        return;
    Polys polys;
    text->GetFlattenPathArrays(polys, ratio);
    if (polys.empty())
        return;
    const int c = text->m_nSplitCount;
    if (c != 0 && text->GetTextKind() == 2) {
        // The first marks (13 each for fixed-count codes, else by their
        // points) go with the text's pen, the rest with the second pen.
        Polys first, second;
        int sum = 0;
        bool found = false;
        for (size_t i = 0; i < polys.size() && !found; ++i) {
            if (polys[i].empty())
                continue;
            sum += text->m_nFixedCount ? 13 : int(polys[i].size());
            if (sum == c) {
                first.assign(polys.begin(), polys.begin() + long(i) + 1);
                second.assign(polys.begin() + long(i) + 1, polys.end());
                found = true;
            }
        }
        outline.push_back(Entry(pen, std::move(first)));
        outline.push_back(Entry(text->m_nSecondPen, std::move(second)));
        return;
    }
    outline.push_back(Entry(pen, std::move(polys)));
}

// Turns the stepping hatch sets on every preview after the first that met one.
bool StepHatchAngles(CFilledShape* f)
{
    if (f->m_nAngleLock)
        return false;
    FILLED_PARS par = f->GetParam();
    bool counted = false;
    for (tagHatchSet& s : par.sets) {
        if (!s.bEnable || !s.nAngleStepOption || std::fabs(s.dAngleStep) <= 1e-6)
            continue;
        counted = true;
        if (s_bPreviewAngleStepping) {
            double a = std::fmod(s.dAngle + s.dAngleStep, 360.0);
            s.dAngle = a < 0 ? a + 360.0 : a;
        }
    }
    if (!counted)
        return false;
    if (!s_bPreviewAngleStepping) {
        s_bPreviewAngleStepping = 1;
        return false;
    }
    f->SetParam(par);
    f->DeleteFill(false);
    f->DoFill(0);
    return true;
}

// Drops points closer than 1e-6 to the one before.
void DropRepeats(std::vector<tagPOINTF>& poly)
{
    std::vector<tagPOINTF> kept;
    kept.reserve(poly.size());
    for (const tagPOINTF& p : poly)
        if (kept.empty() || std::hypot(double(p.x - kept.back().x), double(p.y - kept.back().y)) >= 1e-6)
            kept.push_back(p);
    poly.swap(kept);
}

void FilledLists(CFilledShape* f, std::vector<tagPathData>& outline, std::vector<tagPathData>& fill, bool& bRefilled)
{
    bRefilled = StepHatchAngles(f) || bRefilled;
    if (f->GetParam().HasOutline()) {
        const double ratio = TextRatio(f->GetSmoothRatio());
        for (size_t i = 0; i < f->GetChildCount(); ++i) {
            const CBaseShape* child = f->GetChild(i);
            if (!child || IsEdgeExact(child))
                continue;
            std::vector<const CBaseShape*> parts;
            if (const auto* g = dynamic_cast<const CGroupShape*>(child);
                g && (child->GetShapeKind() == CAD_SHAPE_GROUP || child->GetShapeKind() == CAD_SHAPE_COMBINE)) {
                for (size_t k = 0; k < g->GetChildCount(); ++k) {
                    const CBaseShape* c = g->GetChild(k);
                    if (c && !IsEdgeExact(c) && c->GetShapeKind() != CAD_SHAPE_GROUP)
                        parts.push_back(c);
                }
            } else {
                parts.push_back(child);
            }
            for (const CBaseShape* part : parts) {
                Polys polys;
                if (const auto* text = dynamic_cast<const CFonts*>(part)) {
                    text->GetFlattenPathArrays(polys, ratio);
                } else {
                    part->GetFlattenPathPoints(polys, 0.01);
                    for (auto& poly : polys)
                        if (!poly.empty())
                            poly.push_back(poly.front());
                }
                for (auto& poly : polys)
                    DropRepeats(poly);
                if (!polys.empty())
                    outline.push_back(Entry(f->GetPenIndex(), std::move(polys)));
            }
        }
    }
    f->GetFillPath(fill);
}

}  // namespace

int& COrvCADDoc::PreviewAngleStepping()
{
    return s_bPreviewAngleStepping;
}

int COrvCADDoc::BuildPreviewPaths(std::vector<tagPreviewPoint>& out, const PreviewOrderFn& order)
{
    out.clear();
    CBaseView* view = nullptr;
    for (CView* v : GetViews())
        if ((view = dynamic_cast<CBaseView*>(v)))
            break;
    const PreviewMapping map(view);
    const bool bSelectedOnly = view && view->m_bTrackerShown;
    // What a mark takes one by one: in marking order a group's basic shapes
    // are ordered among the other shapes.
    std::vector<CBaseShape*> shapes;
    for (CBaseShape* shape : GetShapeList()) {
        shape->ClearMarkBuff();
        if (bSelectedOnly && !shape->IsSelected())
            continue;
        if (order && shape->GetShapeKind() == CAD_SHAPE_GROUP)
            static_cast<CGroupShape*>(shape)->GetBasicShapeList(shapes);
        else
            shapes.push_back(shape);
    }
    if (order)
        order(shapes);
    PreviewBuilder builder(out, map);
    bool bRefilled = false;
    for (CBaseShape* shape : shapes) {
        const int kind = shape->GetShapeKind();
        if (kind == CAD_SHAPE_GROUP || kind == CAD_SHAPE_COMBINE) {
            std::vector<CBaseShape*> basics;
            static_cast<CGroupShape*>(shape)->GetBasicShapeList(basics);
            for (const CBaseShape* b : basics)
                builder.EmitFlattened(b);
        } else if (kind == CAD_SHAPE_TEXT || kind == CAD_SHAPE_FILLED) {
            std::vector<tagPathData> outline, fill;
            if (auto* text = dynamic_cast<CFonts*>(shape))
                TextLists(text, outline, fill);
            else if (auto* filled = dynamic_cast<CFilledShape*>(shape))
                FilledLists(filled, outline, fill, bRefilled);
            builder.EmitList(outline);
            builder.EmitList(fill);
        } else {
            builder.EmitFlattened(shape);
        }
        // The mark reads the flags only of shapes it put in order.
        builder.EndShape(order && shape->m_bReverseOrder != 0);
    }
    // A stepped hatch is shown at once in the view.
    if (bRefilled && view)
        view->Invalidate(TRUE);
    return 0;
}

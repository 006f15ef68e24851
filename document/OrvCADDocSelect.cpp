// Selection, hit tests, bounds and the selection rectangle.
#include <algorithm>
#include <cmath>

#include "BaseFrame.h"
#include "BaseView.h"
#include "Circle.h"
#include "DocFrameLink.h"
#include "Fonts.h"
#include "Lang.h"
#include "OrvCADDoc.h"
#include "ParaMgr.h"
#include "ShapeTypeText.h"
#include "UiTextSource.h"

namespace {

// Keeps the select flags on the shapes, the document's selection list and the rectangle m_rcSelect
// in step. A click or drag enters through SelectByTool, which passes it to a point pick or a
// rectangle walk; these set flags, update the list and end in OnSelectionChanged. That method
// refreshes the current shape, the pen, the rectangle, the status text and the property pages, in
// an order that matters because the text reads the rectangle. Rectangles here hold their upper
// edge in Y and reach down by Height, since y grows upwards.
constexpr float kEps = 1.1920929e-7f;

// Both sides must exceed kEps, so the box of a purely horizontal or vertical line does not count
// as valid.
bool Valid(const Gdiplus::RectF& r)
{
    return r.Width > kEps && r.Height > kEps;
}

// Union of top-based rectangles; an empty one (no size) takes the other.
void Unite(Gdiplus::RectF& u, const Gdiplus::RectF& r)
{
    // Only a rectangle with all four fields zero is the start value; one without size at another
    // position still takes part in the union.
    if (u.Width == 0 && u.Height == 0 && u.X == 0 && u.Y == 0) {
        u = r;
        return;
    }
    // Y is the upper edge, so the top is the larger Y and the bottom the smaller Y - Height. (0,
    // 10, 5, 5) with (3, 12, 4, 4) gives left 0, top 12, right 7, bottom 5, hence (0, 12, 7, 7).
    const float l = std::min(u.X, r.X), t = std::max(u.Y, r.Y);
    const float rr = std::max(u.X + u.Width, r.X + r.Width), b = std::min(u.Y - u.Height, r.Y - r.Height);
    u = Gdiplus::RectF(l, t, rr - l, t - b);
}

// Points on the border count as inside.
bool Inside(const Gdiplus::RectF& r, const tagPOINTF& p)
{
    return r.X <= p.x && p.x <= r.X + r.Width && r.Y - r.Height <= p.y && p.y <= r.Y;
}

// The corners may come in any order; the larger y becomes the upper edge that Inside and Unite
// expect.
Gdiplus::RectF RectOf(tagPOINTF a, tagPOINTF b)
{
    return Gdiplus::RectF(std::min(a.x, b.x), std::max(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y));
}

}  // namespace

void COrvCADDoc::ClearSelection()
{
    // The flags go first, while the selection list still names the shapes to reset.
    for (CBaseShape* s : GetSelShapeArray())
        s->SetSelectFlag(0, true);
    CBaseDoc::ClearSelection();
    RefreshTransformPages(1, 0);
    SetTrackerShown(false);
}

void COrvCADDoc::RefreshTransformPages(int nReserved, int bSingle)
{
    (void)nReserved;
    (void)bSingle;
    if (GetFrameLink())
        GetFrameLink()->RefreshTransformPages(this);
}

// Any non-zero value enables, so callers can pass a hit count. The result is 0 in every case.
int COrvCADDoc::EnableTransformPages(int bEnable)
{
    if (GetFrameLink())
        GetFrameLink()->EnableTransformPages(this, bEnable != 0);
    EnableOverlayButton(bEnable != 0);
    return 0;
}

void COrvCADDoc::EnableOverlayButton(bool bEnable)
{
    if (GetFrameLink())
        GetFrameLink()->EnableOverlayButton(bEnable);
}

void COrvCADDoc::SetTrackerShown(bool bShown)
{
    for (CView* v : GetViews())
        if (auto* bv = dynamic_cast<CBaseView*>(v))
            bv->m_bTrackerShown = bShown ? 1 : 0;
}

// One view with the box shown is enough for true.
bool COrvCADDoc::IsTrackerShown() const
{
    // Without a drawing view there is no box to show: the selection stands alone.
    bool drawn = false;
    for (CView* v : GetViews())
        if (auto* bv = dynamic_cast<CBaseView*>(v)) {
            if (bv->m_bTrackerShown)
                return true;
            drawn = true;
        }
    return !drawn;
}

// Adds to the selection instead of replacing it. A null shape adds nothing but still runs the
// refresh. A shape already listed keeps its place, so the last entry, which OnSelectionChanged
// makes current, stays the same.
void COrvCADDoc::SelectShape(CBaseShape* shape, bool bSkip)
{
    if (bSkip)
        return;
    if (shape) {
        shape->SetSelectFlag(1, true);
        std::vector<CBaseShape*>& sel = SelectionList();
        if (std::find(sel.begin(), sel.end(), shape) == sel.end())
            sel.push_back(shape);
    }
    OnSelectionChanged();
}

void COrvCADDoc::SelectAll()
{
    std::vector<CBaseShape*>& sel = SelectionList();
    sel.clear();
    // A locked shape stays out: a group made next would take it along.
    for (CBaseShape* s : GetShapeVector()) {
        s->SetSelectFlag(s->IsLocked() ? 0 : 1, true);
        if (!s->IsLocked())
            sel.push_back(s);
    }
    SetTrackerShown(!sel.empty());
    OnSelectionChanged();
    Redraw();
}

void COrvCADDoc::InvertSelection()
{
    std::vector<CBaseShape*> sel;
    for (CBaseShape* s : GetShapeVector()) {
        // The old flag is read before it is overwritten. A locked shape ends up unselected
        // whatever its state was.
        s->SetSelectFlag(s->IsSelected() || s->IsLocked() ? 0 : 1, true);
        if (s->IsSelected())
            sel.push_back(s);
    }
    SelectionList() = sel;
    Gdiplus::RectF r{};
    SetTrackerShown(GetSelectionBounds(r));
    SetSelectionRect(r);
    OnSelectionChanged();
    Redraw();
    if (GetFrameLink())
        GetFrameLink()->RefreshObjectList(2);
}

void COrvCADDoc::DeselectAll()
{
    // Walks the whole shape list and not just the selection, so a flag set on a shape missing from
    // the selection list is reset too.
    for (CBaseShape* s : GetShapeVector())
        s->SetSelectFlag(0, true);
    SelectionList().clear();
    SetSelectionRect({});
    SetTrackerShown(false);
    OnSelectionChanged();
    Redraw();
    if (GetFrameLink())
        GetFrameLink()->RefreshObjectList(2);
}

// Gives null when the document has no drawing view; callers have to test for it.
CBaseView* COrvCADDoc::FirstView() const
{
    for (CView* v : GetViews())
        if (auto* bv = dynamic_cast<CBaseView*>(v))
            return bv;
    return nullptr;
}

bool COrvCADDoc::IsPickable(const CBaseShape* s) const
{
    if (!s || !s->IsVisible())
        return false;
    // Shapes scrolled out of the window cannot be clicked; a view without a
    // window (no size yet) hides nothing.
    CBaseView* v = FirstView();
    if (!v || v->GetClientSize().cx <= 0 || v->GetClientSize().cy <= 0)
        return true;
    // The client rectangle is brought up to date before the shape is tested against it, because
    // scrolling or zooming may have changed it since the last call.
    v->UpdateClientRectF();
    return s->IsInClientRectF(v->GetClientRectF());
}

void COrvCADDoc::GetPickTolerance(double& tx, double& ty) const
{
    // Twice the selection accuracy in base-scale pixels, in millimetres at the view's zoom.
    const double acc = 2.0 * CParaMgr::Instance()->m_DrawPar.fSelectACC;
    CBaseView* v = FirstView();
    const double zoom = v && v->m_fZoomScale > 0 ? v->m_fZoomScale : 1.0;
    const CBaseFrame* f = Frame();
    // Dividing by the zoom keeps the reach constant on screen. With an accuracy of 3, a scale of
    // 0.25 and a zoom of 2 it is 6 * 0.25 / 2 = 0.75. A missing view or frame counts as a factor
    // of 1.
    tx = acc * (f ? f->m_fScaleX : 1.0f) / zoom;
    ty = acc * (f ? f->m_fScaleY : 1.0f) / zoom;
}

// The first hit in list order is taken; on a miss found keeps the value the caller gave it.
bool COrvCADDoc::FindCircleAtPoint(const tagPOINTF& pt, CBaseShape*& found) const
{
    // Hit within the click's tolerance, as a pick is: the text tool's cursor asks while hovering.
    double tx = 0, ty = 0;
    GetPickTolerance(tx, ty);
    const double tol = std::max(tx, ty);
    for (CBaseShape* s : GetShapeVector())
        if (IsPickable(s) && dynamic_cast<CCircle*>(s) && s->IsMe(pt, tol)) {
            found = s;
            return true;
        }
    return false;
}

// A point counts as on a shape when it meets the shape itself or merely lies in its rectangle. The
// second walk runs only if the first found nothing.
bool COrvCADDoc::IsShapeAtPoint(const tagPOINTF& pt) const
{
    const std::vector<CBaseShape*>& shapes = GetShapeVector();
    for (CBaseShape* s : shapes)
        if (IsPickable(s) && s->IsMe(pt))
            return true;
    return std::any_of(shapes.begin(), shapes.end(),
                       [&](CBaseShape* s) { return IsPickable(s) && Inside(s->GetRectangle(), pt); });
}

bool COrvCADDoc::SelectShapeAtPoint(tagPOINTF pt)
{
    bool hit = false;
    for (CBaseShape* s : GetShapeVector())
        if (s->IsMe(pt)) {
            // Each hit shifts the pair along: with C current and hits on A and then B, the
            // previous shape ends as A and the current one as B. AlignSelection uses the previous
            // shape as its reference.
            m_pPrevShape = m_pCurShape;
            m_pCurShape = s;  // the last hit in list order wins
            hit = true;
        }
    // A miss leaves the existing selection as it is.
    if (hit) {
        ClearSelection();
        m_pCurShape->SetSelectFlag(1, true);
        SelectionList().push_back(m_pCurShape);
    }
    Redraw();
    return hit;
}

// Tells which texts are picked by their whole rectangle, so that a click between the strokes
// counts too. Null and other kinds of shape give false.
bool COrvCADDoc::PicksByBox(const CBaseShape* s)
{
    const auto* text = s && s->GetShapeKind() == CAD_SHAPE_TEXT ? dynamic_cast<const CFonts*>(s) : nullptr;
    return text &&
           (text->GetTextKind() == TEXT_KIND_ARC || text->GetTextKind() == TEXT_KIND_DOTMATRIX || text->m_bHasFill);
}

// Picks at most one shape. Shapes passed on the way without a hit lose their flag, while those
// after the one that ends the walk are not visited and keep theirs; SelectByTool therefore clears
// the selection before calling.
bool COrvCADDoc::PickAtPoint(tagPOINTF pt)
{
    m_pPrevShape = m_pCurShape;
    m_pCurShape = nullptr;
    double tx = 0, ty = 0;
    GetPickTolerance(tx, ty);
    const double tol = std::max(tx, ty);
    CBaseShape *picked = nullptr, *firstFilled = nullptr, *picture = nullptr;
    for (CBaseShape* s : GetShapeVector()) {
        if (!IsPickable(s))
            continue;
        const Gdiplus::RectF g = s->GetShapeRect();
        // The rectangle grows by the tolerance on each side: up by ty because Y is the top, and by
        // 2 * ty in height so that the bottom moves down by ty as well.
        const Gdiplus::RectF r(g.X - float(tx), g.Y + float(ty), g.Width + float(2 * tx), g.Height + float(2 * ty));
        const bool in = Inside(r, pt);
        const int kind = s->GetShapeKind();
        if (kind == CAD_SHAPE_FILLED) {
            // Two filled shapes under the click: the second one is the one on top.
            if (!in) {
                s->SetSelectFlag(0, true);
            } else if (s->IsMe(pt, tol)) {
                // A lone filled shape does not end the walk, so a later shape of another kind that
                // is hit still wins over it.
                if (firstFilled) {
                    picked = s;
                    break;
                }
                firstFilled = s;
            }
        } else if (PicksByBox(s)) {
            if (in) {
                picked = s;
                break;
            }
            s->SetSelectFlag(0, true);
        } else if (in && s->IsMe(pt, tol)) {
            // A picture only takes the click when nothing else lies there.
            if (kind == CAD_SHAPE_PICTURE) {
                picture = s;
                continue;
            }
            picked = s;
            break;
        } else {
            s->SetSelectFlag(0, true);
        }
    }
    // With no direct pick, the first filled shape comes before a picture; if both are null,
    // nothing was hit.
    if (!picked)
        picked = firstFilled ? firstFilled : picture;
    if (picked) {
        m_pCurShape = picked;
        picked->SetSelectFlag(1, true);
        std::vector<CBaseShape*>& sel = SelectionList();
        if (std::find(sel.begin(), sel.end(), picked) == sel.end())
            sel.push_back(picked);
    }
    // The selection list follows the flags the walk changed.
    std::erase_if(SelectionList(), [](CBaseShape* s) { return !s->IsSelected(); });
    OnSelectionChanged();
    // OnSelectionChanged only turns the box on, so hiding it after a miss has to be done here.
    SetTrackerShown(!GetSelShapeArray().empty());
    return picked != nullptr;
}

// Extends the selection by shapes the rectangle takes in or that lie at the end point b. A click
// without a drag gives a rectangle of no size, and the point test then finds the shape. The count
// includes hits that were selected before.
int COrvCADDoc::AddSelectionByRect(const tagPOINTF& a, const tagPOINTF& b)
{
    const Gdiplus::RectF r = RectOf(a, b);
    double tx = 0, ty = 0;
    GetPickTolerance(tx, ty);
    Gdiplus::RectF u = m_rcSelect;
    int n = 0;
    std::vector<CBaseShape*>& sel = SelectionList();
    for (CBaseShape* s : GetShapeVector()) {
        if (!IsPickable(s) || s->IsLocked())
            continue;
        const Gdiplus::RectF g = s->GetRectangle();
        const Gdiplus::RectF grown(g.X - float(tx), g.Y + float(ty), g.Width + float(2 * tx), g.Height + float(2 * ty));
        if ((Inside(grown, b) && s->IsMe(b, std::max(tx, ty))) || s->IsInRect(r)) {
            s->SetSelectFlag(1, true);
            if (std::find(sel.begin(), sel.end(), s) == sel.end())
                sel.push_back(s);
            Unite(u, g);
            ++n;
        }
    }
    SetSelectionRect(u);
    OnSelectionChanged();
    return n;
}

int COrvCADDoc::SelectByTool(const tagPOINTF& a, const tagPOINTF& b, int keys)
{
    int result = 0;
    // The keys are compared as a whole value, so Ctrl together with any other flag than Shift
    // falls to the last branch and replaces the selection.
    if (keys == int(MK_CONTROL)) {
        result = AddSelectionByRect(a, b);
        if (result == 0)
            return 0;
    } else if (keys == int(MK_CONTROL | MK_SHIFT)) {
        return 0;
    } else {
        ClearSelection();
        // A NaN coordinate counts as a drag, not as a click.
        const bool band =
            a.x != b.x || a.y != b.y || std::isnan(a.x) || std::isnan(a.y) || std::isnan(b.x) || std::isnan(b.y);
        result = band ? SelectInRect(a, b) : (PickAtPoint(b) ? 1 : 0);
    }
    CBaseView* view = FirstView();
    // A result of 0 turns the pages off here; the next test can turn them on again if a selection
    // remains.
    if (view && view->m_nViewMode == 0)
        EnableTransformPages(result);
    if (HasSelection(1, false))
        EnableTransformPages(1);
    Redraw();
    if (GetFrameLink())
        GetFrameLink()->ActiveDocumentChanged(this, view);
    return result;
}

int COrvCADDoc::SelectInRect(tagPOINTF a, tagPOINTF b)
{
    const Gdiplus::RectF r = RectOf(a, b);
    // The drag direction picks the test: left to right uses IsInRect, right to left uses
    // IsSelectedForRect. A straight vertical drag, with equal x, falls in the second group.
    const bool inside = a.x < b.x;
    Gdiplus::RectF u{};
    int n = 0;
    std::vector<CBaseShape*>& sel = SelectionList();
    sel.clear();
    for (CBaseShape* s : GetShapeVector()) {
        if (!IsPickable(s)) {
            // A shape that cannot be picked now keeps its flag, so it must go back into the list
            // just cleared, or flag and list would disagree. It is not counted in n.
            if (s->IsSelected())
                sel.push_back(s);
            continue;
        }
        if (!s->IsLocked() && (inside ? s->IsInRect(r) : s->IsSelectedForRect(r))) {
            s->SetSelectFlag(1, true);
            sel.push_back(s);
            Unite(u, s->GetShapeRect());
            ++n;
        } else {
            s->SetSelectFlag(0, true);
        }
    }
    SetSelectionRect(u);
    OnSelectionChanged();
    if (GetFrameLink())
        GetFrameLink()->RefreshObjectList(2);
    return n;
}

// The last selected shape gives the pen; with nothing selected the former pen stays and is
// reported again.
void COrvCADDoc::UpdateCurrentPen()
{
    const std::vector<CBaseShape*>& sel = GetSelShapeArray();
    if (!sel.empty())
        m_nCurPen = sel.back()->GetPenIndex();
    if (GetFrameLink())
        GetFrameLink()->SetCurrentPen(this, m_nCurPen);
}

void COrvCADDoc::OnSelectionChanged()
{
    // Works on a copy, so a change to the list during the calls below does not disturb the later
    // tests.
    const std::vector<CBaseShape*> sel = GetSelShapeArray();
    if (!sel.empty() && sel.back() != m_pCurShape) {
        // Selecting A and then B leaves A as the previous shape and B as the current one. An empty
        // selection changes neither.
        m_pPrevShape = m_pCurShape;
        m_pCurShape = sel.back();
    }
    UpdateCurrentPen();
    // Must come before the status text, which prints the width and height of m_rcSelect.
    UpdateSelectionRect();
    ShowSelectionStatus();
    if (sel.empty()) {
        EnableTransformPages(0);
        // The object list and the property pane let go of the old selection.
        if (GetFrameLink())
            GetFrameLink()->RefreshObjectList(2);
    } else {
        // The selection box shows whatever made the selection (a paste, an
        // undo, a list click).
        SetTrackerShown(true);
        RefreshTransformPages(1, sel.size() == 1);
        EnableTransformPages(1);
    }
    Redraw();
}

CString COrvCADDoc::SelectionStatusText() const
{
    CLang* lang = CLang::Instance();
    const std::vector<CBaseShape*> sel = GetSelShapeArray();
    // Nothing selected: the bar must not keep describing the last selection.
    if (sel.empty())
        return lang->GetString(L"IDS_READY");
    CString text;
    if (sel.size() == 1)
        text = lang->GetString(L"IDS_SELECTED_ONE");
    else
        text.Format(kvt::UiFormat(L"IDS_SELECTED_MANY", L"Selected: %d objects"), int(sel.size()));
    text += L" ";
    if (sel.size() == 1)
        text += lang->GetString(L"IDS_OBJECT") + ShapeTypeText(sel.front());
    CString size;
    // A box of 12.5 by 8 prints as "12.500 , 8.000".
    size.Format(L" %s: %.3f , %.3f ", lang->GetString(L"IDS_SIZE").GetString(), double(m_rcSelect.Width),
                double(m_rcSelect.Height));
    return text + size;
}

// Remembers the text it returns, so that SetSelectionRect can later name the exact text to be
// replaced in the bar.
CString COrvCADDoc::TakeSelectionStatus()
{
    m_strShownStatus = SelectionStatusText();
    return m_strShownStatus;
}

void COrvCADDoc::ShowSelectionStatus()
{
    const CString text = TakeSelectionStatus();
    if (GetFrameLink())
        GetFrameLink()->SetStatusText(text);
}

void COrvCADDoc::SetSelectionRect(const Gdiplus::RectF& r)
{
    // A plain move changes neither side and leaves the status bar alone.
    const bool resized = r.Width != m_rcSelect.Width || r.Height != m_rcSelect.Height;
    // Stored before the new text is built, because SelectionStatusText reads this member.
    m_rcSelect = r;
    // A resize, a new text or a property apply changes the size the bar
    // shows; a tool's hint or another drawing's text in the bar stays.
    if (resized && !m_strShownStatus.IsEmpty() && GetFrameLink()) {
        const CString was = m_strShownStatus;
        m_strShownStatus = SelectionStatusText();
        GetFrameLink()->ReplaceStatusText(this, was, m_strShownStatus);
    }
}

// Fills r even when it returns false for a box without area.
bool COrvCADDoc::GetSelectionRect(Gdiplus::RectF& r) const
{
    r = m_rcSelect;
    return Valid(r);
}

void COrvCADDoc::UpdateSelectionRect()
{
    const bool all = CParaMgr::Instance()->m_DrawPar.nShowNoneShape != 0;
    Gdiplus::RectF u{};
    for (CBaseShape* s : GetSelShapeArray())
        if (all || s->IsRealShape())
            Unite(u, s == m_pKnownRect ? m_rcKnown : s->GetRectangle());
    SetSelectionRect(u);
}

void COrvCADDoc::GetSelectionCenter(tagPOINTF& pt) const
{
    pt.x = m_rcSelect.X + m_rcSelect.Width / 2;
    // Half the height is subtracted because Y is the top: Y 50 and Height 30 give 35.
    pt.y = m_rcSelect.Y - m_rcSelect.Height / 2;
}

// Adds to what r already holds, so the caller has to pass a zeroed rectangle. Locked shapes are
// left out here, while UpdateSelectionRect includes them.
bool COrvCADDoc::GetSelectionBounds(Gdiplus::RectF& r) const
{
    for (CBaseShape* s : GetSelShapeArray())
        if (!s->IsLocked())
            Unite(r, s->GetRectangle());
    return Valid(r);
}

bool COrvCADDoc::GetShapesBounds(Gdiplus::RectF& r, bool bSelectedOnly) const
{
    if (bSelectedOnly)
        return GetSelectionBounds(r);
    if (m_rcListKnown) {
        // A known list rectangle replaces r, whereas the other two paths unite with its old
        // content.
        r = *m_rcListKnown;
        return Valid(r);
    }
    return GetListBounds(r, GetShapeVector());
}

// Also adds to r, which lets AlignSelection build its total one shape at a time.
bool COrvCADDoc::GetListBounds(Gdiplus::RectF& r, const std::vector<CBaseShape*>& list) const
{
    for (CBaseShape* s : list)
        Unite(r, s == m_pKnownRect ? m_rcKnown : s->GetRectangle());
    return Valid(r);
}

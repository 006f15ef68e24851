// The shape values the property pane edits: arcs, circles, polygons,
// rectangle corners, control elements, the text members and whole texts.
// Each works on the first suitable shape of the selection; a change is one
// undo step, no change makes none.
#include <cmath>
#include <cstring>

#include "AppMessages.h"
#include "Circle.h"
#include "ElementShape.h"
#include "EllipseArc.h"
#include "Fonts.h"
#include "Lang.h"
#include "OrvCADDoc.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "ShapeArchive.h"
#include "UndoRecords.h"

namespace {

// The dynamic_cast also accepts classes derived from T; a kind of 0 or more narrows the match to
// that exact shape kind, and -1 leaves it open. Returns null when nothing fits.
template <class T>
T* FirstSelected(const std::vector<CBaseShape*>& sel, bool bUnlocked, int kind = -1)
{
    for (CBaseShape* s : sel) {
        if (bUnlocked && s->IsLocked())
            continue;
        if (kind >= 0 && s->GetShapeKind() != kind)
            continue;
        if (auto* t = dynamic_cast<T*>(s))
            return t;
    }
    return nullptr;
}

// Builds the one-shape payload on the heap; the id, new value and old value share index 0. Callers
// pass it straight into an undo record.
tagUndoShapeParams* ValuePayload(const GUID& id, double newValue, double oldValue)
{
    auto* p = new tagUndoShapeParams;
    p->vecGUID.push_back(id);
    p->vecNew.push_back(newValue);
    p->vecOld.push_back(oldValue);
    return p;
}

// Two variable texts alike once each has made its text (the stored texts
// may be older than the parts' values).
bool SameParts(const VARTEXT_PAR& a, const VARTEXT_PAR& b)
{
    // With both modes off the parts have no effect, so differences in them do not count.
    if (!a.nMode && !b.nMode)
        return true;
    // GetText runs on copies, because making the text updates the parts and the arguments must
    // stay as they are.
    VARTEXT_PAR x(a), y(b);
    x.GetText(1);
    y.GetText(1);
    CShapeArchiveOut ax, ay;
    x.Save(ax);
    y.Save(ay);
    // The saved bytes stand for the whole content; sizes are compared first so that memcmp stays
    // within both buffers.
    return ax.Size() == ay.Size() && (ax.Size() == 0 || std::memcmp(ax.Data(), ay.Data(), ax.Size()) == 0);
}

}  // namespace

// Arc angles and corner radii live in the shape's own frame, under its
// placement: mirrored shapes keep them at the same corners without the
// unmirror-and-mirror-again a shape stored in drawing coordinates needs.
int COrvCADDoc::SetArcAngles(double start, double end, int)
{
    // Only the first unlocked arc is changed.
    auto* arc = FirstSelected<CEllipseArc>(GetSelShapeArray(), true);
    if (!arc)
        return 0;
    double s0 = 0, e0 = 0;
    arc->GetArcDegree(s0, e0);
    // Both angles must lie within 1e-5 of the old ones to count as unchanged; moving either end
    // alone still makes a step.
    if (std::fabs(s0 - start) < 1e-5 && std::fabs(e0 - end) < 1e-5)
        return 0;
    arc->SetArcDegree(start, end);
    auto* p = new tagUndoShapeParams;
    p->vecGUID = GetSelShapeIDArray();
    p->vecNew = {start, end};
    p->vecOld = {s0, e0};
    AddUndoItem(new CUND_Arc(p));
    SetSelectionRect(arc->GetRectangle());
    SetModifiedFlag(TRUE);
    return 0;
}

// Gives the radius in a, the start angle in degrees in b and 0 in c. On a return of 0 the
// arguments are left untouched.
int COrvCADDoc::GetCircleProperty(double& a, double& b, double& c)
{
    auto* circle = FirstSelected<CCircle>(GetSelShapeArray(), true);
    tagPOINTF centre{};
    float r = 0;
    if (!circle || !circle->GetCircleProperty(centre, r))
        return 0;
    a = r;
    b = circle->m_dStartDeg;
    c = 0;
    return 1;
}

int COrvCADDoc::SetCircleProperty(double a, double b, double, int)
{
    auto* circle = FirstSelected<CCircle>(GetSelShapeArray(), true);
    tagPOINTF centre{};
    float r = 0;
    // Written as !(a > 0), the test refuses NaN as well as zero and negative radii.
    if (!circle || !circle->GetCircleProperty(centre, r) || !(a > 0))
        return 0;
    // From radius 10, a request for 10.0005 with the same start angle is dropped, while 10.002 is
    // carried out.
    if (std::fabs(r - a) < 0.001 && std::fabs(circle->m_dStartDeg - b) < 0.0001)
        return 0;
    auto* p = new tagUndoShapeParams;
    p->vecGUID.push_back(circle->GetBaseID());
    // Old values must be read before the circle is changed. Both vectors use the same layout:
    // centre x, centre y, radius, start angle.
    p->vecOld = {centre.x, centre.y, r, circle->m_dStartDeg};
    // The centre is the anchor: it stays where it was.
    circle->SetCircleProperty(centre, float(a));
    circle->m_dStartDeg = b;
    p->vecNew = {centre.x, centre.y, a, b};
    AddUndoItem(new CUND_Circle(p));
    SetSelectionRect(circle->GetRectangle());
    SetModifiedFlag(TRUE);
    Redraw();
    return 0;
}

int COrvCADDoc::GetPolygonProperty(int& sides)
{
    auto* poly = FirstSelected<CPolygon>(GetSelShapeArray(), true);
    if (!poly)
        return 0;
    sides = poly->GetSides();
    return 1;
}

// The first unlocked polygon, the one the pane shows: a locked shape keeps its sides.
int COrvCADDoc::SetPolygonSides(int sides)
{
    auto* poly = FirstSelected<CPolygon>(GetSelShapeArray(), true, CAD_SHAPE_POLYGON);
    if (!poly)
        return 0;
    const int old = poly->GetSides();
    poly->SetSides(sides);
    // Reading the sides back records what the polygon really holds, which may differ from the
    // number asked for.
    const int now = poly->GetSides();
    if (now <= 2 || now == old)
        return 1;
    AddUndoItem(new CUND_Polygon(ValuePayload(poly->GetBaseID(), now, old)));
    SetSelectionRect(poly->GetRectangle());
    SetModifiedFlag(TRUE);
    return 1;
}

// The four radii keep the index order of GetRound, the same order SetRectRound takes them in.
int COrvCADDoc::GetRectRound(int& r1, int& r2, int& r3, int& r4)
{
    auto* rect = FirstSelected<CRectangle>(GetSelShapeArray(), true);
    if (!rect)
        return 0;
    int r[4];
    rect->GetRound(r);
    r1 = r[0];
    r2 = r[1];
    r3 = r[2];
    r4 = r[3];
    return 1;
}

int COrvCADDoc::SetRectRound(int r1, int r2, int r3, int r4)
{
    auto* rect = FirstSelected<CRectangle>(GetSelShapeArray(), true);
    if (!rect)
        return 0;
    int old[4];
    rect->GetRound(old);
    const int now[4] = {r1, r2, r3, r4};
    if (std::equal(now, now + 4, old))
        return 0;
    rect->SetRound(now);
    int set[4];
    rect->GetRound(set);  // as the rectangle keeps them (within 0..100)
    // A second comparison catches requests that are clamped back to the old values: with all
    // corners at 100, asking for 150 keeps 100 and makes no undo step.
    if (std::equal(set, set + 4, old))
        return 0;
    auto* p = new tagUndoShapeParams;
    p->vecGUID = GetSelShapeIDArray();
    p->vecNew.assign(set, set + 4);
    p->vecOld.assign(old, old + 4);
    AddUndoItem(new CUND_Round(p));
    SetSelectionRect(rect->GetRectangle());
    SetModifiedFlag(TRUE);
    return 0;
}

namespace {
// The first selected, unlocked shape of this kind settles the result; if its cast fails, null is
// returned without searching further.
CElementShape* FirstElement(const std::vector<CBaseShape*>& sel, int kind)
{
    for (CBaseShape* s : sel)
        if (s->IsSelected() && !s->IsLocked() && s->GetShapeKind() == kind)
            return dynamic_cast<CElementShape*>(s);
    return nullptr;
}
}  // namespace

// The caller supplies the comparison because each element has its own precision. A null element is
// ignored, and the object list is refreshed even when the value is unchanged.
void COrvCADDoc::SetElementValue(CElementShape* e, double value, const std::function<bool(double)>& same)
{
    if (!e)
        return;
    if (!same(e->GetValue())) {
        // The record is built before SetValue, while GetValue still gives the old value.
        AddUndoItem(new CUND_Element(ValuePayload(e->GetBaseID(), value, e->GetValue())));
        e->SetValue(value);
        SetModifiedFlag(TRUE);
    }
    RefreshObjectList();
}

int COrvCADDoc::SetEncoderDistance(float distance)
{
    // The element keeps a float's worth: compare as that.
    SetElementValue(FirstElement(GetSelShapeArray(), CAD_SHAPE_ENCODER), distance,
                    [distance](double v) { return float(v) == distance; });
    return 1;
}

// Returns 1 even when no encoder is selected and leaves distance as it was, so the caller has to
// give it a starting value.
int COrvCADDoc::GetEncoderDistance(float& distance)
{
    if (CElementShape* e = FirstElement(GetSelShapeArray(), CAD_SHAPE_ENCODER))
        distance = float(e->GetValue());
    return 1;
}

int COrvCADDoc::SetDelayTime(int ms)
{
    SetElementValue(FirstElement(GetSelShapeArray(), CAD_SHAPE_DELAY), ms, [ms](double v) { return v == ms; });
    return 1;
}

int COrvCADDoc::GetDelayTime(int& ms)
{
    // Rounds to the nearest whole number instead of cutting off: a stored 2.6 reads as 3.
    if (CElementShape* e = FirstElement(GetSelShapeArray(), CAD_SHAPE_DELAY))
        ms = int(std::lround(e->GetValue()));
    return 1;
}

void COrvCADDoc::ClearTextFlag()
{
    auto* p = new tagUndoShapeParams;
    // One new value serves all texts, while vecGUID and vecOld grow together, one entry for each
    // changed text.
    p->vecNew.push_back(0);
    for (CBaseShape* s : GetSelShapeArray()) {
        auto* t = dynamic_cast<CFonts*>(s);
        if (!t || !s->IsSelected() || s->IsLocked() || !t->m_nMatrixPoints)
            continue;
        p->vecGUID.push_back(s->GetBaseID());
        p->vecOld.push_back(t->m_nMatrixPoints);
        t->m_nMatrixPoints = 0;
    }
    // Nothing changed, so no undo record takes the payload over and it has to be freed here.
    if (p->vecGUID.empty()) {
        delete p;
        return;
    }
    AddUndoItem(new CUND_TextFlag(p));
    SetModifiedFlag(TRUE);
    Redraw();
}

void COrvCADDoc::SetTextParam(float value)
{
    CFonts* text = nullptr;
    // The cast result is assigned inside the condition, so text is non-null after the loop only if
    // a selected, unlocked text was found.
    for (CBaseShape* s : GetSelShapeArray())
        if (s->IsSelected() && !s->IsLocked() && (text = dynamic_cast<CFonts*>(s)))
            break;
    std::vector<CFonts*> texts;
    if (text) {
        texts.push_back(text);
        // Linked texts get the same radius; ids that no longer lead to a text are passed over.
        for (const GUID& id : text->m_vecLinkGUID)
            if (auto* l = dynamic_cast<CFonts*>(GetShapeByUUID(id)))
                texts.push_back(l);
    }
    // The value is a diameter and the texts store a radius: 50 becomes 25.
    const double radius = value * 0.5;
    auto* p = new tagUndoShapeParams;
    p->vecNew.push_back(radius);
    for (CFonts* t : texts) {
        const double old = tagFontsData(*t).fp.dArcRadius;
        // A radius that is not positive is applied to no text, and texts already at this radius
        // stay out of the record.
        if (!(radius > 0) || old == radius)
            continue;
        p->vecGUID.push_back(t->GetBaseID());
        p->vecOld.push_back(old);
        t->SetArcRadius(radius);
    }
    if (p->vecGUID.empty()) {
        delete p;
    } else {
        AddUndoItem(new CUND_TextParam(p));
        SetModifiedFlag(TRUE);
        UpdateSelectionRect();
    }
    Redraw();
}

// Checks everything on copies first and touches the real text only once the new content is known
// to work. Returns true when nothing differs. On false, strWhy holds the reason, but it is empty
// for a missing or locked text.
bool COrvCADDoc::SetTextFonts(CFonts* text, const CString& strText, const CString& strFont, const FONTS_PAR& fp,
                              const CODEBAR_PAR& cp, const VARTEXT_PAR& vp, CString& strWhy)
{
    strWhy.Empty();
    if (!text || text->IsLocked())
        return false;
    // This snapshot supplies the old half of the undo record, so it must be taken before SetFonts
    // changes the text.
    const tagFontsData d(*text);
    const bool sameVar = SameParts(vp, d.vp);
    if (strText == d.text && strFont == d.font && fp == d.fp && cp == d.cp && sameVar)
        return true;
    // A serial that cannot step would mark one number on every part.
    if (!sameVar && vp.nMode)
        for (const auto& part : vp.vecParts)
            if (auto* sn = dynamic_cast<const TEXT_SN_PAR*>(part.get()); sn && sn->NeverSteps()) {
                strWhy = CLang::Instance()->GetString(L"IDS_VAR_SN_NEVER_STEPS");
                return false;
            }
    // Laid out on a copy first: a text or code that cannot be made keeps its old content.
    std::unique_ptr<CFonts> trial(static_cast<CFonts*>(text->Clone()));
    trial->SetFonts(strText, d.value, strFont, fp, cp, vp, 0, 1, false);
    // A variable text may have nothing to show yet (a key-input part before
    // its first mark): that is no fault.
    VARTEXT_PAR parts(vp);
    // For a variable text the parts make the string on a copy, leaving the caller's vp unchanged.
    const CString shown = vp.nMode ? parts.GetText(1) : strText;
    if (shown.IsEmpty() && !vp.nMode) {
        strWhy = CLang::Instance()->GetString(L"IDS_PROP_TEXT_EMPTY");
        return false;
    }
    // Both an error and an empty path count as failure, but only when there is a string that
    // should have produced an outline.
    if (!shown.IsEmpty() && (!trial->GetLastError().IsEmpty() || trial->GetPath().isEmpty())) {
        strWhy = trial->GetLastError();
        return false;
    }
    // Allocated only after the last refusal, so none of the early returns has to free it.
    auto* p = new tagUndoTextChange;
    p->vecGUID.push_back(text->GetBaseID());
    // The rectangle is read on both sides of SetFonts because new content can shift its corner;
    // the record carries both positions.
    const Gdiplus::RectF before = text->GetRectangle();
    text->SetFonts(strText, d.value, strFont, fp, cp, vp, 0, 1, false);
    const Gdiplus::RectF after = text->GetRectangle();
    p->nNewValue = p->nOldValue = d.value;
    p->strNewFont = strFont;
    p->strOldFont = d.font;
    p->strNewText = strText;
    p->strOldText = d.text;
    p->fpNew = fp;
    p->fpOld = d.fp;
    p->cpNew = cp;
    p->cpOld = d.cp;
    p->vpNew = vp;
    p->vpOld = d.vp;
    p->bVarText = true;
    p->fNewX = after.X;
    p->fNewY = after.Y;
    p->fOldX = before.X;
    p->fOldY = before.Y;
    AddUndoItem(new CUND_Fonts(p));
    SetModifiedFlag(TRUE);
    UpdateSelectionRect();
    RefreshTransformPages(1, 1);
    Redraw();
    return true;
}

int COrvCADDoc::NotifyPropertyPane(int lParam)
{
    // Posting returns at once, so the pane handles the notice later from its message queue.
    // Without a pane window nothing is sent, and the result is still 1.
    if (m_hWndObjProp)
        ::PostMessageW(m_hWndObjProp, WM_OBJPROP_NOTIFY, 0, lParam);
    return 1;
}

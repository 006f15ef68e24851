/*
 * Applies undo records to the document, backwards for undo and forwards for redo. List records put
 * the difference between two shape lists on the host's present list, so records must run in the
 * order of the changes. Parameter records find their shapes by GUID and apply stored values, or
 * the inverse of a stored movement. Object records hold pointers to shapes and swap, insert or
 * release them, ownership passing between document and record. GetShapes lists the shapes a record
 * points to, whether in the document or not.
 */
#include "UndoRecords.h"

#include <algorithm>
#include <cmath>

#include "BezierCurve.h"
#include "Circle.h"
#include "CombineShape.h"
#include "Core.h"
#include "ElementShape.h"
#include "EllipseArc.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "ShapeListDiff.h"

void CUND_Base::GetGUIDs(std::vector<GUID>& out) const
{
    // Shapes that GetShapes names twice give their GUID twice; records that need a narrower answer
    // override this.
    std::vector<CBaseShape*> shapes;
    GetShapes(shapes);
    for (CBaseShape* s : shapes)
        if (s)
            out.push_back(s->GetBaseID());
}

CString CUND_Base::OutputLog() const
{
    CString s;
    s.Format(L"undo record kind %d", GetKind());
    return s;
}

// ---- list changes ----

namespace {
// Moves the host's list to the state after (forward) or before the change.
bool ApplyListChange(CCore& core, const tagShapeListDiff& d, bool forward)
{
    if (!core.GetHost())
        return false;
    // Without a valid difference the list is left as it is and the call still succeeds; only a
    // missing host is a failure.
    if (d.bValid)
        core.GetHost()->SetShapeVector(ApplyShapeListDiff(core.GetHost()->GetShapeVector(), d, forward));
    return true;
}

void ListChangeShapes(const std::vector<CBaseShape*>& before, const std::vector<CBaseShape*>& after,
                      const tagShapeListDiff& d, std::vector<CBaseShape*>& out)
{
    // Lists and difference are both gathered, so the answer is complete whichever of them holds
    // the shapes at the moment. A shape may appear more than once.
    out.insert(out.end(), before.begin(), before.end());
    out.insert(out.end(), after.begin(), after.end());
    GetShapeListDiffShapes(d, out);
}
}  // namespace

void CUND_Lists::Compact()
{
    CompactShapeLists(m_p->listBefore, m_p->listAfter, m_p->diff);
}

bool CUND_Lists::OnEditUndo(CCore& core)
{
    // ApplyListChange reads only the difference, so it must be made before the call.
    Compact();
    return ApplyListChange(core, m_p->diff, false);
}

bool CUND_Lists::OnEditRedo(CCore& core)
{
    Compact();
    return ApplyListChange(core, m_p->diff, true);
}

void CUND_Lists::GetShapes(std::vector<CBaseShape*>& out) const
{
    ListChangeShapes(m_p->listBefore, m_p->listAfter, m_p->diff, out);
    out.insert(out.end(), m_p->vecShapes.begin(), m_p->vecShapes.end());
    if (m_p->pNewGroup)
        out.push_back(m_p->pNewGroup);
}

// The shapes that came or went (not those only moved in the order).
void CUND_Lists::GetGUIDs(std::vector<GUID>& out) const
{
    // A record not yet compacted has no valid difference, and this const method makes one for
    // itself. A shape that went from place 2 to place 5 is in both vecRemoved and vecAdded, and
    // the two tests below drop it.
    const tagShapeListDiff d = m_p->diff.bValid ? m_p->diff : MakeShapeListDiff(m_p->listBefore, m_p->listAfter);
    auto in = [](const std::vector<std::pair<size_t, CBaseShape*>>& v, CBaseShape* s) {
        for (const auto& e : v)
            if (e.second == s)
                return true;
        return false;
    };
    for (const auto& a : d.vecAdded)
        if (a.second && !in(d.vecRemoved, a.second))
            out.push_back(a.second->GetBaseID());
    for (const auto& r : d.vecRemoved)
        if (r.second && !in(d.vecAdded, r.second))
            out.push_back(r.second->GetBaseID());
}

CUND_Create::CUND_Create(CBaseShape* shape, const std::vector<CBaseShape*>& listAfter)
    : CUND_Lists(new tagUndoShapeLists)
{
    // The difference is written directly, without keeping two lists. listAfter must already hold
    // the shape, since its place there is where redo puts it: in {a, b, c} the shape c is recorded
    // as (2, c).
    m_p->diff.bValid = true;
    for (size_t i = 0; i < listAfter.size(); ++i)
        if (listAfter[i] == shape)
            m_p->diff.vecAdded.emplace_back(i, shape);
    m_p->vecShapes.push_back(shape);
}

// ---- parameter records ----

CString CUND_Params::OutputLog() const
{
    CString s;
    s.Format(L"undo parameters kind %d, %d shapes", GetKind(), int(m_p->vecGUID.size()));
    return s;
}

namespace {
// One value of a value record back on its shape.
void ApplyValue(int kind, CBaseShape* s, double v)
{
    // Values are stored as doubles and cut to the type needed, so a pen must lie in 0 to 255. A
    // shape that is not of the class a kind needs is left alone.
    switch (kind) {
        case UNDO_PEN:
            s->SetPen(static_cast<unsigned char>(v));
            break;
        case UNDO_ELEMENT:
            if (auto* e = dynamic_cast<CElementShape*>(s))
                e->SetValue(v);
            break;
        case UNDO_TEXTFLAG:
            if (auto* t = dynamic_cast<CFonts*>(s))
                t->m_nMatrixPoints = int(v);
            break;
        case UNDO_TEXTPARAM:
            if (auto* t = dynamic_cast<CFonts*>(s))
                t->SetArcRadius(v);
            break;
        default:
            break;
    }
}
}  // namespace

bool CUND_Params::Apply(CCore& core, bool fwd)
{
    const tagUndoShapeParams& p = *m_p;
    const double sign = fwd ? 1.0 : -1.0;
    // The answer must keep one entry for each GUID, null where none is found, because i also
    // indexes the offsets and old values below.
    const std::vector<CBaseShape*> shapes = core.ResolveGUIDs(p.vecGUID);
    for (size_t i = 0; i < p.vecGUID.size(); ++i) {
        CBaseShape* s = shapes[i];
        if (!s)
            continue;  // a GUID that no longer resolves is skipped
        switch (m_nKind) {
            // Movements and turns are undone by the negated amount: a move by (5, -2) goes back by
            // (-5, 2).
            case UNDO_MOVE:
                s->Move(float(sign * p.fX), float(sign * p.fY));
                break;
            case UNDO_ROTATE:
                // Shapes with a centre of their own (linked shapes turned in place).
                if (i < p.vecOffX.size() && i < p.vecOffY.size())
                    s->Rotate(p.vecOffX[i], p.vecOffY[i], sign * p.dA);
                else
                    s->Rotate(p.fX, p.fY, sign * p.dA);
                break;
            case UNDO_ZOOM:
                // A factor of 0 has no inverse, so such a zoom is skipped in both directions.
                // Otherwise undo takes the reciprocal, 0.5 for a factor of 2.
                if (p.dA == 0 || p.dB == 0)
                    break;
                // Linked shapes zoomed about points of their own.
                if (i < p.vecOffX.size() && i < p.vecOffY.size())
                    s->Zoom(p.vecOffX[i], p.vecOffY[i], fwd ? p.dA : 1.0 / p.dA, fwd ? p.dB : 1.0 / p.dB);
                else
                    s->Zoom(p.fX, p.fY, fwd ? p.dA : 1.0 / p.dA, fwd ? p.dB : 1.0 / p.dB);
                break;
            case UNDO_SLOPE: {
                // The inverse of a two-way shear is not a shear: apply the exact inverse map.
                const double sx = std::tan(p.dA * M_PI / 180.0), sy = std::tan(p.dB * M_PI / 180.0);
                QTransform t;
                // QTransform applies the last call first: a point is moved so that (fX, fY) is the
                // origin, sheared, and moved back, which keeps (fX, fY) in place.
                t.translate(p.fX, p.fY);
                t.shear(sx, sy);
                t.translate(-p.fX, -p.fY);
                // Shearing by the negated amounts would not do: with sx = sy = 0.5 the shape would
                // come back at 1 - 0.25 = 0.75 of its size. If the map has no inverse, this shape
                // is left as it is and the loop goes on.
                if (!fwd) {
                    bool ok = false;
                    t = t.inverted(&ok);
                    if (!ok)
                        break;
                }
                s->TransformBy(t);
                break;
            }
            // A mirror is its own inverse, so the direction does not matter. The flags are toggled
            // likewise: with nFlags 1, 0 becomes 1 and the next pass makes it 0 again.
            case UNDO_MIRROR:
                // The document flips the mirror state with the geometry.
                s->SetMirrorFlag(s->GetMirrorFlag() ^ p.nFlags);
                s->Mirror(p.fX, p.fY, p.nFlags);
                break;
            case UNDO_ALIGN:
                // Each shape has a distance of its own here; one without an entry stays where it
                // is.
                if (i < p.vecOffX.size() && i < p.vecOffY.size())
                    s->Move(float(sign * p.vecOffX[i]), float(sign * p.vecOffY[i]));
                break;
            case UNDO_ARC:
                if (auto* e = dynamic_cast<CEllipseArc*>(s); e && p.vecNew.size() >= 2 && p.vecOld.size() >= 2)
                    fwd ? e->SetArcDegree(p.vecNew[0], p.vecNew[1]) : e->SetArcDegree(p.vecOld[0], p.vecOld[1]);
                break;
            case UNDO_ROUND:
                if (auto* r = dynamic_cast<CRectangle*>(s); r && p.vecNew.size() >= 4 && p.vecOld.size() >= 4) {
                    const std::vector<double>& v = fwd ? p.vecNew : p.vecOld;
                    const int rad[4] = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
                    r->SetRound(rad);
                }
                break;
            case UNDO_CIRCLE:
                // Three values are required on both sides, whichever way the record runs. The
                // start angle is an optional fourth and is set only when the chosen side holds it.
                if (auto* c = dynamic_cast<CCircle*>(s); c && p.vecNew.size() >= 3 && p.vecOld.size() >= 3) {
                    const std::vector<double>& v = fwd ? p.vecNew : p.vecOld;
                    c->SetCircleProperty(tagPOINTF{float(v[0]), float(v[1])}, float(v[2]));
                    if (v.size() >= 4)
                        c->m_dStartDeg = v[3];
                }
                break;
            case UNDO_POLYGON:
                if (auto* g = dynamic_cast<CPolygon*>(s); g && !p.vecNew.empty() && !p.vecOld.empty())
                    g->SetSides(int(fwd ? p.vecNew[0] : p.vecOld[0]));
                break;
            case UNDO_PEN:
            case UNDO_ELEMENT:
            case UNDO_TEXTFLAG:
            case UNDO_TEXTPARAM:
                // The new value is one for all shapes, the old values one for each: pens 1, 2 and
                // 3 set to 5 are kept as vecNew {5} and vecOld {1, 2, 3}.
                if (!p.vecNew.empty() && i < p.vecOld.size())
                    ApplyValue(m_nKind, s, fwd ? p.vecNew[0] : p.vecOld[i]);
                break;
            default:
                // Reached only once a shape has been found; with none found, even an unknown kind
                // returns true.
                return false;
        }
    }
    return true;
}

// ---- objects ----

namespace {
// Puts to in from's place, at the top level or inside a container.
bool ReplaceIn(CCore& core, CBaseShape* from, CBaseShape* to)
{
    CShapeListHost* host = core.GetHost();
    if (!host || !from || !to)
        return false;
    // The top level is changed in a copy that is handed back whole, while a container below is
    // changed in place.
    std::vector<CBaseShape*> list = host->GetShapeVector();
    auto it = std::find(list.begin(), list.end(), from);
    if (it != list.end()) {
        *it = to;
        host->SetShapeVector(list);
        return true;
    }
    std::vector<CBaseShape*> all;
    CollectReachableShapes(list, all);
    for (CBaseShape* s : all) {
        auto* g = dynamic_cast<CGroupShape*>(s);
        if (!g)
            continue;
        // Releasing a child and inserting at the same index keeps the order: in {a, b, c}, b is
        // replaced at 1 between a and c. The search must stop there, as the children have changed
        // under the loop. If from is found nowhere, nothing has been changed.
        for (size_t i = 0; i < g->GetChildCount(); ++i) {
            if (g->GetChild(i) == from) {
                // The old member goes back to the record, which owns it now.
                (void)g->ReleaseChild(from);
                g->InsertChild(i, to);
                return true;
            }
        }
    }
    return false;
}
}  // namespace

bool CUND_ToCurve::Swap(CCore& core, CBaseShape* from, CBaseShape* to)
{
    // The record's ownership of the shape taken out rests on this succeeding; on false both shapes
    // are where they were.
    return ReplaceIn(core, from, to);
}

void CUND_ToCurve::GetShapes(std::vector<CBaseShape*>& out) const
{
    if (m_p->pOld)
        out.push_back(m_p->pOld);
    if (m_p->pNew)
        out.push_back(m_p->pNew);
}

void CUND_ToCurve::GetGUIDs(std::vector<GUID>& out) const
{
    // Narrower than the base method, which would name the old shape as well.
    if (m_p->pNew)
        out.push_back(m_p->pNew->GetBaseID());
}

bool CUND_Fonts::Apply(CCore& core, bool fwd)
{
    const tagUndoTextChange& p = *m_p;
    for (const GUID& id : p.vecGUID) {
        auto* t = dynamic_cast<CFonts*>(core.GetShapeBaseID(id));
        if (!t)
            continue;
        CString text, font;
        int value = 0;
        FONTS_PAR fp;
        CODEBAR_PAR cp;
        VARTEXT_PAR vp;
        // Read for the variable text parameters: a record that did not change them passes the
        // text's present ones back through SetFonts.
        t->GetFonts(text, value, font, fp, cp, vp);
        if (p.bVarText)
            vp = fwd ? p.vpNew : p.vpOld;
        if (fwd)
            t->SetFonts(p.strNewText, p.nNewValue, p.strNewFont, p.fpNew, p.cpNew, vp, 0, 1, false);
        else
            t->SetFonts(p.strOldText, p.nOldValue, p.strOldFont, p.fpOld, p.cpOld, vp, 0, 1, false);
        // Put the text back where it stood.
        const Gdiplus::RectF r = t->GetRectangle();
        // The rectangle is read after SetFonts, since new text or a new font may change it. With a
        // recorded x of 30 and the text now at 12, it moves by 18.
        t->Move(fwd ? p.fNewX - r.X : p.fOldX - r.X, fwd ? p.fNewY - r.Y : p.fOldY - r.Y);
    }
    return true;
}

void CUND_Fill::Compact()
{
    CompactShapeLists(m_p->listBefore, m_p->listAfter, m_p->diff);
}

bool CUND_Fill::OnEditUndo(CCore& core)
{
    Compact();
    return ApplyListChange(core, m_p->diff, false);
}

bool CUND_Fill::OnEditRedo(CCore& core)
{
    Compact();
    return ApplyListChange(core, m_p->diff, true);
}

void CUND_Fill::GetShapes(std::vector<CBaseShape*>& out) const
{
    ListChangeShapes(m_p->listBefore, m_p->listAfter, m_p->diff, out);
    out.insert(out.end(), m_p->vecShapes.begin(), m_p->vecShapes.end());
    if (m_p->pFilled)
        out.push_back(m_p->pFilled);
}

void CUND_FONTFill::Compact()
{
    CompactShapeLists(m_p->listBefore, m_p->listAfter, m_p->diff);
}

bool CUND_FONTFill::OnEditUndo(CCore& core)
{
    Compact();
    // Without a host only the list step is left out; the text still gets its fill, and the record
    // reports success, unlike CUND_Fill.
    if (core.GetHost())
        ApplyListChange(core, m_p->diff, false);
    // The flag carries whether the text had a fill at all, which the parameters alone do not tell.
    if (m_p->pText)
        m_p->pText->SetFontFill(m_p->parOld, m_p->bHadFill, true);
    return true;
}

bool CUND_FONTFill::OnEditRedo(CCore& core)
{
    Compact();
    if (core.GetHost())
        ApplyListChange(core, m_p->diff, true);
    if (m_p->pText)
        m_p->pText->SetFontFill(m_p->parNew, m_p->bNewFill, true);
    return true;
}

void CUND_FONTFill::GetShapes(std::vector<CBaseShape*>& out) const
{
    ListChangeShapes(m_p->listBefore, m_p->listAfter, m_p->diff, out);
    if (m_p->pText)
        out.push_back(m_p->pText);
}

namespace {
void ApplySetFill(const tagUndoSetFill& s, bool fwd)
{
    const FILLED_PARS& par = fwd ? s.parNew : s.parOld;
    // A filled shape takes the parameters first and is then filled again from them, while a text
    // takes parameters and flag in one call. A null shape fails both casts and nothing happens.
    if (auto* f = dynamic_cast<CFilledShape*>(s.pShape)) {
        f->SetParam(par);
        f->DoFill(0);
    } else if (auto* t = dynamic_cast<CFonts*>(s.pShape)) {
        t->SetFontFill(par, fwd ? s.bNewFill : s.bHadFill, true);
    }
}
}  // namespace

bool CUND_SetFill::OnEditUndo(CCore&)
{
    ApplySetFill(*m_p, false);
    return true;
}

bool CUND_SetFill::OnEditRedo(CCore&)
{
    ApplySetFill(*m_p, true);
    return true;
}

void CUND_SetFill::GetShapes(std::vector<CBaseShape*>& out) const
{
    if (m_p->pShape)
        out.push_back(m_p->pShape);
}

void CUND_MutliFill::Compact()
{
    CompactShapeLists(m_p->listBefore, m_p->listAfter, m_p->diff);
}

bool CUND_MutliFill::OnEditUndo(CCore& core)
{
    Compact();
    if (core.GetHost())
        ApplyListChange(core, m_p->diff, false);
    // Backwards, because a shape may be listed twice: after A to B and then B to C, undo sets B
    // and then A. Run forwards it would end at B.
    for (auto it = m_p->vecSetFill.rbegin(); it != m_p->vecSetFill.rend(); ++it)
        ApplySetFill(*it, false);
    return true;
}

bool CUND_MutliFill::OnEditRedo(CCore& core)
{
    Compact();
    if (core.GetHost())
        ApplyListChange(core, m_p->diff, true);
    for (const tagUndoSetFill& s : m_p->vecSetFill)
        ApplySetFill(s, true);
    return true;
}

void CUND_MutliFill::GetShapes(std::vector<CBaseShape*>& out) const
{
    ListChangeShapes(m_p->listBefore, m_p->listAfter, m_p->diff, out);
    for (const tagUndoSetFill& s : m_p->vecSetFill)
        if (s.pShape)
            out.push_back(s.pShape);
}

bool CUND_SortPath::Reverse(CCore& core)
{
    // The record holds no direction and no earlier path, only GUIDs, so going back rests on a
    // second SortPath reversing the first.
    for (CBaseShape* s : core.ResolveGUIDs(*m_p))
        if (s)
            s->SortPath();
    return true;
}

bool CUND_UnEditPointDelShapeFromCombine::OnEditUndo(CCore&)
{
    if (!m_p->pCombine || !m_p->pSub)
        return false;
    // The index recorded when the part was taken out puts it back among its neighbours in the same
    // order.
    m_p->pCombine->InsertChild(m_p->nIndex, m_p->pSub);  // the combined shape owns it again
    return true;
}

bool CUND_UnEditPointDelShapeFromCombine::OnEditRedo(CCore&)
{
    if (!m_p->pCombine || !m_p->pSub)
        return false;
    // False when the part is not a child of the combined shape at this point, in which case the
    // record has taken nothing over.
    return m_p->pCombine->ReleaseChild(m_p->pSub) != nullptr;  // the record holds it
}

void CUND_UnEditPointDelShapeFromCombine::GetShapes(std::vector<CBaseShape*>& out) const
{
    if (m_p->pCombine)
        out.push_back(m_p->pCombine);
    if (m_p->pSub)
        out.push_back(m_p->pSub);
}

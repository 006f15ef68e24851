// Fill and delete fill. Whatever one command changes (shapes wrapped in
// filled shapes, texts and filled shapes refilled, outlines regrouped) is one
// undo step: a multi-fill record with the list change and each refill.
#include <algorithm>

#include "BaseMarkMgr.h"
#include "BaseView.h"
#include "CommandTable.h"
#include "DlgFill.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "IniFile.h"
#include "Lang.h"
#include "LoadingNotice.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "OrvDrawParam.h"
#include "UndoRecords.h"
#include "WaitCursorScope.h"

namespace {

// Shapes reach the fill by three routes: a text takes the fill itself, a filled shape gets new
// parameters and is hatched again, and other outlines move inside a new filled shape. Each edit
// snapshots the list first, collects its refills in the same payload, and passes that payload to
// EndFillEdit with a count of changes, where zero discards it. Deleting runs the other way,
// breaking filled shapes back into outlines and stripping texts. The parameters of the last
// successful fill are kept in memory and in a configuration file, which the dialog reads again
// when it opens.
const wchar_t kFillConfig[] = L"config/FillPara.cfg";

// Kinds the fill passes over: elements without an outline of their own.
bool NeverFilled(const CBaseShape* s)
{
    const int k = s->GetShapeKind();
    // Kind 17 is passed over whatever IsRealShape says, while kind 16 or 21 lies outside the
    // excluded numbers and depends on IsRealShape alone.
    return k == 10 || (k >= 17 && k <= 20) || !s->IsRealShape();
}

// Bar codes and dot texts carry no fill.
bool UnfillableText(const CBaseShape* s)
{
    auto* t = dynamic_cast<const CFonts*>(s);
    return t && (t->GetTextKind() == 1 || t->GetTextKind() == 3);
}

// Both copies must be written: ShowFillDialog reloads the file before it opens, so a change kept
// only in memory would be overwritten by the older file.
void SaveFillDefaults(const FILLED_PARS& par)
{
    COrvDrawParam::Instance().m_fillPar = par;
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(kFillConfig);
    par.SaveToIni(&ini);
    ini.Save();
}

// Fills or refills a text and keeps what it had.
tagUndoSetFill FillText(CFonts* t, const FILLED_PARS& par)
{
    tagUndoSetFill r;
    r.pShape = t;
    // Must be read before SetFontFill replaces it. bHadFill tells whether parOld holds an earlier
    // fill or the text had none.
    r.bHadFill = t->GetFillParam(r.parOld);
    r.parNew = par;
    r.bNewFill = true;
    t->SetFontFill(par, true, true);
    return r;
}

// The old parameters are taken before SetParam overwrites them, and DoFill comes last so that the
// hatch follows the new ones. The shape keeps its place in the list and its outlines.
tagUndoSetFill Refill(CFilledShape* f, const FILLED_PARS& par)
{
    tagUndoSetFill r;
    r.pShape = f;
    r.parOld = f->GetParam();
    r.parNew = par;
    f->SetParam(par);
    f->DoFill(0);
    return r;
}

}  // namespace

void COrvCADDoc::LoadFillDefaults()
{
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(kFillConfig);
    FILLED_PARS par;
    if (par.ReadFromIni(&ini))
        COrvDrawParam::Instance().m_fillPar = par;
}

// The result is not in the list yet and has no children; the caller adds outlines and pen, then
// lists it. The order of the vector decides the name: captions "", "A", "B" give "A".
CFilledShape* COrvCADDoc::NewFilledShape(const FILLED_PARS& par, const std::vector<CBaseShape*>& from) const
{
    auto* f = new CFilledShape;
    f->SetParam(par);
    f->SetDocView(const_cast<COrvCADDoc*>(this), nullptr);
    // Operators and hosts find shapes by name: the fill keeps the first one.
    for (const CBaseShape* s : from)
        if (const CString name = s->GetCaption(); !name.IsEmpty()) {
            f->SetCaption(name);
            break;
        }
    return f;
}

// Returns how many of the shapes were filled. The list is edited here, so the caller must have
// taken listBefore already. Keeping separate needs at least two shapes; a single one takes the
// joint route below, which also preserves its place.
int COrvCADDoc::FillShapesInto(tagUndoMultiFill& p, const FILLED_PARS& par, const std::vector<CBaseShape*>& shapes)
{
    int changed = 0;
    std::vector<CBaseShape*>& list = ShapeList();
    if (par.nKeepSeparate && shapes.size() >= 2) {
        // Each on its own, in its place in the marking order.
        for (CBaseShape* s : shapes) {
            if (auto* t = dynamic_cast<CFonts*>(s)) {
                if (UnfillableText(s))
                    continue;
                p.vecSetFill.push_back(FillText(t, par));
            } else if (auto* old = dynamic_cast<CFilledShape*>(s)) {
                p.vecSetFill.push_back(Refill(old, par));
            } else {
                auto at = std::find(list.begin(), list.end(), s);
                if (at == list.end() || NeverFilled(s))
                    continue;
                // An index is kept because removing and inserting invalidate iterators. In A, B, C
                // the outline B has place 1; once it is out, A, C remain, and inserting at 1 gives
                // A, F, C.
                const long place = long(at - list.begin());
                CFilledShape* f = NewFilledShape(par, {s});
                f->SetPen((unsigned char)s->GetPenIndex());
                s->SetSelectFlag(0, true);
                DeleteSelShape(s);
                f->AddChild(s);
                std::vector<CBaseShape*>& now = ShapeList();
                now.insert(now.begin() + place, f);
                f->DoFill(0);
                AddNewShape(f);
                f->SetSelectFlag(1, true);
                SelectionList().push_back(f);
            }
            ++changed;
        }
        return changed;
    }
    // Only a text that comes alone is filled in its own right here. Among several shapes on this
    // joint route, a text becomes a child of the common filled shape like the other outlines.
    if (shapes.size() == 1 && shapes.front()->GetShapeKind() == CAD_SHAPE_TEXT) {
        if (UnfillableText(shapes.front()))
            return 0;
        p.vecSetFill.push_back(FillText(static_cast<CFonts*>(shapes.front()), par));
        return 1;
    }
    // All together in one filled shape.
    std::vector<CBaseShape*> taken;
    for (CBaseShape* s : shapes)
        if (!NeverFilled(s) && !UnfillableText(s) && std::find(list.begin(), list.end(), s) != list.end())
            taken.push_back(s);
    if (taken.empty())
        return 0;  // nothing to fill: nothing is touched, linked shapes included
    CFilledShape* f = NewFilledShape(par, taken);
    f->SetPen((unsigned char)taken.front()->GetPenIndex());
    // Linked shapes of the filled shapes go with them (inside this record).
    for (CBaseShape* s : taken)
        for (const GUID& id : s->m_vecLinkGUID)
            if (CBaseShape* l = GetShapeByUUID(id); l && std::find(taken.begin(), taken.end(), l) == taken.end())
                DeleteShapeByUUID(id);
    // Measured after the linked shapes were deleted, so the index is not stale. A lone outline at
    // index 2 of 5 is replaced at 2. Two taken from 5 start with place 5, which is cut to the 3
    // shapes left, so the filled shape goes to the end.
    size_t place = list.size();
    if (taken.size() == 1)
        place = size_t(std::find(list.begin(), list.end(), taken.front()) - list.begin());
    for (CBaseShape* s : taken) {
        s->SetSelectFlag(0, true);
        f->AddChild(s);
    }
    std::vector<CBaseShape*> out = taken;  // the caller's list stays whole
    RemoveShapes(out);
    std::vector<CBaseShape*>& now = ShapeList();
    now.insert(now.begin() + long(std::min(place, now.size())), f);
    f->DoFill(0);
    AddNewShapes(f->GetMembers());
    AddNewShape(f);
    f->SetSelectFlag(1, true);
    SelectionList().push_back(f);
    m_pCurShape = f;
    return int(taken.size());
}

// Takes over p: it is deleted when nothing changed, otherwise handed to the undo record, so
// callers must not use it afterwards. It has to run after the last list edit, because listAfter is
// captured here.
void COrvCADDoc::EndFillEdit(tagUndoMultiFill* p, int changed)
{
    if (!changed) {
        delete p;
        return;
    }
    BackupShapeList(p->listAfter);
    AddUndoItem(new CUND_MutliFill(p));
    AfterStructureEdit();
}

// Works on the vector it is given, without the selected and locked tests that SetFillParam
// applies. The result is 0 whether or not anything was filled.
int COrvCADDoc::FillSelectedShapes(FILLED_PARS par, int, std::vector<CBaseShape*> shapes)
{
    CWaitCursorScope wait;
    auto* p = new tagUndoMultiFill;
    BackupShapeList(p->listBefore);
    const int changed = FillShapesInto(*p, par, shapes);
    if (changed)
        SaveFillDefaults(par);
    EndFillEdit(p, changed);
    return 0;
}

// Shapes that already have a fill are refilled one by one; the others are gathered and filled in
// one call. The separate-or-joint choice therefore looks at the unfilled ones only: one filled
// shape plus one plain outline leaves a single shape in rest, which takes the joint route.
int COrvCADDoc::SetFillParam(FILLED_PARS par, int)
{
    CWaitCursorScope wait;
    auto* p = new tagUndoMultiFill;
    BackupShapeList(p->listBefore);
    int changed = 0;
    std::vector<CBaseShape*> rest;
    for (CBaseShape* s : GetSelShapeArray()) {
        if (!s->IsSelected() || s->IsLocked() || NeverFilled(s))
            continue;
        FILLED_PARS had;
        if (auto* f = dynamic_cast<CFilledShape*>(s)) {
            p->vecSetFill.push_back(Refill(f, par));
            ++changed;
        } else if (auto* t = dynamic_cast<CFonts*>(s); t && t->GetFillParam(had)) {
            p->vecSetFill.push_back(FillText(t, par));
            ++changed;
            // Linked copies follow their master's fill, in the same step.
            if (s->m_bFollow)
                for (const GUID& id : s->m_vecLinkGUID)
                    if (auto* l = dynamic_cast<CFonts*>(GetShapeByUUID(id)))
                        p->vecSetFill.push_back(FillText(l, par));
        } else {
            rest.push_back(s);
        }
    }
    if (!rest.empty())
        changed += FillShapesInto(*p, par, rest);
    if (changed)
        SaveFillDefaults(par);
    EndFillEdit(p, changed);
    return 0;
}

void COrvCADDoc::DeleteFill(bool bKeepApart)
{
    // Held as a copy, since breaking up a filled shape changes the selection while these loops
    // still walk it.
    const std::vector<CBaseShape*> sel = GetSelShapeArray();
    if (sel.empty())
        return;
    // The single outline becomes the current shape before its filled shape leaves the list, so the
    // current pointer does not stay on the container.
    if (sel.size() == 1 && sel.front()->GetShapeKind() == CAD_SHAPE_FILLED &&
        static_cast<CGroupShape*>(sel.front())->GetChildCount() == 1)
        m_pCurShape = static_cast<CGroupShape*>(sel.front())->GetChild(0);
    auto* p = new tagUndoMultiFill;
    BackupShapeList(p->listBefore);
    int changed = 0;
    // The filled shapes give back their outlines (their hatch goes with them).
    for (CBaseShape* s : sel) {
        if (s->GetShapeKind() != CAD_SHAPE_FILLED)
            continue;
        std::vector<CBaseShape*> pieces = s->GetMembers();
        const CString name = s->GetCaption();
        m_nFillState = int(pieces.size());
        BreakIntoMembers(s);
        // The name goes back with the outline (renamed while filled, too).
        if (pieces.size() == 1 && !name.IsEmpty())
            pieces.front()->SetCaption(name);
        // Several outlines stay together as a group unless asked apart.
        if (!bKeepApart && pieces.size() > 1) {
            // BreakIntoMembers has already listed and selected the pieces, so RemoveShapes takes
            // them out of both again before the group goes in. It also empties pieces, which is
            // why pen and children are read first. Three outlines end as one group, or as three
            // shapes with bKeepApart.
            auto* g = new CGroupShape;
            g->SetPen((unsigned char)pieces.front()->GetPenIndex());
            if (!name.IsEmpty())
                g->SetCaption(name);
            for (CBaseShape* c : pieces) {
                c->SetSelectFlag(0, true);
                g->AddChild(c);
            }
            RemoveShapes(pieces);
            ShapeList().push_back(g);
            AddNewShape(g);
            g->SetSelectFlag(1, true);
            SelectionList().push_back(g);
        }
        ++changed;
    }
    for (CBaseShape* s : sel) {
        auto* t = dynamic_cast<CFonts*>(s);
        FILLED_PARS had;
        if (!t || !t->GetFillParam(had))
            continue;
        tagUndoSetFill r;
        r.pShape = t;
        // Both fields hold the removed fill, read before DeleteFill; bNewFill being false is what
        // marks the text as ending without one.
        r.parOld = r.parNew = had;
        r.bHadFill = true;
        r.bNewFill = false;
        t->DeleteFill();
        p->vecSetFill.push_back(r);
        ++changed;
    }
    EndFillEdit(p, changed);
}

// The kind written is that of the last shape counted. When none counts, the caller's variable is
// left as it was, so it needs a starting value; a null pointer is accepted.
int COrvCADDoc::FillEnableCount(int* pLastKind) const
{
    int n = 0;
    for (CBaseShape* s : GetSelShapeArray()) {
        if (s->IsLocked() || NeverFilled(s))
            continue;
        ++n;
        if (pLastKind)
            *pLastKind = s->GetShapeKind();
    }
    return n;
}

void COrvCADDoc::ShowFillDialog(int)
{
    CBaseView* view = nullptr;
    for (CView* v : GetViews())
        if ((view = dynamic_cast<CBaseView*>(v)))
            break;
    if (view) {
        view->m_nToolState = 0;
        view->m_nLastCmdKind = CommandRepeatCode(ID_MODI_HATCH);  // repeat-last-command runs the fill again
    }
    if (!HasSelection(1, false))
        return;
    const std::vector<CBaseShape*> sel = GetSelShapeArray();
    if (std::any_of(sel.begin(), sel.end(), [](CBaseShape* s) { return s->GetShapeKind() == CAD_SHAPE_PICTURE; })) {
        AfxMessageBox(CLang::Instance()->GetString(L"TEXT_BITMAP_NOT_FILL"), MB_OK);
        return;
    }
    CDlgFill dlg;
    LoadFillDefaults();
    dlg.SetParam(COrvDrawParam::Instance().m_fillPar, 0);
    dlg.m_parStart = dlg.GetParam();
    dlg.m_pDoc = this;
    dlg.m_pView = view;
    dlg.m_vecShapes = sel;
    // One filled shape or text opens with its own parameters; a selection
    // that is all filled is refilled.
    FILLED_PARS own;
    if (sel.size() == 1) {
        if (sel.front()->GetFillParam(own)) {
            dlg.SetParam(own, 0);
            dlg.m_bEditFill = 1;
        }
    } else {
        // One unfilled shape is enough to leave edit mode: filled, filled, plain sets 1, 1, then 0
        // and stops. Locked and never-filled shapes have no say.
        for (CBaseShape* s : sel) {
            if (s->IsLocked() || NeverFilled(s))
                continue;
            if (!s->GetFillParam(own)) {
                dlg.m_bEditFill = 0;
                break;
            }
            dlg.m_bEditFill = 1;
        }
    }
    dlg.m_nReserved = 0;
    dlg.SetFillDelayFlag(1);
    if (dlg.DoModal() == IDOK) {
        // If the delay flag set before DoModal is still set, the fill runs here, after the dialog
        // has closed, with the loading notice showing.
        if (dlg.GetFillDelayFlag()) {
            CLoadingNotice notice(m_pShowDlg, view);
            dlg.DoFill();
        }
        COrvDrawParam::Instance().m_fillPar = dlg.GetParam();
        RefreshObjectList();
        Redraw();
    }
    if (view)
        view->SetFocus();
}

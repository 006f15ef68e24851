// Group, ungroup, combine and uncombine, and the list services they share:
// take shapes out without destroying them, insert beside or remove nested.
// Every edit is one list record; the shapes taken out live on in it.
#include <algorithm>
#include <unordered_set>

#include "CombineShape.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "OrvCADDoc.h"
#include "UndoRecords.h"

namespace {

// Shapes move between the drawing's list and containers here, and each recorded edit runs between
// BeginListEdit and EndListEdit, which snapshot the list before and after and then refresh the
// selection, object list and views. Grouping puts the original shapes inside the new group,
// whereas combining builds new members from curves or clones and takes the originals out. Both
// ungroup and uncombine go through BreakIntoMembers. The last methods serve other edits: inserting
// or removing at any depth, showing an edited shape, and swapping a shape with no undo record.
bool IsContainer(int kind)
{
    return kind == CAD_SHAPE_GROUP || kind == CAD_SHAPE_COMBINE || kind == CAD_SHAPE_FILLED;
}

// The range relies on the numeric order of the kind constants: a new kind placed between polyline
// and ellipse would be converted to curves as well.
bool Curvable(int kind)
{
    return (kind >= CAD_SHAPE_POLYLINE && kind <= CAD_SHAPE_ELLIPSE) || kind == CAD_SHAPE_POLYGON;
}

// A member for a combined shape: the curve form of a simple shape, else a
// copy, so that editing the combined shape never reaches into the shape
// the undo record keeps.
CBaseShape* CombineMember(const CBaseShape* s)
{
    // When ToBezier yields null, control falls through to the clone, so a member is still made.
    // The curve is given the source's pen and caption explicitly.
    if (Curvable(s->GetShapeKind()))
        if (CBaseShape* c = s->ToBezier()) {
            c->SetPen((unsigned char)s->GetPenIndex());
            c->SetCaption(s->GetCaption());
            return c;
        }
    CBaseShape* c = s->Clone();
    c->SetCaption(s->GetCaption());
    return c;
}

}  // namespace

// Call before the first change to the list. The caller owns the payload until it is wrapped in a
// record, and deletes it if the edit is given up, as CombineSelection does.
tagUndoShapeLists* COrvCADDoc::BeginListEdit() const
{
    auto* p = new tagUndoShapeLists;
    BackupShapeList(p->listBefore);
    return p;
}

void COrvCADDoc::AfterStructureEdit()
{
    ForgetShapes();
    OnSelectionChanged();
    RefreshObjectList();
    Redraw();
}

// The record was built around this same p, so filling listAfter through p completes the record
// before it is handed to the undo stack.
void COrvCADDoc::EndListEdit(tagUndoShapeLists* p, CUND_Base* rec)
{
    BackupShapeList(p->listAfter);
    AddUndoItem(rec);
    AfterStructureEdit();
}

// Members go to the end of the list, not to the container's place: A, G(b, c), D becomes A, D, b,
// c. They come out selected, and the container's linked shapes are deleted first.
void COrvCADDoc::BreakIntoMembers(CBaseShape* container)
{
    for (const GUID& id : container->m_vecLinkGUID)
        DeleteShapeByUUID(id);
    for (CBaseShape* m : container->GetMembers()) {
        ShapeList().push_back(m);
        m->SetSelectFlag(1, true);
        SelectionList().push_back(m);
    }
    container->SetSelectFlag(0, true);
    DeleteSelShape(container);
}

// Only pointers are dropped from the list and the selection; no shape is destroyed, and the rest
// keep their order. The caller's vector is emptied too, so pass a copy if its contents are still
// needed.
int COrvCADDoc::RemoveShapes(std::vector<CBaseShape*>& shapes)
{
    const std::unordered_set<CBaseShape*> gone(shapes.begin(), shapes.end());
    std::vector<CBaseShape*>& list = ShapeList();
    std::erase_if(list, [&](CBaseShape* s) { return gone.count(s) != 0; });
    std::erase_if(SelectionList(), [&](CBaseShape* s) { return gone.count(s) != 0; });
    shapes.clear();
    // What the shaping dialog would start from may have left.
    EnableOverlayButton(false);
    return 0;
}

// Members follow the selection order, each with its linked shapes directly behind it. The seen set
// keeps a shape from becoming a child twice: with A and B selected and A linked to B, B joins
// through A and is skipped when its own turn comes.
int COrvCADDoc::MakeGroup(bool bWithLinks, bool bSelect)
{
    std::vector<CBaseShape*> members;
    std::unordered_set<CBaseShape*> seen;
    const std::vector<CBaseShape*>& list = GetShapeList();
    auto inList = [&](CBaseShape* s) { return std::find(list.begin(), list.end(), s) != list.end(); };
    for (CBaseShape* s : GetSelShapeArray()) {
        if (!s->IsSelected() || !seen.insert(s).second)
            continue;
        members.push_back(s);
        if (!bWithLinks)
            continue;
        // A linked shape goes with its master, once, and only from the list.
        for (const GUID& id : s->m_vecLinkGUID)
            if (CBaseShape* l = GetShapeByUUID(id); l && inList(l) && seen.insert(l).second)
                members.push_back(l);
    }
    // Linked shapes count towards the two: with bWithLinks, one selected shape and one listed
    // linked shape are enough for a group.
    if (members.size() < 2)
        return 0;
    tagUndoShapeLists* p = BeginListEdit();
    auto* group = new CGroupShape;
    group->SetPen((unsigned char)members.front()->GetPenIndex());
    for (CBaseShape* s : members) {
        s->SetSelectFlag(0, true);
        group->AddChild(s);
    }
    p->vecShapes = members;
    p->pNewGroup = group;
    std::vector<CBaseShape*> out = members;
    RemoveShapes(out);
    // The group goes to the end of the list whatever places its members had: grouping A and C out
    // of A, B, C leaves B, G.
    ShapeList().push_back(group);
    AddNewShape(group);
    if (bSelect) {
        group->SetSelectFlag(1, true);
        SelectionList().push_back(group);
        m_pCurShape = group;
    }
    EndListEdit(p, new CUND_Group(p));
    return 1;
}

int COrvCADDoc::GroupSelection()
{
    return MakeGroup(false, false);
}

int COrvCADDoc::GroupSelectedShapes()
{
    return MakeGroup(true, true);
}

// Combined shapes are not broken here; UncombineSelection handles those. The check for something
// to work on comes before BeginListEdit, so a call that finds nothing leaves no empty undo step.
int COrvCADDoc::UnGroupShape(bool bTexts)
{
    m_nFillState = 1;
    const std::vector<CBaseShape*> sel = GetSelShapeArray();
    auto breakable = [](CBaseShape* s) {
        const int k = s->GetShapeKind();
        return k == CAD_SHAPE_GROUP || k == CAD_SHAPE_FILLED;
    };
    const bool any = std::any_of(sel.begin(), sel.end(), [&](CBaseShape* s) {
        return breakable(s) || (bTexts && s->GetShapeKind() == CAD_SHAPE_TEXT);
    });
    if (!any)
        return 0;
    tagUndoShapeLists* p = BeginListEdit();
    for (CBaseShape* s : sel) {
        if (!breakable(s))
            continue;
        auto* g = static_cast<CGroupShape*>(s);
        if (s->GetShapeKind() == CAD_SHAPE_FILLED) {
            // The hatch lines become a group of their own, marked first.
            auto hatch = std::make_unique<CGroupShape>();
            static_cast<CFilledShape*>(s)->PathToShape(hatch.get());
            // An empty hatch group is destroyed by its unique_ptr. One with lines is released,
            // because the drawing's list holds it from then on.
            if (hatch->GetChildCount()) {
                hatch->SetPen((unsigned char)s->GetPenIndex());
                CGroupShape* h = hatch.release();
                ShapeList().push_back(h);
                AddNewShapes(h->GetMembers());
                AddNewShape(h);
                h->SetSelectFlag(1, true);
                SelectionList().push_back(h);
            }
        }
        // Read before the container is broken up. With several containers the last one decides:
        // groups of 3 and then 2 leave the value 2.
        m_nFillState = int(g->GetChildCount());
        BreakIntoMembers(s);
    }
    if (bTexts)
        p->vecShapes = sel;
    EndListEdit(p, new CUND_Ungroup(p));
    return 1;
}

int COrvCADDoc::CombineSelection()
{
    std::vector<CBaseShape*> sel;
    for (CBaseShape* s : GetSelShapeArray())
        if (s->IsSelected())
            sel.push_back(s);
    if (sel.size() < 2)
        return 0;
    tagUndoShapeLists* p = BeginListEdit();
    auto* combine = new CCombineShape;
    bool first = true;
    auto add = [&](CBaseShape* member) {
        if (first)
            combine->SetPen((unsigned char)member->GetPenIndex());
        first = false;
        combine->AddChild(member);
    };
    std::unordered_set<CBaseShape*> taken;
    std::vector<CBaseShape*> removed;
    auto addShape = [&](CBaseShape* s) {
        // A shape can turn up both in the selection and as another's linked shape; only the first
        // visit adds its curves.
        if (!taken.insert(s).second)
            return;
        const int kind = s->GetShapeKind();
        if (kind == CAD_SHAPE_GROUP || kind == CAD_SHAPE_COMBINE || kind == CAD_SHAPE_FILLED) {
            std::vector<CBaseShape*> basic;
            static_cast<CGroupShape*>(s)->GetBasicShapeList(basic);
            // A filled shape brings its hatch lines too.
            CGroupShape hatch;
            if (kind == CAD_SHAPE_FILLED) {
                static_cast<CFilledShape*>(s)->PathToShape(&hatch);
                for (CBaseShape* h : hatch.GetMembers())
                    basic.push_back(h);
            }
            // The members must be made inside this block: the hatch lines belong to the local
            // group and go with it at the end. Members from a group or combined shape take the
            // container's caption, while those from a filled shape keep their own.
            for (CBaseShape* b : basic) {
                CBaseShape* m = CombineMember(b);
                if (kind != CAD_SHAPE_FILLED)
                    m->SetCaption(s->GetCaption());
                add(m);
            }
        } else if (kind == CAD_SHAPE_TEXT) {
            // A text joins as the curves of its outline.
            std::unique_ptr<CBaseShape> curve(s->ToBezier());
            if (curve) {
                std::vector<CBaseShape*> basic;
                if (auto* g = dynamic_cast<CGroupShape*>(curve.get()))
                    g->GetBasicShapeList(basic);
                else
                    basic.push_back(curve.get());
                for (CBaseShape* b : basic) {
                    // Cloned because the text's curve is temporary and is destroyed with its
                    // unique_ptr. Pen and caption come from the text, not from the curve.
                    CBaseShape* m = b->Clone();
                    m->SetPen((unsigned char)s->GetPenIndex());
                    m->SetCaption(s->GetCaption());
                    add(m);
                }
            }
        } else {
            add(CombineMember(s));
        }
        removed.push_back(s);
    };
    for (CBaseShape* s : sel) {
        addShape(s);
        for (const GUID& id : s->m_vecLinkGUID) {
            CBaseShape* l = GetShapeByUUID(id);
            if (l && l->GetShapeKind() != CAD_SHAPE_TEXT)
                addShape(l);
            else if (l)
                removed.push_back(l);  // a linked text leaves with its master
        }
    }
    // The list and the selection are still untouched at this point, so giving up only takes
    // deleting the two new objects.
    if (!combine->GetChildCount()) {
        delete combine;
        delete p;
        return 0;
    }
    for (CBaseShape* s : removed)
        s->SetSelectFlag(0, true);
    // Copied before RemoveShapes, which empties removed.
    p->vecShapes = removed;
    p->pNewGroup = combine;
    RemoveShapes(removed);
    ShapeList().push_back(combine);
    AddNewShapes(combine->GetMembers());
    AddNewShape(combine);
    combine->SetSelectFlag(1, true);
    SelectionList().push_back(combine);
    m_pCurShape = combine;
    EndListEdit(p, new CUND_Group(p));
    return 1;
}

// The combined shapes are collected first, because BreakIntoMembers alters the selection being
// read. A selection without any returns 0 and records nothing.
int COrvCADDoc::UncombineSelection()
{
    std::vector<CBaseShape*> combined;
    for (CBaseShape* s : GetSelShapeArray())
        if (s->GetShapeKind() == CAD_SHAPE_COMBINE)
            combined.push_back(s);
    if (combined.empty())
        return 0;
    tagUndoShapeLists* p = BeginListEdit();
    for (CBaseShape* c : combined)
        BreakIntoMembers(c);
    EndListEdit(p, new CUND_Ungroup(p));
    return 1;
}

// With insert given, shape stays and insert is placed beside it; with insert null, shape is taken
// out. A null container starts at the drawing's list and then searches the containers in it depth
// first, stopping at the first match. Returns 1 when shape was found and handled, else 0.
int COrvCADDoc::ReplaceShape(CBaseShape* container, CBaseShape* shape, CBaseShape* insert)
{
    if (!shape)
        return 0;
    if (!container) {
        std::vector<CBaseShape*>& list = ShapeList();
        auto at = std::find(list.begin(), list.end(), shape);
        if (at != list.end()) {
            if (!insert) {
                DeleteSelShape(shape);
                return 1;
            }
            list.insert(at + 1, insert);
            std::vector<CBaseShape*>& sel = SelectionList();
            if (auto s = std::find(sel.begin(), sel.end(), shape); s != sel.end())
                sel.insert(s + 1, insert);
            return 1;
        }
        for (CBaseShape* s : std::vector<CBaseShape*>(list))
            if (IsContainer(s->GetShapeKind()) && ReplaceShape(s, shape, insert))
                return 1;
        return 0;
    }
    const int kind = container->GetShapeKind();
    // A filled shape passes the IsContainer test but ends the search here, so its outlines are
    // neither removed nor given neighbours.
    if (kind != CAD_SHAPE_GROUP && kind != CAD_SHAPE_COMBINE)
        return 0;
    auto* g = static_cast<CGroupShape*>(container);
    for (size_t i = 0; i < g->GetChildCount(); ++i) {
        CBaseShape* c = g->GetChild(i);
        if (c == shape) {
            if (insert)
                g->InsertChild(i, insert);
            else
                g->ReleaseChild(shape);  // the caller's record keeps it
            return 1;
        }
        if (IsContainer(c->GetShapeKind()) && ReplaceShape(c, shape, insert))
            return 1;
    }
    return 0;
}

// The known rectangle must be set before SelectShape and is dropped after OnSelectionChanged, so
// it serves this one selection only. Without a rectangle the shape is measured instead.
void COrvCADDoc::ShowEditedShape(CBaseShape* shape, const std::optional<Gdiplus::RectF>& rect)
{
    ClearSelection();
    if (rect) {
        m_pKnownRect = shape;
        m_rcKnown = *rect;
    }
    SelectShape(shape, false);
    SetSelectionRect(rect ? *rect : shape->GetRectangle());
    UpdateAllViews(nullptr, DOC_HINT_NEW_PICTURE);
    OnSelectionChanged();
    m_pKnownRect = nullptr;
    RefreshObjectList();
}

// On false the caller still owns shape. On success shape is left empty, the new one sits at the
// same index, and the old one is destroyed on return. That is why the undo information, selection,
// current and previous pointers must all let go of it first. The new shape is not selected.
bool COrvCADDoc::SwapShapeUnrecorded(size_t index, std::unique_ptr<CBaseShape>& shape)
{
    if (!shape || index >= GetShapeList().size())
        return false;
    // Dropped while the old shape is still listed, so the core leaves it alone.
    if (CCore* core = GetCore())
        core->ClearUndoInfo(0);
    std::unique_ptr<CBaseShape> old(GetShapeList()[index]);
    ShapeList()[index] = shape.release();
    AddNewShape(ShapeList()[index]);
    std::erase(SelectionList(), old.get());
    // Let go of at once: looking a gone shape up walks every member of the
    // drawing's groups.
    if (m_pCurShape == old.get())
        m_pCurShape = nullptr;
    if (m_pPrevShape == old.get())
        m_pPrevShape = nullptr;
    ForgetShapes();
    return true;
}

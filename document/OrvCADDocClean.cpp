// Remove cross points and automatic connection on the selection: the
// geometry is worked out on flattened copies first, so that the document
// changes (one list record) only when something is cut or joined.
#include <algorithm>
#include <unordered_map>

#include "AutoConnectPaths.h"
#include "CutCrossPoints.h"
#include "FilledShape.h"
#include "GroupShape.h"
#include "OrvCADDoc.h"
#include "PolyLine.h"
#include "UndoRecords.h"

namespace {

bool IsPathKind(int kind)
{
    return kind >= CAD_SHAPE_POLYLINE && kind <= CAD_SHAPE_POLYGON;
}

std::vector<std::vector<tagPOINTF>> Flatten(const CBaseShape* s)
{
    std::vector<std::vector<tagPOINTF>> lists;
    s->GetFlattenPathPoints(lists, std::max(s->GetSmoothRatio(), 1e-3));
    return lists;
}

// A shape of the working list and the top-level shape it lies in.
struct Entry {
    CBaseShape* shape;
    CBaseShape* top;
};

// The member of container that holds shape directly, or null.
CGroupShape* ParentOf(CBaseShape* container, CBaseShape* shape)
{
    auto* g = dynamic_cast<CGroupShape*>(container);
    if (!g)
        return nullptr;
    for (CBaseShape* m : g->GetMembers()) {
        if (m == shape)
            return g;
        if (CGroupShape* p = ParentOf(m, shape))
            return p;
    }
    return nullptr;
}

// The edit of a new top-level list: containers that lose members are
// replaced by copies first (the undo record keeps the originals whole);
// shapes are then replaced by new ones wherever they lie.
class CListEdit {
public:
    explicit CListEdit(std::vector<CBaseShape*> list) : m_list(std::move(list)) {}
    ~CListEdit()
    {
        for (CBaseShape* s : m_dropped)
            delete s;
    }

    // Copies top (a group or combined shape) and maps its leaves to the copy's.
    void CopyContainer(CBaseShape* top)
    {
        if (!m_done.insert({top, nullptr}).second)
            return;
        CBaseShape* copy = top->Clone();
        std::vector<CBaseShape*> from, to;
        static_cast<CGroupShape*>(top)->GetBasicShapeList(from);
        static_cast<CGroupShape*>(copy)->GetBasicShapeList(to);
        for (size_t i = 0; i < from.size() && i < to.size(); ++i)
            m_live[from[i]] = to[i];
        Put(top, {copy});
    }

    // A filled shape becomes its hatch lines (one group, returned) and
    // copies of its outline; the hatch lines come in PathToShape's order.
    CGroupShape* Explode(CFilledShape* filled)
    {
        auto [at, fresh] = m_done.insert({filled, nullptr});
        if (!fresh)
            return at->second;
        std::vector<CBaseShape*> out;
        auto hatch = std::make_unique<CGroupShape>();
        filled->PathToShape(hatch.get());
        if (hatch->GetChildCount()) {
            hatch->SetPen((unsigned char)filled->GetPenIndex());
            at->second = hatch.get();
            out.push_back(hatch.release());
        }
        std::vector<CBaseShape*> outline;
        filled->GetBasicShapeList(outline);
        for (CBaseShape* s : outline) {
            CBaseShape* c = s->Clone();
            m_live[s] = c;
            out.push_back(c);
        }
        Put(filled, out);
        return at->second;
    }

    void MapLive(CBaseShape* from, CBaseShape* to) { m_live[from] = to; }

    // Puts made (taken over) in the place of s, wherever s (or its copy) lies.
    void Replace(CBaseShape* s, const std::vector<CBaseShape*>& made)
    {
        auto it = m_live.find(s);
        CBaseShape* live = it == m_live.end() ? s : it->second;
        m_new.insert(m_new.end(), made.begin(), made.end());
        if (std::find(m_list.begin(), m_list.end(), live) != m_list.end()) {
            Put(live, made);
            // A shape this edit made and now replaces is no record's.
            if (auto own = std::find(m_new.begin(), m_new.end(), live); own != m_new.end()) {
                m_new.erase(own);
                m_dropped.push_back(live);
            }
            return;
        }
        for (CBaseShape* top : m_list)
            if (CGroupShape* parent = ParentOf(top, live)) {
                const std::vector<CBaseShape*> members = parent->GetMembers();
                const size_t at = size_t(std::find(members.begin(), members.end(), live) - members.begin());
                for (size_t i = 0; i < made.size(); ++i)
                    parent->InsertChild(at + i, made[i]);
                parent->ReleaseChild(live);
                m_dropped.push_back(live);  // a copy's member: no record holds it
                return;
            }
    }

    const std::vector<CBaseShape*>& List() const { return m_list; }
    // Every shape this edit made, containers with their members.
    std::vector<CBaseShape*> Made() const
    {
        std::vector<CBaseShape*> all;
        CollectReachableShapes(m_new, all);
        return all;
    }

private:
    void Put(CBaseShape* old, const std::vector<CBaseShape*>& made)
    {
        auto at = std::find(m_list.begin(), m_list.end(), old);
        if (at == m_list.end())
            return;
        at = m_list.erase(at);
        m_list.insert(at, made.begin(), made.end());
        if (old->GetShapeKind() == CAD_SHAPE_FILLED || m_done.count(old))
            m_new.insert(m_new.end(), made.begin(), made.end());
    }

    std::vector<CBaseShape*> m_list;
    std::unordered_map<CBaseShape*, CBaseShape*> m_live;
    std::unordered_map<CBaseShape*, CGroupShape*> m_done;  // copied or exploded (with its hatch)
    std::vector<CBaseShape*> m_new;
    std::vector<CBaseShape*> m_dropped;
};

CPolyLine* NewPiece(const std::vector<tagPOINTF>& pts, bool closed, const CBaseShape* from)
{
    auto* p = new CPolyLine(pts, closed);
    p->SetPen((unsigned char)from->GetPenIndex());
    return p;
}

}  // namespace

int COrvCADDoc::RemoveCrossPoints(float fCutLength)
{
    // A gap of no length would cut the same crossing for ever.
    if (!(fCutLength > 0))
        return -1;
    struct Item {
        Entry e;
        bool bHatch;  // a hatch line of a filled shape, by its index
        size_t nHatch;
    };
    std::vector<Item> items;
    std::vector<crosscut::Path> paths;
    // Hatch lines are made anew when their filled shape is exploded, in the
    // same order, so they are known by their index.
    std::vector<std::unique_ptr<CGroupShape>> hatches;
    auto add = [&](CBaseShape* s, CBaseShape* top, bool hatch, size_t n) {
        crosscut::Path p;
        p.lists = Flatten(s);
        const int kind = s->GetShapeKind();
        p.bCuttable = IsPathKind(kind) && p.lists.size() == 1;
        if (p.lists.empty())
            return;
        items.push_back({{s, top}, hatch, n});
        paths.push_back(std::move(p));
    };
    for (CBaseShape* s : GetSelShapeArray()) {
        if (s->IsLocked() || !s->IsSelected())
            continue;
        const int kind = s->GetShapeKind();
        if (kind == CAD_SHAPE_GROUP || kind == CAD_SHAPE_COMBINE) {
            std::vector<CBaseShape*> leaves;
            static_cast<CGroupShape*>(s)->GetBasicShapeList(leaves);
            for (CBaseShape* l : leaves)
                if (kind == CAD_SHAPE_GROUP || l->GetShapeKind() != CAD_SHAPE_TEXT)
                    add(l, s, false, 0);
        } else if (kind == CAD_SHAPE_FILLED) {
            auto hatch = std::make_unique<CGroupShape>();
            static_cast<CFilledShape*>(s)->PathToShape(hatch.get());
            for (size_t i = 0; i < hatch->GetChildCount(); ++i)
                add(hatch->GetChild(i), s, true, i);
            hatches.push_back(std::move(hatch));
            std::vector<CBaseShape*> outline;
            static_cast<CGroupShape*>(s)->GetBasicShapeList(outline);
            for (CBaseShape* l : outline)
                add(l, s, false, 0);
        } else {
            add(s, s, false, 0);
        }
    }
    const std::vector<crosscut::CutResult> cut = crosscut::RemoveCrossPoints(paths, fCutLength);
    if (std::none_of(cut.begin(), cut.end(), [](const crosscut::CutResult& r) { return r.bCut; }))
        return 0;

    tagUndoShapeLists* p = BeginListEdit();
    CListEdit edit(GetShapeList());
    std::unordered_map<CBaseShape*, CGroupShape*> hatchOf;
    for (size_t i = 0; i < items.size(); ++i) {
        CBaseShape* top = items[i].e.top;
        if (!cut[i].bCut || top == items[i].e.shape)
            continue;
        if (top->GetShapeKind() == CAD_SHAPE_FILLED)
            hatchOf[top] = edit.Explode(static_cast<CFilledShape*>(top));
        else
            edit.CopyContainer(top);
    }
    int changed = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!cut[i].bCut)
            continue;
        CBaseShape* s = items[i].e.shape;
        if (items[i].bHatch) {
            CGroupShape* h = hatchOf[items[i].e.top];
            if (!h || items[i].nHatch >= h->GetChildCount())
                continue;
            edit.MapLive(s, h->GetChild(items[i].nHatch));
        }
        std::vector<CBaseShape*> pieces;
        for (const auto& pts : cut[i].pieces)
            pieces.push_back(NewPiece(pts, false, s));
        edit.Replace(s, pieces);
        ++changed;
    }
    ClearSelection();
    SetShapeVector(edit.List());
    AddNewShapes(edit.Made());
    EndListEdit(p, new CUND_Group(p));
    return changed;
}

int COrvCADDoc::AutoConnect(float fGap)
{
    if (!(fGap >= 0))
        return -1;
    std::vector<Entry> entries;
    std::vector<std::vector<tagPOINTF>> paths;
    std::vector<std::pair<CBaseShape*, CBaseShape*>> groups;  // group, its joined copy
    auto add = [&](CBaseShape* s, CBaseShape* top) {
        if (!IsPathKind(s->GetShapeKind()))
            return;
        std::vector<std::vector<tagPOINTF>> lists = Flatten(s);
        if (lists.size() != 1)
            return;
        entries.push_back({s, top});
        paths.push_back(std::move(lists.front()));
    };
    for (CBaseShape* s : GetSelShapeArray()) {
        if (s->IsLocked() || !s->IsSelected())
            continue;
        const int kind = s->GetShapeKind();
        if (kind == CAD_SHAPE_COMBINE) {
            std::vector<CBaseShape*> leaves;
            static_cast<CGroupShape*>(s)->GetBasicShapeList(leaves);
            for (CBaseShape* l : leaves)
                add(l, s);
        } else if (kind == CAD_SHAPE_GROUP) {
            // A group joins its own paths, on a copy the list then takes.
            std::unique_ptr<CGroupShape> copy(static_cast<CGroupShape*>(s->Clone()));
            const size_t n = copy->GetChildCount();
            copy->MakeAutoLine(fGap);
            if (copy->GetChildCount() < n)
                groups.emplace_back(s, copy.release());
        } else {
            add(s, s);
        }
    }
    const std::vector<autoconn::Joined> joined = autoconn::AutoConnect(paths, fGap);
    if (joined.empty() && groups.empty())
        return 0;

    tagUndoShapeLists* p = BeginListEdit();
    CListEdit edit(GetShapeList());
    for (const auto& [group, copy] : groups)
        edit.Replace(group, {copy});
    for (const autoconn::Joined& j : joined)
        for (size_t src : j.sources)
            if (entries[src].top != entries[src].shape)
                edit.CopyContainer(entries[src].top);
    for (const autoconn::Joined& j : joined) {
        std::vector<tagPOINTF> pts = j.points;
        // A closed polyline draws its closing segment itself.
        if (j.bClosed && pts.size() > 2)
            pts.pop_back();
        CBaseShape* a = entries[j.sources.front()].shape;
        edit.Replace(a, {NewPiece(pts, j.bClosed, a)});
        for (size_t k = 1; k < j.sources.size(); ++k)
            edit.Replace(entries[j.sources[k]].shape, {});
    }
    ClearSelection();
    SetShapeVector(edit.List());
    AddNewShapes(edit.Made());
    EndListEdit(p, new CUND_Group(p));
    return int(joined.size() + groups.size());
}

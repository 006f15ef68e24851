#include "Core.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "UndoRecords.h"

CBaseShape* CShapeListHost::FindShapeByGUID(const GUID& id) const
{
    std::vector<CBaseShape*> all;
    CollectReachableShapes(GetShapeVector(), all);
    for (CBaseShape* s : all)
        if (s->GetBaseID() == id)
            return s;
    return nullptr;
}

CCore::CCore(CShapeListHost* host, CBaseView* view) : m_pHost(host), m_pView(view) {}

CCore::~CCore()
{
    Drop(std::move(m_vecRecords));
}

void CCore::AddUndoItem(CUND_Base* rec)
{
    if (!rec)
        return;
    std::unique_ptr<CUND_Base> owned(rec);
    std::vector<std::unique_ptr<CUND_Base>> redo;
    for (size_t i = m_nDone; i < m_vecRecords.size(); ++i)
        redo.push_back(std::move(m_vecRecords[i]));
    m_vecRecords.resize(m_nDone);
    // The previous edit is complete now: its record keeps only what changed.
    if (!m_vecRecords.empty())
        m_vecRecords.back()->Compact();
    m_vecRecords.push_back(std::move(owned));
    m_nDone = m_vecRecords.size();
    Drop(std::move(redo));
    if (m_fnChanged)
        m_fnChanged();
}

bool CCore::OnEditUndo()
{
    if (!IsAbleToUndo())
        return false;
    CUND_Base* rec = m_vecRecords[m_nDone - 1].get();
    rec->Compact();
    if (!rec->OnEditUndo(*this))
        return false;
    --m_nDone;
    m_vecLastGUIDs.clear();
    rec->GetGUIDs(m_vecLastGUIDs);
    if (m_fnChanged)
        m_fnChanged();
    return true;
}

bool CCore::OnEditRedo()
{
    if (!IsAbleToRedo())
        return false;
    CUND_Base* rec = m_vecRecords[m_nDone].get();
    rec->Compact();
    if (!rec->OnEditRedo(*this))
        return false;
    ++m_nDone;
    m_vecLastGUIDs.clear();
    rec->GetGUIDs(m_vecLastGUIDs);
    if (m_fnChanged)
        m_fnChanged();
    return true;
}

void CCore::ClearUndoInfo(int n)
{
    std::vector<std::unique_ptr<CUND_Base>> dropped;
    if (n <= 0) {
        dropped = std::move(m_vecRecords);
        m_vecRecords.clear();
        m_nDone = 0;
    } else {
        // Keep the newest n undo steps (and the redo branch).
        const size_t keepFrom = m_nDone > size_t(n) ? m_nDone - size_t(n) : 0;
        for (size_t i = 0; i < keepFrom; ++i)
            dropped.push_back(std::move(m_vecRecords[i]));
        m_vecRecords.erase(m_vecRecords.begin(), m_vecRecords.begin() + long(keepFrom));
        m_nDone -= keepFrom;
    }
    Drop(std::move(dropped));
}

CBaseShape* CCore::GetShapeBaseID(const GUID& id) const
{
    return m_pHost ? m_pHost->FindShapeByGUID(id) : nullptr;
}

namespace {
struct GuidHash {
    size_t operator()(const GUID& g) const noexcept
    {
        uint64_t h = g.Data1 ^ (uint64_t(g.Data2) << 32) ^ (uint64_t(g.Data3) << 48);
        for (int i = 0; i < 8; ++i)
            h = h * 1099511628211ull ^ g.Data4[i];
        return size_t(h);
    }
};
}  // namespace

std::vector<CBaseShape*> CShapeListHost::ResolveGUIDs(const std::vector<GUID>& ids) const
{
    std::vector<CBaseShape*> out(ids.size(), nullptr);
    if (ids.size() <= 4) {
        for (size_t i = 0; i < ids.size(); ++i)
            out[i] = FindShapeByGUID(ids[i]);
        return out;
    }
    std::vector<CBaseShape*> all;
    CollectReachableShapes(GetShapeVector(), all);
    std::unordered_map<GUID, CBaseShape*, GuidHash> byId;
    byId.reserve(all.size());
    for (CBaseShape* s : all)
        byId.emplace(s->GetBaseID(), s);
    for (size_t i = 0; i < ids.size(); ++i) {
        auto it = byId.find(ids[i]);
        out[i] = it != byId.end() ? it->second : nullptr;
    }
    return out;
}

std::vector<CBaseShape*> CCore::ResolveGUIDs(const std::vector<GUID>& ids) const
{
    return m_pHost ? m_pHost->ResolveGUIDs(ids) : std::vector<CBaseShape*>(ids.size(), nullptr);
}

// The sweep of the ownership model (see Core.h).
namespace {
// Sets the flag of every shape of marks that is reachable from roots. The
// walk ends once every flag is set: the record of an import names its
// group, found first, not the hundred thousand shapes below it.
void MarkLive(const std::vector<CBaseShape*>& roots, std::unordered_map<CBaseShape*, bool>& marks)
{
    size_t left = 0;
    for (const auto& mark : marks)
        left += !mark.second;
    std::vector<CBaseShape*> stack(roots.begin(), roots.end());
    while (left > 0 && !stack.empty()) {
        CBaseShape* s = stack.back();
        stack.pop_back();
        if (!s)
            continue;
        if (const auto it = marks.find(s); it != marks.end() && !it->second) {
            it->second = true;
            --left;
        }
        for (CBaseShape* m : s->GetMembers())
            stack.push_back(m);
    }
}
}  // namespace

void CCore::Drop(std::vector<std::unique_ptr<CUND_Base>> dropped)
{
    if (dropped.empty())
        return;
    // Without the document the live shapes are unknown: never destroy one
    // (the records themselves go; they never destroy shapes).
    if (!m_pHost)
        return;
    std::vector<CBaseShape*> named;
    for (const auto& r : dropped)
        if (r)
            r->GetShapes(named);
    // Records that name shapes by GUID only own nothing: no sweep.
    if (named.empty())
        return;
    std::vector<CBaseShape*> keepRoots = m_pHost->GetShapeVector();
    for (const auto& r : m_vecRecords)
        if (r)
            r->GetShapes(keepRoots);
    // Only the named shapes, and below them the members of the dead ones,
    // wait for a verdict: the live drawing is walked against those few
    // instead of being gathered whole (at a close, every shape of it).
    std::unordered_map<CBaseShape*, bool> live;
    for (CBaseShape* s : named)
        if (s)
            live.emplace(s, false);
    MarkLive(keepRoots, live);
    std::vector<CBaseShape*> dead;
    for (CBaseShape* s : named)
        if (s && !live[s]) {
            live[s] = true;  // once
            dead.push_back(s);
        }
    if (dead.empty())
        return;
    // A dead container must not take down members that live on, nor members
    // that are destroyed on their own below.
    const std::unordered_set<CBaseShape*> deadSet(dead.begin(), dead.end());
    std::unordered_map<CBaseShape*, bool> below;
    std::vector<CBaseShape*> members;
    for (CBaseShape* s : dead)
        CollectReachableShapes(s->GetMembers(), members);
    for (CBaseShape* m : members)
        below.emplace(m, false);
    MarkLive(keepRoots, below);
    std::vector<CBaseShape*> spare;
    for (const auto& [m, isLive] : below)
        if (isLive || deadSet.count(m))
            spare.push_back(m);
    for (CBaseShape* s : dead)
        s->DetachMembers(spare);
    for (CBaseShape* s : dead)
        delete s;
}

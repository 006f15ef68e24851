// CCore: the undo core of one document.
//
// Ownership, for the whole library:
// - The document owns the shapes of its shape list; a group, combined or
//   filled shape owns its members.
// - The selection, the current shape and the lists inside undo payloads are
//   plain references: they never delete anything.
// - A record handed to AddUndoItem belongs to the core, with its payload.
// - The core owns every shape its records name that is not reachable from the
//   document's shape list. When records are dropped (a new edit after undo,
//   ClearUndoInfo, the core's destruction) it destroys exactly the shapes the
//   dropped records name that neither the document nor a remaining record can
//   reach; a dead container first gives up members still reachable elsewhere.
// - The clipboard owns its clones.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "BaseShape.h"

class CUND_Base;

// What the core needs of its document: the top-level shape list.
class CShapeListHost {
public:
    virtual ~CShapeListHost() = default;
    virtual std::vector<CBaseShape*> GetShapeVector() const = 0;
    // Replaces the list with shapes (references: ownership stays as above).
    virtual void SetShapeVector(const std::vector<CBaseShape*>& shapes) = 0;
    // A shape of the list or inside a container by GUID; null when absent.
    virtual CBaseShape* FindShapeByGUID(const GUID& id) const;
    // The shapes of ids in order, null where one is absent; the default walks
    // the document once.
    virtual std::vector<CBaseShape*> ResolveGUIDs(const std::vector<GUID>& ids) const;
};

class CCore {
public:
    // host: the document (not owned; may be null for a core that only keeps
    // parameter records); view: not owned.
    CCore(CShapeListHost* host, CBaseView* view);
    ~CCore();
    CCore(const CCore&) = delete;
    CCore& operator=(const CCore&) = delete;

    // Takes ownership of rec; drops the redo branch.
    void AddUndoItem(CUND_Base* rec);
    bool OnEditUndo();
    bool OnEditRedo();
    bool IsAbleToUndo() const { return m_nDone > 0; }
    bool IsAbleToRedo() const { return m_nDone < m_vecRecords.size(); }
    // 0 drops every record; n > 0 keeps the newest n undo steps.
    void ClearUndoInfo(int n);
    CBaseShape* GetShapeBaseID(const GUID& id) const;
    // The shapes of the GUIDs in order (null where one does not resolve); one
    // pass over the document for long lists.
    std::vector<CBaseShape*> ResolveGUIDs(const std::vector<GUID>& ids) const;
    // GUIDs of the shapes the last undo or redo touched.
    const std::vector<GUID>& GetLastGUIDs() const { return m_vecLastGUIDs; }
    size_t GetUndoCount() const { return m_nDone; }
    size_t GetRedoCount() const { return m_vecRecords.size() - m_nDone; }
    // The record the next undo or redo runs; null when there is none.
    const CUND_Base* PeekUndo() const { return m_nDone ? m_vecRecords[m_nDone - 1].get() : nullptr; }
    const CUND_Base* PeekRedo() const { return IsAbleToRedo() ? m_vecRecords[m_nDone].get() : nullptr; }
    CShapeListHost* GetHost() const { return m_pHost; }
    CBaseView* GetView() const { return m_pView; }
    // Called with each record that runs (for the document's modified flag).
    std::function<void()> m_fnChanged;

private:
    void Drop(std::vector<std::unique_ptr<CUND_Base>> dropped);
    CShapeListHost* m_pHost;
    CBaseView* m_pView;
    std::vector<std::unique_ptr<CUND_Base>> m_vecRecords;
    size_t m_nDone = 0;  // records [0, m_nDone) are done
    std::vector<GUID> m_vecLastGUIDs;
};

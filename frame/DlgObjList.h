// CDlgObjList: the object list in its pane: one row per shape of the active
// document in marking order (linked shapes travel with their master and have
// no row), kept in step with the document's selection both ways; rows are
// reordered by drag and drop or the context menu, locked, renamed, and a
// barcode gets its inverse copy.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "CommandIds.h"
#include "DialogEx.h"

#define IDC_OBJLIST 2009
#define IDR_MENU_OBJLIST 276
// Posted to itself: the next slice of a long list's rows.
#define WM_OBJLIST_FILL (WM_APP + 0x111)

class CBaseShape;
class CCmdUI;
class CListCtrl;
class COrvCADDoc;

class CDlgObjList : public CDialogEx {
    DECLARE_DYNAMIC(CDlgObjList)
public:
    CDlgObjList();
    BOOL OnInitDialog() override;

    // 0: rebuild when the rows no longer show the document's shapes;
    // 1: rebuild always; 2: only mark the selected rows (rebuilding first
    // when the rows no longer show the document's shapes).
    void RefreshList(int nMode);
    // Every row selected and focused exactly when its shape is selected.
    void SyncSelection();
    // Moves the selected rows before row nDrop (0 to the row count), linked
    // shapes with their master; one undo step when anything moved.
    void MoveSelectionTo(int nDrop);

    // Where the active document comes from (default: the main frame's).
    using DocSource = std::function<COrvCADDoc*()>;
    void SetDocSource(DocSource source) { m_docSource = std::move(source); }
    CListCtrl* GetList() const { return m_pList; }
    // The row icon of a shape kind, -1 for none.
    static int IconIndexOf(const CBaseShape* shape);

    // The commands of the context menu.
    void OnLockSelected();
    void OnUnlockSelected();
    void OnMoveUp();
    void OnMoveDown();
    void OnMoveToTop();
    void OnMoveToBottom();
    void OnAddReverseCode();

    // Without a document every key is taken; Return and Escape never close
    // the dialog; the list itself steps and deletes.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnObjListSync(WPARAM wParam, LPARAM lParam);
    void OnSize(UINT nType, int cx, int cy);
    void OnUpdateLockSelected(CCmdUI* pCmdUI);
    void OnUpdateUnlockSelected(CCmdUI* pCmdUI);
    void OnUpdateMove(CCmdUI* pCmdUI);
    void OnUpdateAddReverseCode(CCmdUI* pCmdUI);
    LRESULT OnObjListFill(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    COrvCADDoc* ActiveDoc() const;
    // The row's shape when it is still one of the document's, else null.
    static std::unordered_set<CBaseShape*> LiveShapes(COrvCADDoc* doc);
    CBaseShape* RowShape(const std::unordered_set<CBaseShape*>& live, int nRow) const;
    std::vector<CBaseShape*> SelectedRowShapes(COrvCADDoc* doc) const;
    // The document selects the shapes of the selected rows, then publishes.
    void WriteSelectionBack(COrvCADDoc* doc);
    void Publish(COrvCADDoc* doc);
    void OnListRightClick(COrvCADDoc* doc);
    void OnListRename(COrvCADDoc* doc);
    void MoveSelectionToEnd(bool bTop);
    // Moves the selected rows before row nDrop, or to the head (bTop) or
    // tail with bToEnd, as one undo step; false when nothing moved.
    bool PlanMove(int nDrop, bool bToEnd, bool bTop);
    void SetRowsLock(bool bLock);
    // Whether a selected row's shape passes the test.
    bool AnySelected(const std::function<bool(const CBaseShape*)>& test) const;

    // A long list's rows are made in slices of the UI thread, so that a
    // drawing of many shapes (a host's among them) holds no one while they
    // are made: the document, its list's revision and its rows, the next.
    struct tagFill {
        COrvCADDoc* pDoc = nullptr;
        uint64_t nRevision = 0;
        std::vector<CBaseShape*> vecRows;
        size_t nNext = 0;
    };
    // The rows of a fill that are in the list; false (the fill dropped)
    // when the document or its list changed since.
    bool FillHolds(COrvCADDoc* doc) const;

    CListCtrl* m_pList = nullptr;  // the template's list control (the dialog owns it)
    DocSource m_docSource;
    std::unique_ptr<tagFill> m_pFill;
};

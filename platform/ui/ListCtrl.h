// CListCtrl: a report-view list of rows with columns, icons, item data and
// several selected rows; rows can be dragged within the list to a new place.
#pragma once

#include <QIcon>
#include <utility>
#include <vector>

#include "Point.h"
#include "Wnd.h"

// Row states (GetItemState, SetItemState).
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVCFMT_CENTER 0x0002
#ifndef CLR_INVALID
#define CLR_INVALID 0xFFFFFFFF
#endif

// Notifications to the parent (WM_COMMAND, the code in the high word), sent
// after the event that caused them has been handled; GetNotifyItem and
// GetNotifyPoint tell the row and the point (list coordinates).
#define LCN_CLICK 1
#define LCN_DBLCLK 2
#define LCN_RCLICK 3
#define LCN_DROP 4       // rows were dropped: GetDropIndex is where they go
#define LCN_KEYSELECT 5  // an arrow key moved the selection
#define LCN_DELETE 6     // the Delete key

class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    int InsertColumn(int nCol, LPCTSTR lpszHeading, int nFormat = LVCFMT_CENTER, int nWidth = -1);
    // The icons rows refer to by index (the small-icon image list).
    void SetImageIcons(const std::vector<QIcon>& icons);
    // Appends at nItem (the end when beyond it); the row's index or -1.
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage = -1);
    // One row's texts (column by column), icon and item data.
    struct tagRow {
        std::vector<CString> texts;
        int nImage = -1;
        DWORD_PTR dwData = 0;
        UINT nState = 0;  // LVIS_SELECTED and LVIS_FOCUSED
    };
    // Replaces every row at once (far faster than row by row for long lists).
    void SetRows(const std::vector<tagRow>& rows);
    // Appends rows after the last one, their states with them.
    void AppendRows(const std::vector<tagRow>& rows);
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    // A cell filled with a colour (0x00BBGGRR), also shown as a swatch while
    // its row is selected; GetItemColor gives it back (CLR_INVALID for none).
    BOOL SetItemColor(int nItem, int nSubItem, DWORD color);
    DWORD GetItemColor(int nItem, int nSubItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    int GetItemCount() const;
    BOOL DeleteAllItems();
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const;
    // Every row's selected and focused state at once (states[i] for row i;
    // rows beyond the vector are cleared); the last focused row is scrolled to.
    void SetItemStates(const std::vector<UINT>& states);
    // The selected rows from top to bottom.
    std::vector<int> GetSelectedItems() const;
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    void SetRedraw(BOOL bRedraw);
    // The row at pt (list coordinates), -1 for none.
    int HitTest(CPoint pt) const;
    // Top and height of each row in list coordinates.
    std::vector<std::pair<int, int>> GetRowSpans() const;

    int GetNotifyItem() const { return m_nNotifyItem; }
    CPoint GetNotifyPoint() const { return m_ptNotify; }
    int GetDropIndex() const { return m_nDropIndex; }

    // Where dropped rows go for a pointer at y (list coordinates), the rows
    // given by top and height: the row count at or below the middle of the
    // last row, 0 at or above the top, otherwise the row under the pointer
    // (plus one from its middle down), 0 between rows.
    static int DropIndexAt(int y, const std::vector<std::pair<int, int>>& rows);

    // Used by the layer's widget: records and sends a notification.
    void PostNotify(int nCode, int nItem, CPoint pt, int nDrop = -1);

private:
    int m_nNotifyItem = -1;
    CPoint m_ptNotify;
    int m_nDropIndex = -1;
};

namespace kvt {
// The widget of a template's list control (id: the control id).
QWidget* NewListCtrlWidget(QWidget* parent);
}  // namespace kvt

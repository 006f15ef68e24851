// CSplitterWnd: a static grid of panes (rows x columns) in a frame's client
// area. Rows and columns keep their ideal sizes; the last row and column
// take the rest.
#pragma once

#include <vector>

#include "CreateContext.h"
#include "Wnd.h"

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();
    ~CSplitterWnd() override;

    virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                              UINT nID = AFX_IDW_PANE_FIRST);
    // Makes the pane at row, col from pViewClass (a CWnd class made dynamically).
    virtual BOOL CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);
    // Puts an existing window in the cell.
    BOOL SetPane(int row, int col, CWnd* pWnd);
    CWnd* GetPane(int row, int col) const;
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    // The child id of the pane at row, col.
    static UINT IdFromRowCol(int row, int col) { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    virtual void RecalcLayout();

private:
    void GetLineInfo(bool bRow, int n, int& cur, int& min) const;
    int m_nRows = 0, m_nCols = 0;
    std::vector<int> m_rowIdeal, m_rowMin, m_colIdeal, m_colMin;
    std::vector<HWND> m_panes;
};

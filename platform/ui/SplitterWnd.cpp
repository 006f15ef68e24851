/*
 * Keeps a grid of child windows by handle and arranges their widgets in a Qt grid layout.
 * CreateStatic has to come first: it fixes the counts, sizes the arrays and makes the layout.
 * CreateView makes a window from a runtime class and hands it to SetPane, which enters it in the
 * grid and lays everything out again. SetRowInfo and SetColumnInfo only store sizes, which take
 * effect at the next RecalcLayout.
 */
#include "SplitterWnd.h"

#include <QGridLayout>
#include <QWidget>

#include "FrameWnd.h"
#include "OnUi.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd()
{
    // The window goes while this class's members still exist, before the base destructor runs.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    // The limit of 16 keeps child ids apart, as IdFromRowCol gives each row 16 of them: row 0,
    // column 15 is the first id + 15, and row 1, column 0 is the first id + 16.
    if (nRows < 1 || nCols < 1 || nRows > 16 || nCols > 16 || !pParentWnd)
        return FALSE;
    m_nRows = nRows;
    m_nCols = nCols;
    m_rowIdeal.assign(nRows, 0);
    m_rowMin.assign(nRows, 0);
    m_colIdeal.assign(nCols, 0);
    m_colMin.assign(nCols, 0);
    m_panes.assign((size_t)nRows * nCols, nullptr);
    RECT r{0, 0, 0, 0};
    if (!Create(L"KvtSplitter", L"", dwStyle | WS_CHILD, r, pParentWnd, nID))
        return FALSE;
    kvt::OnUiVoid([&] {
        auto* grid = new QGridLayout(GetWidget());
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
    });
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd))
        pFrame->PlaceClientWindow(this);
    return TRUE;
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext)
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass || GetPane(row, col))
        return FALSE;
    CObject* o = pViewClass->CreateObject();
    // An object that is no CWnd cannot be a pane and is deleted; a null object takes the same
    // path, where the delete does nothing.
    auto* pWnd = dynamic_cast<CWnd*>(o);
    if (!pWnd) {
        delete o;
        return FALSE;
    }
    RECT r{0, 0, sizeInit.cx, sizeInit.cy};
    // A failed window deletes itself when its class does so.
    if (!pWnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, r, this, IdFromRowCol(row, col), pContext))
        return FALSE;
    return SetPane(row, col, pWnd);
}

BOOL CSplitterWnd::SetPane(int row, int col, CWnd* pWnd)
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pWnd || !pWnd->GetWidget())
        return FALSE;
    // Cells are stored row by row: with 3 columns, row 1, column 2 is at 1 * 3 + 2 = 5.
    m_panes[(size_t)row * m_nCols + col] = pWnd->m_hWnd;
    // Adding the widget to the layout also makes it a child of the splitter's widget.
    kvt::OnUiVoid([&] {
        if (auto* grid = qobject_cast<QGridLayout*>(GetWidget()->layout()))
            grid->addWidget(pWnd->GetWidget(), row, col);
    });
    RecalcLayout();
    return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return nullptr;
    return FromHandle(m_panes[(size_t)row * m_nCols + col]);
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    if (row < 0 || row >= m_nRows)
        return;
    m_rowIdeal[row] = cyIdeal;
    m_rowMin[row] = cyMin;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    if (col < 0 || col >= m_nCols)
        return;
    m_colIdeal[col] = cxIdeal;
    m_colMin[col] = cxMin;
}

// Answers the stored ideal size until the row or column has a pane, then the real size of the
// first one found: a row with ideal 100 whose pane is 80 high gives 80. An index outside the grid
// gives 0 for both values.
void CSplitterWnd::GetLineInfo(bool bRow, int n, int& cur, int& min) const
{
    cur = min = 0;
    if (n < 0 || n >= (bRow ? m_nRows : m_nCols))
        return;
    min = bRow ? m_rowMin[n] : m_colMin[n];
    cur = bRow ? m_rowIdeal[n] : m_colIdeal[n];
    // The current size is the first pane's of the row or column.
    for (int k = 0; k < (bRow ? m_nCols : m_nRows); ++k)
        if (CWnd* p = bRow ? GetPane(n, k) : GetPane(k, n)) {
            RECT r;
            p->GetClientRect(&r);
            // A client rectangle starts at 0,0, so its bottom and right are the height and width.
            cur = bRow ? r.bottom : r.right;
            break;
        }
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    GetLineInfo(true, row, cyCur, cyMin);
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    GetLineInfo(false, col, cxCur, cxMin);
}

// Gives each row and column but the last the larger of its ideal and minimum size; the last alone
// stretches and is held only to its minimum. With column ideals 200 and 300 and minimums of 50, a
// splitter 900 wide shows 200 and 700: the last ideal is not used here.
void CSplitterWnd::RecalcLayout()
{
    kvt::OnUiVoid([&] {
        QWidget* w = GetWidget();
        auto* grid = w ? qobject_cast<QGridLayout*>(w->layout()) : nullptr;
        if (!grid)
            return;
        for (int r = 0; r < m_nRows; ++r) {
            const bool last = r == m_nRows - 1;
            grid->setRowStretch(r, last ? 1 : 0);
            grid->setRowMinimumHeight(r, last ? m_rowMin[r] : std::max(m_rowIdeal[r], m_rowMin[r]));
            // The row's minimum height alone would let a pane with a larger size hint push the row
            // taller, so the widgets are fixed to the size too.
            for (int c = 0; c < m_nCols; ++c)
                if (CWnd* p = GetPane(r, c); p && p->GetWidget() && !last)
                    p->GetWidget()->setFixedHeight(std::max(m_rowIdeal[r], m_rowMin[r]));
        }
        for (int c = 0; c < m_nCols; ++c) {
            const bool last = c == m_nCols - 1;
            grid->setColumnStretch(c, last ? 1 : 0);
            grid->setColumnMinimumWidth(c, last ? m_colMin[c] : std::max(m_colIdeal[c], m_colMin[c]));
            for (int r = 0; r < m_nRows; ++r)
                if (CWnd* p = GetPane(r, c); p && p->GetWidget() && !last)
                    p->GetWidget()->setFixedWidth(std::max(m_colIdeal[c], m_colMin[c]));
        }
    });
}

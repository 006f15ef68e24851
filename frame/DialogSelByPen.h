// CDialogSelByPen: the pens the drawing's shapes use, one row each in
// numeric order with a cell of the pen's colour (the default pen's row says
// so); OK or a double click chooses the pen whose unlocked shapes the caller
// then selects.
#pragma once

#include <vector>

#include "DialogEx.h"

class CBaseDoc;
class CBaseShape;
class CBaseView;
class CListCtrl;

#define IDD_DLG_SEL_BY_PEN 320
#define IDC_LIST_SEL_PENS 1029

class CDialogSelByPen : public CDialogEx {
    DECLARE_DYNAMIC(CDialogSelByPen)
public:
    CDialogSelByPen();

    // The pen new shapes take.
    static constexpr int kDefaultPen = 0;
    // The distinct pens of the shapes, in numeric order.
    static std::vector<int> PensInUse(const std::vector<CBaseShape*>& shapes);

    CBaseDoc* m_pDoc = nullptr;    // not owned
    CBaseView* m_pView = nullptr;  // not owned
    std::vector<int> m_vecPens;    // the listed pens, row by row
    int m_nPen = -1;               // the chosen pen, -1 until chosen

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    // The pen of a row's first column (its leading number), -1 for none.
    int RowPen(int nRow) const;
    CListCtrl* m_pList = nullptr;
};

// CDlgRegisterCFG: binds network marking cards to this host. One table shows
// every card the search finds with its bind state and a bind or unbind link
// (a double click on its address changes the address); the other the saved
// bound cards with a delete link. The search for new cards runs while the
// dialog is open.
#pragma once

#include <vector>

#include "DialogEx.h"
#include "IPandHost.h"

class QTableWidget;

#define IDD_DLG_REGISTERCFG 587
#define IDC_REGISTERCFG_ALLDEVS 2105
#define IDC_REGISTERCFG_FOUND 2104
#define IDC_REGISTERCFG_RECORD 2106
#define IDC_REGISTERCFG_BOUND 2031
#define ID_TIMER_UDPLIST 105

class CDlgRegisterCFG : public CDialogEx {
    DECLARE_DYNAMIC(CDlgRegisterCFG)
public:
    CDlgRegisterCFG();
    BOOL OnInitDialog() override;

    // Redraws the found cards when their count or a bind state changed.
    void RefreshFound();
    void FillBound();
    // Link clicks (found table column 5, bound table column 4) and the
    // double click on a found card's address (column 2).
    void OnFoundClick(int row, int col);
    void OnBoundClick(int row, int col);
    void OnFoundDblClick(int row, int col);
    QTableWidget* FoundTable() const { return m_pFound; }
    QTableWidget* BoundTable() const { return m_pBound; }

protected:
    void OnTimer(UINT_PTR nIDEvent);
    void OnOK() override;
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()

private:
    void BuildTables();
    void End(int result);

    QTableWidget* m_pFound = nullptr;
    QTableWidget* m_pBound = nullptr;
    std::vector<tagIPandHost> m_vecBound;
    int m_nShownRows = 0;
    std::vector<int> m_vecShownStates;  // the bind states shown, one per row
};

// CDlgMoveMark: the open drawings marked one after another on the current
// card with a move of an extension axis between them, so that each lands on
// its own part or place. It asks which drawings take part (all at first, in
// tab order), the axis (0 or 1), the distance of each move and its direction,
// and whether the axis goes back to where it started when all are marked.
#pragma once

#include <vector>

#include "ComboBox.h"
#include "MarkSequenceDlg.h"

class CDlgMoveMark : public CMarkSequenceDlg {
public:
    enum { IDD = 8103 };
    static constexpr double kMaxMove = 10000.0;  // mm per move

    explicit CDlgMoveMark(CWnd* pParent = nullptr);
    ~CDlgMoveMark() override;

    // The drawings listed (paths, in marking order) and whether each takes part.
    struct tagDocRow {
        CString strPath;
        CString strTitle;
        bool bUse = true;
        bool bMarked = false;
    };
    const std::vector<tagDocRow>& GetRows() const { return m_vecRows; }
    // The settings as the fields hold them: false (and told) when one is out of range.
    bool ReadSettings();
    int m_nAxis = 0;
    double m_dMove = 10.0;
    int m_bReverse = 0;
    int m_bReturn = 1;

    // The Mark button; false when nothing could start.
    bool StartMarking();
    void StopMarking() override;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR nIDEvent);
    void OnListClicked();
    void OnMarkClicked() { StartMarking(); }
    void OnStopClicked() { StopMarking(); }
    DECLARE_MESSAGE_MAP()

private:
    void Refresh() override;

    std::vector<tagDocRow> m_vecRows;
    CComboBox m_comboAxis;
};

// The pen-list dialog of the mark-operation pane: the pens of the current
// pen list with their enable state and marking values.
#pragma once

#include <vector>

#include "Dialog.h"
#include "PenPar.h"

class CDlgMarkMgr : public CDialog {
    DECLARE_DYNAMIC(CDlgMarkMgr)
public:
    CDlgMarkMgr();
    BOOL Create(UINT nIDTemplate = 136, CWnd* pParentWnd = nullptr) override;

    void SetUseDefaultParam(int use);
    // Shows pen's row again from the pen list and selects it.
    void UpdatePenListState(int pen);
    // The pen list to show (not owned; the caller keeps it alive).
    void UpdateList(std::vector<tagPenPar>* pens);
    // Selects pen's row.
    void UpdateContent(int pen);
    int GetCurPen() const { return m_nCurPen; }
    // The row text of a pen.
    static CString PenText(int pen, const tagPenPar& par);

    int m_bUseDefaultParam = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnDefaultClicked();
    void OnPenSelected();
    // The list takes the height the pane gives; the check box stays below it.
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void FillList();

    std::vector<tagPenPar>* m_pPens = nullptr;
    int m_nCurPen = -1;
};

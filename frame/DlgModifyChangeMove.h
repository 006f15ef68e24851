// CDlgModifyChangeMove: the transform pane's Move page: a reference point of
// the selection to a typed position, or the selection by a typed distance.
#pragma once

#include "DlgModifyChangePage.h"

#define IDD_MODIFYCHANGE_MOVE 245

class CDlgModifyChangeMove : public CDlgModifyChangePage {
    DECLARE_DYNAMIC(CDlgModifyChangeMove)
public:
    CDlgModifyChangeMove();
    void OnRelative();

protected:
    void Transform(bool bCopy) override;
    std::vector<int> ExtraInputs() const override { return {IDC_CHK_RELATIVE}; }
    void ShowRefPoint(int k) override;

    DECLARE_MESSAGE_MAP()
};

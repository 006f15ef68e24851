// CDlgModifyChangeRotate: the transform pane's Rotate page: the selection
// turned by a typed angle about a typed centre, absolute or relative to the
// selection's centre.
#pragma once

#include "DlgModifyChangePage.h"

#define IDD_MODIFYCHANGE_ROTATE 257

class CDlgModifyChangeRotate : public CDlgModifyChangePage {
    DECLARE_DYNAMIC(CDlgModifyChangeRotate)
public:
    CDlgModifyChangeRotate();
    void OnRelative();

    // The largest centre coordinate accepted.
    static constexpr float kMaxCentre = 29999.99f;

protected:
    void Transform(bool bCopy) override;
    std::vector<int> ExtraInputs() const override { return {IDC_CHK_RELATIVE, IDC_EDIT_ANGLE}; }
    void ShowRefPoint(int k) override;

    DECLARE_MESSAGE_MAP()
};

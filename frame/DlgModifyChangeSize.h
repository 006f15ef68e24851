// CDlgModifyChangeSize: the transform pane's Size page: the selection
// resized to a typed width and height about a reference point, the two kept
// in proportion while the lock is on.
#pragma once

#include "DlgModifyChangePage.h"

#define IDD_MODIFYCHANGE_SIZE 248

class CDlgModifyChangeSize : public CDlgModifyChangePage {
    DECLARE_DYNAMIC(CDlgModifyChangeSize)
public:
    CDlgModifyChangeSize();
    void RefreshFromSelection() override;
    void OnLock();
    bool IsLocked() const { return m_bLock != 0; }

protected:
    BOOL OnInitDialog() override;
    void Transform(bool bCopy) override;
    std::vector<int> ExtraInputs() const override { return {IDC_BTN_LOCK}; }
    void OnWidthChanged();
    void OnHeightChanged();
    // Writes the other side in proportion (bFromWidth: the width changed).
    void KeepProportion(bool bFromWidth);

    int m_bLock = 1;
    // Set while the page writes the other side itself, so that its own
    // write does not echo back.
    bool m_bEchoing = false;

    DECLARE_MESSAGE_MAP()
};

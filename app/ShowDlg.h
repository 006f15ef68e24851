// CShowDlg: the file-loading notice (dialog 576) shown during long imports.
// Made modeless it deletes itself when its window is destroyed.
#pragma once

#include "DialogEx.h"

#define IDD_DLG_SHOW 576
#define IDC_STATIC_SHOWTEXT 0xFFFF

class CShowDlg : public CDialogEx {
public:
    CShowDlg();
    BOOL OnInitDialog() override;
    void OnCancel() override;

    bool m_bModeless = false;

protected:
    void PostNcDestroy() override;
};

// CInputStrDlg: one line of text (a card's alias or MAC address), preset by
// the caller and read back after OK.
#pragma once

#include "DialogEx.h"

#define IDD_DLG_INPUTSTR 681
#define IDC_EDIT_INPUTSTR 2025

class CInputStrDlg : public CDialogEx {
public:
    CInputStrDlg();
    BOOL OnInitDialog() override;

    CString m_strText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

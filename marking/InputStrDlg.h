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
    // The title: a key of the language table, or plain text ("MAC").
    CString m_strTitleKey = L"IDC_STATIC_TIP_KEY";

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

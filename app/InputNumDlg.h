// CInputNumDlg: the number pad (dialog 542): a prompt and one number that
// must lie in [minimum, maximum].
#pragma once

#include "DialogEx.h"

#define IDD_DLG_INPUTNUM 542
#define IDC_EDIT_NUM 2015
#define IDC_STATIC_PROMPT 2016

class CInputNumDlg : public CDialogEx {
public:
    CInputNumDlg(double dMin, double dMax);
    BOOL OnInitDialog() override;

    CString m_strPrompt;
    double m_dInitValue;
    double m_dValue;
    double m_dMax;
    double m_dMin;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

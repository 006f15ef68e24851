/*
 * Shows a prompt and a starting number, and takes back a value checked against the range. Set
 * m_strPrompt and m_dInitValue before opening it.
 */
#include "InputNumDlg.h"

CInputNumDlg::CInputNumDlg(double dMin, double dMax)
    : CDialogEx(IDD_DLG_INPUTNUM), m_dInitValue(dMin), m_dValue(dMin), m_dMax(dMax), m_dMin(dMin)
{
}

BOOL CInputNumDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetDlgItemText(IDC_STATIC_PROMPT, m_strPrompt);
    CString init;
    init.Format(L"%0.3lf", m_dInitValue);
    SetDlgItemText(IDC_EDIT_NUM, init);
    return TRUE;
}

void CInputNumDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_NUM, m_dValue);
    // Must follow DDX_Text, as it checks the value just read.
    DDV_MinMaxDouble(pDX, m_dValue, m_dMin, m_dMax);
}

// CKeyInputMark: the text an operator types just before a mark, with its
// optional checks (exact length; for numbers a lower and an upper bound).
// It places itself over the lower part of the main window.
#pragma once

#include "Dialog.h"

#define IDD_DLG_KEYINPUT 554
#define IDC_EDIT_KEYINPUT 2025

class CKeyInputMark : public CDialog {
public:
    explicit CKeyInputMark(CWnd* pParent = nullptr);

    CString GetInputText() const { return m_strInput; }
    // The language key of the message that refuses text, empty when it
    // passes the checks; bSelect: the edit's text is selected for retyping.
    CString CheckInput(const CString& text, bool& bSelect) const;

    CString m_strTitle;  // the document's title
    int m_bExactLen = 0;
    int m_nExactLen = 10;
    int m_bMin = 0;
    unsigned long long m_ullMin = 0;
    int m_bMax = 0;
    unsigned long long m_ullMax = 0;
    int m_nStored = 0;  // kept for the asker
    CString m_strStored;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CString m_strInput;
};

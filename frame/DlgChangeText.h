// CDlgChangeText: every text of the drawing that shows one text is made to
// show another (both must be given; the document does the change).
#pragma once

#include "DialogEx.h"

class CBaseDoc;
class CBaseView;

#define IDD_DLG_CHANGETEXT 333
#define IDC_EDIT_OLD_TEXT 1048
#define IDC_EDIT_NEW_TEXT 1259
#define IDC_STATIC_OLD_TEXT 1306
#define IDC_STATIC_NEW_TEXT 1307

class CDlgChangeText : public CDialogEx {
    DECLARE_DYNAMIC(CDlgChangeText)
public:
    CDlgChangeText();

    CString m_strOldText;
    CString m_strNewText;
    CBaseDoc* m_pDoc = nullptr;    // not owned
    CBaseView* m_pView = nullptr;  // not owned

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};

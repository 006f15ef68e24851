// CDlgObjList_ModifyCaption: the name of a shape (its caption), edited.
#pragma once

#include "DialogEx.h"

#define IDD_DLG_MODIFY_CAPTION 555
#define IDC_EDIT_CAPTION 2025

class CDlgObjList_ModifyCaption : public CDialogEx {
    DECLARE_DYNAMIC(CDlgObjList_ModifyCaption)
public:
    CDlgObjList_ModifyCaption();
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_strCaption;  // set by the caller before, read after
};

// CDlgNewImg: asks for a new entry's name and has the view write the
// selection into the open library under it.
#pragma once

#include "Dialog.h"

class COrvCADDoc;
class COrvCADView;

class CDlgNewImg : public CDialog {
    DECLARE_DYNAMIC(CDlgNewImg)
public:
    explicit CDlgNewImg(CWnd* pParent = nullptr);

    COrvCADView* m_pView = nullptr;  // not owned
    COrvCADDoc* m_pDoc = nullptr;    // not owned
    CString m_strLibName;
    CString m_strProgramFolder;
    CString m_strImgName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};

// CDlgNewImgLib: asks for a new image library's name and makes its folder.
#pragma once

#include "Dialog.h"

class CDlgNewImgLib : public CDialog {
    DECLARE_DYNAMIC(CDlgNewImgLib)
public:
    explicit CDlgNewImgLib(CWnd* pParent = nullptr);

    CString m_strLibName;
    CString m_strProgramFolder;  // the folder "ImgLib" lies in
    int m_nCreated = 0;          // 1 once the folder was made

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};

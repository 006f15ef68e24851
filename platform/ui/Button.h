// CButton: push button, check box or radio button.
#pragma once

#include "Wnd.h"

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    int GetCheck() const;
    void SetCheck(int nCheck);
    // Clicks it as the user would: the parent gets BN_CLICKED.
    void Click();
};

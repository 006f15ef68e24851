// CAboutDlg: the driver utility's About box.
#pragma once

#include "DialogEx.h"

class CAboutDlg : public CDialogEx {
public:
    CAboutDlg();
    BOOL OnInitDialog() override;
};

// The dialog that carries the vertical drawing-tool toolbar inside the
// drawing-tool pane; its buttons are the main frame's tool commands.
#pragma once

#include "DialogEx.h"
#include "MyMFCToolBar.h"

class CDlgToolBar : public CDialogEx {
    DECLARE_DYNAMIC(CDlgToolBar)
public:
    CDlgToolBar();
    BOOL OnInitDialog() override;

    CMyMFCToolBar m_wndToolBar;
};

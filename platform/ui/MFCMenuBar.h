// CMFCMenuBar: the frame's menu bar as a pane; it shows the frame's menu
// (CFrameWnd::SetMenu, or the menu resource the frame was loaded with).
#pragma once

#include "BasePane.h"

class CMFCMenuBar : public CBasePane {
    DECLARE_DYNAMIC(CMFCMenuBar)
public:
    ~CMFCMenuBar() override;
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = 0xE81A);
};

// CDlgAlignEditPoint: asks to which side the selected nodes are aligned
// (one radio button per side, then OK) and whether their control points go
// with them.
#pragma once

#include "Dialog.h"

#define IDD_DLG_ALIGN_EDITPOINT 290
#define IDC_RADIO_EDIT_POINT_TOP 1253
#define IDC_RADIO_EDIT_POINT_LEFT 1254
#define IDC_RADIO_EDIT_POINT_BOTTOM 1255
#define IDC_RADIO_EDIT_POINT_RIGHT 1256
#define IDC_CHECK_ALIGN_CONTROL 1093

class CDlgAlignEditPoint : public CDialog {
public:
    explicit CDlgAlignEditPoint(CWnd* pParent = nullptr);
    // 0 left, 1 right, 2 top, 3 bottom; the caller's preset (12: no side)
    // stays when OK comes with no side chosen.
    int m_nSide = 12;
    // The control points are aligned too (the box is ticked at start).
    bool m_bAlignControl = true;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

// CDlgAlignEditPoint: asks to which side the selected nodes are aligned
// (each side is a button that ends the dialog) and whether their control
// points go with them.
#pragma once

#include "Dialog.h"

#define IDD_DLG_ALIGN_EDITPOINT 290

class CDlgAlignEditPoint : public CDialog {
public:
    explicit CDlgAlignEditPoint(CWnd* pParent = nullptr);
    // 0 left, 1 right, 2 top, 3 bottom; -1 when cancelled.
    int m_nSide = -1;
    // The control points are aligned too (the box is ticked at start).
    bool m_bAlignControl = true;

protected:
    BOOL OnInitDialog() override;
    void OnLeft() { Choose(0); }
    void OnRight() { Choose(1); }
    void OnTop() { Choose(2); }
    void OnBottom() { Choose(3); }
    DECLARE_MESSAGE_MAP()

private:
    void Choose(int side);
};

// The drawing-tool pane: the vertical tool bar of the drawing commands, kept
// 34 pixels wide.
#pragma once

#include "DialogPane.h"

class CObjToolBar : public CDialogPane {
    DECLARE_DYNAMIC(CObjToolBar)
public:
    static constexpr int kWidth = 34;

    CObjToolBar();
    void AdjustLayout() override;
    BOOL CanFloat() const override { return TRUE; }

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);

    DECLARE_MESSAGE_MAP()
};

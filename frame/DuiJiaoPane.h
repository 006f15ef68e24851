// The focusing pane: hosts the focusing dialog of the range finder.
#pragma once

#include "DialogPane.h"

class CDuiJiaoPane : public CDialogPane {
    DECLARE_DYNAMIC(CDuiJiaoPane)
public:
    CDuiJiaoPane();
    void AdjustLayout() override;
    BOOL CanFloat() const override;
};

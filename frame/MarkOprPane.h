// The mark-operation pane: hosts the pen list of the marking dialogs.
#pragma once

#include "DialogPane.h"

class CMarkOprPane : public CDialogPane {
    DECLARE_DYNAMIC(CMarkOprPane)
public:
    CMarkOprPane();
    void AdjustLayout() override;
    BOOL CanFloat() const override;
};

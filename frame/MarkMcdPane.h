// The multi-card pane: hosts the multi-card marking dialog.
#pragma once

#include "DialogPane.h"

class CMarkMcdPane : public CDialogPane {
    DECLARE_DYNAMIC(CMarkMcdPane)
public:
    CMarkMcdPane();
    void AdjustLayout() override;
    BOOL CanFloat() const override;
};

// The offset pane: hosts the path-offset dialog; it never floats.
#pragma once

#include "DialogPane.h"

class COffsetPane : public CDialogPane {
    DECLARE_DYNAMIC(COffsetPane)
public:
    COffsetPane();
    void AdjustLayout() override;
    BOOL CanFloat() const override;
};

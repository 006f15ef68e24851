// The object-property pane: hosts the property dialog of the current shape.
#pragma once

#include "DialogPane.h"

class CObjPropPane : public CDialogPane {
    DECLARE_DYNAMIC(CObjPropPane)
public:
    CObjPropPane();
    void AdjustLayout() override;
    BOOL CanFloat() const override;
};

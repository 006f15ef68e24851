// The object-property pane: hosts the property dialog of the current shape.
#pragma once

#include "DialogPane.h"

class QScrollArea;

class CObjPropPane : public CDialogPane {
    DECLARE_DYNAMIC(CObjPropPane)
public:
    CObjPropPane();
    void AdjustLayout() override;
    BOOL CanFloat() const override;

protected:
    bool CreateDialogWindow() override;

private:
    // Holds the dialog; owned by the pane's widget.
    QScrollArea* m_pScroll = nullptr;
};

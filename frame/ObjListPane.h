// The object-list pane: hosts the object list, laid out from its first WM_SIZE.
#pragma once

#include "DialogPane.h"

class CDlgObjList;

class CObjListPane : public CDialogPane {
    DECLARE_DYNAMIC(CObjListPane)
public:
    CObjListPane();
    void AdjustLayout() override;
    BOOL CanFloat() const override;
    // The hosted list (null before the pane's window exists).
    CDlgObjList* GetObjList() const;
};

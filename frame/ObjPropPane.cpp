#include "ObjPropPane.h"

#include "FrameCalls.h"
#include "FrameIds.h"

IMPLEMENT_DYNAMIC(CObjPropPane, CDialogPane)

CObjPropPane::CObjPropPane() : CDialogPane(std::unique_ptr<CDialog>(NewDlgObjProp()), IDD_DLG_OBJPROP, true) {}

void CObjPropPane::AdjustLayout()
{
    LayoutGrown();
}

BOOL CObjPropPane::CanFloat() const
{
    return IsLayoutLocked() ? FALSE : TRUE;
}

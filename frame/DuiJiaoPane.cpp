#include "DuiJiaoPane.h"

#include "FrameCalls.h"
#include "FrameIds.h"

IMPLEMENT_DYNAMIC(CDuiJiaoPane, CDialogPane)

CDuiJiaoPane::CDuiJiaoPane() : CDialogPane(nullptr, IDD_DLG_DJ, true) {}

void CDuiJiaoPane::AdjustLayout()
{
    LayoutGrown();
}

BOOL CDuiJiaoPane::CanFloat() const
{
    return IsLayoutLocked() ? FALSE : TRUE;
}

/*
 * A dialog pane around CDlgDJ that can float only while the layout is not locked.
 */
#include "DuiJiaoPane.h"

#include "DlgDJ.h"
#include "FrameCalls.h"

IMPLEMENT_DYNAMIC(CDuiJiaoPane, CDialogPane)

CDuiJiaoPane::CDuiJiaoPane() : CDialogPane(std::make_unique<CDlgDJ>(), IDD_DLG_DJ, true) {}

void CDuiJiaoPane::AdjustLayout()
{
    LayoutGrown();
}

BOOL CDuiJiaoPane::CanFloat() const
{
    return IsLayoutLocked() ? FALSE : TRUE;
}

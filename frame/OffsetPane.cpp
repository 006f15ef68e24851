#include "OffsetPane.h"

#include "FrameCalls.h"
#include "FrameIds.h"

IMPLEMENT_DYNAMIC(COffsetPane, CDialogPane)

COffsetPane::COffsetPane() : CDialogPane(nullptr, IDD_DLG_OFFSET, true) {}

void COffsetPane::AdjustLayout()
{
    LayoutGrown();
}

BOOL COffsetPane::CanFloat() const
{
    return FALSE;
}

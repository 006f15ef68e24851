/*
 * Wraps a CDialogOffset in a pane laid out by LayoutGrown; floating is refused whatever the layout
 * lock says.
 */
#include "OffsetPane.h"

#include "DialogOffset.h"
#include "FrameCalls.h"
#include "FrameIds.h"

IMPLEMENT_DYNAMIC(COffsetPane, CDialogPane)

COffsetPane::COffsetPane() : CDialogPane(std::make_unique<CDialogOffset>(), IDD_DLG_OFFSET, true) {}

void COffsetPane::AdjustLayout()
{
    LayoutGrown();
}

BOOL COffsetPane::CanFloat() const
{
    return FALSE;
}

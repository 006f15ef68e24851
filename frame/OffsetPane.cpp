#include "OffsetPane.h"

#include "FrameCalls.h"
#include "FrameIds.h"

IMPLEMENT_DYNAMIC(COffsetPane, CDialogPane)

COffsetPane::COffsetPane()
    : CDialogPane(std::unique_ptr<CDialog>(IsLinked(&NewDialogOffset) ? NewDialogOffset() : nullptr), IDD_DLG_OFFSET,
                  true)
{
}

void COffsetPane::AdjustLayout()
{
    LayoutGrown();
}

BOOL COffsetPane::CanFloat() const
{
    return FALSE;
}

/*
 * Wraps a CDlgMarkMcd in a pane laid out by LayoutOverClient, which may float even while the
 * layout is locked.
 */
#include "MarkMcdPane.h"

#include "DlgMarkMcd.h"
#include "FrameIds.h"

IMPLEMENT_DYNAMIC(CMarkMcdPane, CDialogPane)

CMarkMcdPane::CMarkMcdPane() : CDialogPane(std::make_unique<CDlgMarkMcd>(), IDD_DLG_MARKMCD, true) {}

void CMarkMcdPane::AdjustLayout()
{
    LayoutOverClient();
}

BOOL CMarkMcdPane::CanFloat() const
{
    return TRUE;
}

/*
 * Wraps a CDlgMarkMgr in a pane laid out by LayoutOverClient, which may float only while the
 * layout is unlocked.
 */
#include "MarkOprPane.h"

#include "DlgMarkMgr.h"
#include "FrameIds.h"

IMPLEMENT_DYNAMIC(CMarkOprPane, CDialogPane)

CMarkOprPane::CMarkOprPane() : CDialogPane(std::make_unique<CDlgMarkMgr>(), IDD_DLG_MARKMGR, true) {}

void CMarkOprPane::AdjustLayout()
{
    LayoutOverClient();
}

BOOL CMarkOprPane::CanFloat() const
{
    return IsLayoutLocked() ? FALSE : TRUE;
}

// Special > serial number +1, -1, reset and the database-text reset, on the
// variable texts of the active drawing.
#include "CommandIds.h"
#include "MainFrame.h"
#include "OrvCADDoc.h"

void CMainFrame::OnSerialStep(UINT nID)
{
    if (auto* d = dynamic_cast<COrvCADDoc*>(GetActiveDoc()))
        d->StepSerialNumbers(int(nID - ID_SERIAL_NEXT));  // 0 next, 1 previous, 2 reset
}

void CMainFrame::OnSqlTextReset()
{
    if (auto* d = dynamic_cast<COrvCADDoc*>(GetActiveDoc()))
        d->ResetSqlTexts();
}

void CMainFrame::OnUpdateSerialStep(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsHaveUserPower(3) && dynamic_cast<COrvCADDoc*>(GetActiveDoc()) != nullptr);
}

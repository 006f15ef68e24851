// Special > serial number +1, -1, reset and the database-text reset, on the
// variable texts of the active drawing; the property pane shows the new values.
#include "CommandIds.h"
#include "FrameCalls.h"
#include "MainFrame.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"

namespace {

// The view's repeat code for the command.
void NoteRepeat(CMainFrame* frame, int code)
{
    if (auto* view = dynamic_cast<COrvCADView*>(frame->GetActiveView()))
        view->m_nLastCmdKind = code;
}

}  // namespace

void CMainFrame::OnSerialStep(UINT nID)
{
    auto* d = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    if (!d)
        return;
    NoteRepeat(this, 47 + int(nID - ID_SERIAL_NEXT));
    d->StepSerialNumbers(int(nID - ID_SERIAL_NEXT));  // 0 next, 1 previous, 2 reset
    ObjPropRefresh(m_paneObjProp.GetDialog(), d);
}

void CMainFrame::OnSqlTextReset()
{
    auto* d = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    if (!d)
        return;
    NoteRepeat(this, 51);
    d->ResetSqlTexts();
    ObjPropRefresh(m_paneObjProp.GetDialog(), d);
}

void CMainFrame::OnUpdateSerialStep(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsHaveUserPower(3) && dynamic_cast<COrvCADDoc*>(GetActiveDoc()) != nullptr);
}

// View > G-code: the active drawing as G-code (HPGL while Ctrl is held)
// shown in the viewer.
#include "DlgEditGCode.h"
#include "KeyState.h"
#include "MainFrame.h"
#include "OrvCADDoc.h"
#include "VectorPreview.h"

void CMainFrame::OnGenerateGCode()
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    if (!doc)
        return;
    CDlgEditGCode dlg;
    dlg.m_bHpgl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // Written afresh in the user's own runtime folder; when that fails the
    // user has been told and no older file is shown.
    dlg.m_strPath = WriteVectorPreview(*doc, dlg.m_bHpgl);
    if (dlg.m_strPath.IsEmpty())
        return;
    dlg.DoModal();
}

void CMainFrame::OnUpdateGenerateGCode(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsHaveUserPower(3) && dynamic_cast<COrvCADDoc*>(GetActiveDoc()) != nullptr);
}

// The frame's operations that the marking libraries call: ordered shape
// lists, document states, the object list's sync, the marking dialog's
// count field, the auto red light, the SPI mode of the current card and the
// extension axes' settings.
#include <cwchar>

#include "AppMessages.h"
#include "BaseDoc.h"
#include "BurnwellIds.h"
#include "DlgMarkMcd.h"
#include "DlgObjList.h"
#include "IniFile.h"
#include "Kernel.h"
#include "Lang.h"
#include "MainFrame.h"
#include "MarkMgr.h"
#include "MsgBox.h"
#include "ParSave.h"
#include "ShapeOrder.h"
#include "UiThread.h"

int CMainFrame::GetOrderedShapeList(int nDocID, std::vector<tagDevDocs>* pOut, bool bSelOnly)
{
    if (GetValidShapeList(nDocID, pOut, bSelOnly, true) == 0)
        return 0;
    for (tagDevDocs& dev : *pOut)
        for (tagDocShape& doc : dev.vecDocShapes)
            PutInMarkOrder(doc);
    return int(pOut->size());
}

bool CMainFrame::HasMultiDocDevice(std::vector<tagDevDocs> list)
{
    for (const tagDevDocs& dev : list)
        if (dev.vecDocShapes.size() > 1)
            return true;
    return false;
}

void CMainFrame::SetDocsState(int nValue, BOOL bActiveOnly)
{
    if (bActiveOnly) {
        if (auto* doc = dynamic_cast<CBaseDoc*>(GetActiveDoc()))
            doc->m_nDocState = nValue;
        return;
    }
    for (CDocument* d : GetAllDocs())
        if (auto* doc = dynamic_cast<CBaseDoc*>(d))
            doc->m_nDocState = nValue;
}

void CMainFrame::SyncObjectList(LPARAM lParam)
{
    if (CDlgObjList* list = m_paneObjList.GetObjList(); list && list->m_hWnd)
        list->SendMessage(WM_OBJLIST_SYNC, 0, lParam);
}

int CMainFrame::GetMarkMcdEditValue()
{
    CDlgMarkMcd* dlg = GetMarkMcdDlg();
    if (!dlg || !dlg->m_hWnd)
        return 0;
    CString text;
    dlg->GetDlgItemText(IDC_MCD_COUNT, text);
    return int(std::wcstol(text.Left(80).GetString(), nullptr, 10));
}

void CMainFrame::StopAutoRedLight()
{
    CDlgMarkMcd* dlg = GetMarkMcdDlg();
    if (!dlg || !dlg->m_nAutoRedLightRunning)
        return;
    dlg->EndAutoRedLightThread();
    // Bounded: the auto red light ends at its next tick.
    if (HANDLE h = dlg->m_hAutoRedLightThread)
        kvt::WaitWhilePumping([h] { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }, 2000);
}

void CMainFrame::SetDocDeviceSPIMode(int nMode)
{
    if (!GetActiveDoc()) {
        MessageBox(CLang::Instance()->GetString(L"IDS_SPI_NO_DOC_DEVICE"), nullptr, MB_OK);
        return;
    }
    if (m_pMarkMgr)
        m_pMarkMgr->SetSPIMode(GetCurDevID(), nMode);
}

void CMainFrame::SaveExtAxisParam(const tagZdcPar* pPar)
{
    // The caller saves the file.
    CIniFile* ini = GetIniZdcParPtr();
    if (!pPar || !ini)
        return;
    for (unsigned axis = 0; axis < 2; ++axis)
        SaveAxisPar(*ini, pPar->strName, axis, pPar->axis[axis]);
}

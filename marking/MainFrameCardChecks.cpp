// The card checks that the special marks run first, and the steps every
// special mark shares around its dialog.
#include "BaseDoc.h"
#include "BaseView.h"
#include "CardCheckRules.h"
#include "CmdUI.h"
#include "DlgMarkMcd.h"
#include "Kernel.h"
#include "Lang.h"
#include "Logger.h"
#include "MainFrame.h"
#include "MarkCommandRules.h"
#include "MarkMgr.h"
#include "MsgBox.h"

namespace {

CString SpecialMarkText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

}  // namespace

// True means the mark may go on, which includes an unknown card and a model without a work mode. A
// stand-alone card passes when the user agrees to the switch and the card then really reports
// itself online.
bool CMainFrame::CheckDeviceOnline(const CString& id)
{
    CMarkAdaptor* ad = m_pMarkMgr ? m_pMarkMgr->GetAdaptorById(id) : nullptr;
    tagDevPar dev;
    if (!ad || !ad->GetDevPar(dev))
        return true;
    if (!CardModelHasWorkMode(dev.nModel))
        return true;
    CMarkCard* card = ad->GetCard();
    if (!card)
        return false;
    if (!card->IsStandAlone())
        return true;
    if (AfxMessageBox(SpecialMarkText(L"IDC_MSG_SWITCH_ONLINE"), MB_YESNO) != IDYES)
        return false;
    card->SwitchOnline();
    Sleep(100);
    // The mode is read again after a short wait, since SwitchOnline's own outcome is not looked at
    // here.
    if (card->IsStandAlone()) {
        CLogger::Instance()->Log(3, L"card %s stays in stand-alone mode", id.GetString());
        AfxMessageBox(SpecialMarkText(L"IDC_SWITCH_MODE_FAIL"), MB_OK);
        return false;
    }
    return true;
}

// A card whose parameters can't be had counts as not needing an update, so it doesn't block the
// mark.
bool CMainFrame::NeedFirmwareUpdate(const CString& id)
{
    CMarkAdaptor* ad = m_pMarkMgr ? m_pMarkMgr->GetAdaptorById(id) : nullptr;
    tagDevPar dev;
    if (!ad || !ad->GetDevPar(dev))
        return false;
    return CardFirmwareTooOld(dev.nModel, dev.wFirmware);
}

bool CMainFrame::PassSpecialCardChecks(bool bFirmwareGate)
{
    if (!CheckDeviceOnline(GetCurDevID()))
        return false;
    if (bFirmwareGate && NeedFirmwareUpdate(GetCurDevID())) {
        MessageBox(SpecialMarkText(L"IDS_FPGA_UPDATEFPGA"), nullptr, MB_OK);
        return false;
    }
    return true;
}

// The dialog's current count is saved before the manager's is cleared; the other way round there
// would be nothing left to save.
void CMainFrame::BeginSpecialMarkCounts()
{
    CDlgMarkMcd* mcd = GetMarkMcdDlg();
    if (mcd)
        mcd->SaveCurrentMarkCount();
    if (m_pMarkMgr)
        m_pMarkMgr->ClearMarkCount(GetCurDevID());
    if (mcd && mcd->m_bAutoRedLight)
        mcd->SetAutoRedLight(0);
}

// True says that the dialog was run, not that anything was marked. Failed checks or a missing
// document return false before counts or IO marking are touched. runDialog gets a valid document,
// but its view may be null.
bool CMainFrame::RunSpecialMarkSteps(int nCode, bool bFirmwareGate,
                                     const std::function<void(CBaseDoc*, CBaseView*)>& runDialog)
{
    if (!PassSpecialCardChecks(bFirmwareGate))
        return false;
    auto* doc = dynamic_cast<CBaseDoc*>(GetActiveDoc());
    if (!doc)
        return false;
    auto* view = dynamic_cast<CBaseView*>(GetActiveView());
    // The active view may belong to another document. Then the document's first CBaseView is
    // taken; each failed cast resets view to null, so null remains if none fits.
    if (!view || view->GetDocument() != doc) {
        view = nullptr;
        for (CView* v : doc->GetViews())
            if ((view = dynamic_cast<CBaseView*>(v)) != nullptr)
                break;
    }
    if (view)
        view->m_nLastCmdKind = nCode;
    BeginSpecialMarkCounts();
    // Input marks stay off while the dialog runs. The hold is counted, so it must be matched by
    // the release below.
    HoldIoMark();
    runDialog(doc, view);
    ReleaseIoMark();
    // Cleared again so that the special mark's count isn't carried into the next ordinary one.
    if (m_pMarkMgr)
        m_pMarkMgr->ClearMarkCount(GetCurDevID());
    return true;
}

void CMainFrame::OnUpdateSpecialMark(CCmdUI* pCmdUI)
{
    tagSpecialMarkState state;
    state.bRight = IsHaveUserPower(kSpecialMarkRight) != FALSE;
    state.bFirst64KR = m_pMarkMgr && m_pMarkMgr->IsFirstCard64K_R();
    state.bHasDoc = GetActiveDoc() != nullptr;
    pCmdUI->Enable(IsSpecialMarkEnabled(pCmdUI->m_nID, state));
}

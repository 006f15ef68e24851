// The marking menu's marks on the extension axes (rotary angle, split, text
// and ring marks, the super ruler, block and projection marks) and the
// nine-point calibration: the shared card checks and steps, then the dialog
// on the current card.
#include "BaseDoc.h"
#include "BaseView.h"
#include "CommandTable.h"
#include "DlgBlockMark.h"
#include "DlgCalLsm.h"
#include "DlgMarkMcd.h"
#include "DlgProjectMark.h"
#include "DlgRotAngleMark.h"
#include "DlgRotRingMark.h"
#include "DlgRotSplitMark.h"
#include "DlgRotTextMark.h"
#include "DlgSupRuler.h"
#include "MainFrame.h"
#include "MainFrameShared.h"
#include "MarkMgr.h"
#include "MsgBox.h"
#include "ParaMgr.h"

void CMainFrame::RunExtMark(UINT nId, CExtMarkDlg& dlg, bool bFirmwareGate)
{
    RunSpecialMarkSteps(CommandRepeatCode(nId), bFirmwareGate, [&](CBaseDoc* doc, CBaseView* view) {
        dlg.SetParam(doc, view, CParaMgr::Instance());
        dlg.SetMarkTarget(m_pMarkMgr, GetCurDevID(), doc->GetDocParam().GetPenList());
        dlg.DoModal();
    });
}

void CMainFrame::OnRotAngleMark()
{
    CDlgRotAngleMark dlg;
    if (CDocument* doc = GetActiveDoc(); doc && m_pMarkMgr)
        dlg.SetZdcParIdx(m_pMarkMgr->GetZdcParIdxByDocName(doc->GetPathName()));
    RunExtMark(ID_MARK_ROTATE, dlg);
}

void CMainFrame::OnRotTextMark()
{
    CDlgRotTextMark dlg;
    RunExtMark(ID_MARK_TEXT, dlg);
}

void CMainFrame::OnRotRingMark()
{
    CDlgRotRingMark dlg;
    RunExtMark(ID_MARK_RING, dlg);
}

void CMainFrame::OnBlockMark()
{
    CDlgBlockMark dlg;
    RunExtMark(ID_MARK_CUT, dlg);
}

void CMainFrame::OnProjectMark()
{
    CDlgProjectMark dlg;
    RunExtMark(ID_MARK_PROJECT, dlg, false);
}

void CMainFrame::OnSupRulerMark()
{
    // The ruler is drawn by its dialog: it takes the system's pens.
    RunSpecialMarkSteps(CommandRepeatCode(ID_MARK_SUPER_RULER), true, [this](CBaseDoc*, CBaseView*) {
        CDlgSupRuler dlg;
        dlg.SetParam(CParaMgr::Instance());
        dlg.SetMarkTarget(m_pMarkMgr, GetCurDevID(), {});
        dlg.DoModal();
    });
}

void CMainFrame::OnRotExtMark()
{
    auto* doc = dynamic_cast<CBaseDoc*>(GetActiveDoc());
    if (!m_pMarkMgr || !PassSpecialCardChecks(true) || !doc)
        return;
    auto* view = dynamic_cast<CBaseView*>(GetActiveView());
    if (view)
        view->m_nLastCmdKind = CommandRepeatCode(ID_MARK_EXTAXIS);
    // Every card's count so far is kept here, and the cards start from 0.
    const std::vector<tagDevPar> devices = m_pMarkMgr->GetAllDevices(1, 1);
    for (const tagDevPar& dev : devices) {
        const int count = m_pMarkMgr->GetMarkCount(dev.strDevID);
        if (count != -1)
            m_mapExtMarkCount[dev.strDevID.GetString()] += count;
        m_pMarkMgr->ClearMarkCount(dev.strDevID);
    }
    CDlgMarkMcd* mcd = GetMarkMcdDlg();
    if (mcd && mcd->m_bAutoRedLight)
        mcd->SetAutoRedLight(0);
    CDlgRotSplitMark dlg;
    dlg.SetParam(doc, view, CParaMgr::Instance());
    dlg.SetMarkTarget(m_pMarkMgr, GetCurDevID(), doc->GetDocParam().GetPenList());
    HoldIoMark();
    dlg.DoModal();
    ReleaseIoMark();
    for (const tagDevPar& dev : devices)
        m_pMarkMgr->ClearMarkCount(dev.strDevID);
}

void CMainFrame::OnNinePosCalib()
{
    if (!m_pMarkMgr || !PassSpecialCardChecks(false))
        return;
    CDocument* doc = GetActiveDoc();
    const CString path = doc ? doc->GetPathName() : CString();
    // Without a document (or one never saved) the current card's set is
    // calibrated; an index outside the sets calibrates nothing.
    tagZdcPar zdc;
    {
        auto lock = m_pMarkMgr->ZdcParLock();
        const tagZdcPar* set = m_pMarkMgr->GetZdcParByIndex(m_pMarkMgr->GetZdcParIdxByDocName(path));
        if (!set)
            return;
        zdc = *set;
    }
    CDlgCalLsm dlg;
    dlg.SetParam(zdc);
    dlg.SetMarkTarget(m_pMarkMgr, GetCurDevID());
    if (dlg.DoModal() != IDOK || !dlg.IsChanged())
        return;
    // The correction is kept with its set in "config/ZdcPar.cfg": a
    // calibration lost at the next start would have to be measured again.
    if (!m_pMarkMgr->SaveZdcPar(dlg.m_zdc))
        AfxMessageBox(kvt::frame::LangText(L"IDS_CAL_NOT_SAVED"), MB_OK | MB_ICONHAND);
    for (tagZdcPar& z : CParaMgr::Instance()->m_vecZdcPar)
        if (z.strName.CompareNoCase(dlg.m_zdc.strName) == 0)
            z.calib = dlg.m_zdc.calib;
}

// The main frame's marking triggers (commands, shortcuts, card inputs) and
// the shape lists they mark. Every real mark goes through the start check
// of its card's door and stop inputs first.
#include <algorithm>

#include "AppMessages.h"
#include "BaseDoc.h"
#include "BurnwellIds.h"
#include "DlgMarkMcd.h"
#include "DlgMarkMulStatus.h"
#include "DlgMarkStatus.h"
#include "FieldRefusalText.h"
#include "Fonts.h"
#include "Foreground.h"
#include "FrameMarkState.h"
#include "GroupShape.h"
#include "Kernel.h"
#include "Lang.h"
#include "Logger.h"
#include "MainFrame.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "MarkSafety.h"
#include "MarkTriggerRules.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "ShapeOrder.h"
#include "UiThread.h"

namespace {

// The text goes in as an argument of "%s", so a percent sign inside it is logged as it stands and
// not read as a format.
void Log(const wchar_t* text)
{
    CLogger::Instance()->Log(3, L"%s", text);
}

bool PenEnabled(const std::vector<tagPenPar>& pens, int pen)
{
    // An index outside the pen list counts as a disabled pen: with 8 pens, both -1 and 8 give
    // false. nEnable must be exactly 1; another nonzero value does not enable the pen.
    return pen >= 0 && size_t(pen) < pens.size() && pens[size_t(pen)].nEnable == 1;
}

// Adds a shape to a mark list: a group gives its basic shapes; only shapes
// whose pen is enabled (or every shape when bAnyPen).
void AddShape(CBaseShape* shape, const std::vector<tagPenPar>& pens, bool bSplitGroup, bool bAnyPen,
              std::vector<CBaseShape*>& out)
{
    // Without bSplitGroup a group is handled like a plain shape and judged by its own pen index.
    // When it is split, each basic shape is judged by its own pen, and bAnyPen has no effect on
    // it.
    if (bSplitGroup && shape->GetShapeKind() == CAD_SHAPE_GROUP) {
        if (auto* group = dynamic_cast<CGroupShape*>(shape)) {
            std::vector<CBaseShape*> basic;
            group->GetBasicShapeList(basic);
            for (CBaseShape* s : basic)
                if (PenEnabled(pens, s->GetPenIndex()))
                    out.push_back(s);
            // The group itself is left out once its basic shapes were looked at; adding it too
            // would put the same geometry in the list twice. A group whose basic shapes all have
            // disabled pens therefore adds nothing.
            return;
        }
    }
    if (bAnyPen || PenEnabled(pens, shape->GetPenIndex()))
        out.push_back(shape);
}

// Refills a card's document entry from its open document; true when it got shapes.
bool FillDocEntry(CBaseDoc* doc, tagDocShape& entry, bool bSelOnly, bool bSplitGroup, bool bAnyPen)
{
    // Pens, title and shapes are all taken anew, so the entry matches the document as it is now.
    // The entry belongs to the card's adaptor, and FillCardShapeLists holds m_mtxDoc during this
    // call.
    entry.vecPens = doc->GetDocParam().GetPenList();
    entry.strDocTitle = doc->GetTitle();
    entry.vecShapes.clear();
    const std::vector<CBaseShape*> shapes = doc->GetShapeVector();
    // The shapes linked to a selected master go with it (they have no
    // selection of their own).
    std::vector<GUID> linked;
    // The links are gathered in a pass of their own, because a linked shape may stand before its
    // selected master in the document's order.
    if (bSelOnly)
        for (const CBaseShape* shape : shapes)
            if (shape->IsSelected())
                linked.insert(linked.end(), shape->m_vecLinkGUID.begin(), shape->m_vecLinkGUID.end());
    const auto isLinked = [&](const CBaseShape* shape) {
        return std::find(linked.begin(), linked.end(), shape->GetBaseID()) != linked.end();
    };
    for (CBaseShape* shape : shapes) {
        // Visibility comes first: a hidden shape is left out even when it is selected or linked to
        // a selected master.
        if (!shape->IsVisible() || (bSelOnly && !shape->IsSelected() && !isLinked(shape)))
            continue;
        // Marking a selection overrides both flags: groups are split and pens must be enabled.
        // With bSplitGroup false, bAnyPen true and bSelOnly true, AddShape gets true and false.
        AddShape(shape, entry.vecPens, bSplitGroup || bSelOnly, bAnyPen && !bSelOnly, entry.vecShapes);
    }
    // On false the entry has already been emptied, so the card keeps no shapes from an earlier
    // fill.
    return !entry.vecShapes.empty();
}

// Shows the message from a posted call, so the marking code that reports it does not wait for the
// user. The text is captured by value because the caller's string may be gone when the box opens.
void ShowLater(const CString& text)
{
    kvt::PostToUiThread([text] { AfxMessageBox(text, MB_OK | MB_ICONHAND); });
}

void LogLines(const std::vector<std::wstring>& lines)
{
    for (const std::wstring& line : lines)
        Log(line.c_str());
}

// The marking-status window EnumMarkStatusProc found last.
HWND g_hMarkStatusWnd = nullptr;

// Stops at the first top-level marking-status window.
BOOL EnumMarkStatusProc(HWND hWnd, LPARAM)
{
    // TRUE lets the enumeration go on. The window's C++ class decides the match, so the search
    // does not depend on a window title, which changes with the language.
    if (!dynamic_cast<CDlgMarkStatus*>(CWnd::FromHandle(hWnd)))
        return TRUE;
    g_hMarkStatusWnd = hWnd;
    return FALSE;
}

}  // namespace

// ------------------------------------------------------------ shape lists

int CMainFrame::GetValidShapeList(int nDocID, std::vector<tagDevDocs>* pOut, bool bSelOnly, bool bSplitGroup)
{
    if (!pOut)
        return 0;
    pOut->clear();
    std::vector<CBaseDoc*> docs;
    // An nDocID of -1 takes every open drawing document; another value takes the first document
    // with that ID and stops looking.
    for (CDocument* d : GetAllDocs())
        if (auto* doc = dynamic_cast<CBaseDoc*>(d); doc && (nDocID == -1 || doc->m_nDocID == nDocID)) {
            docs.push_back(doc);
            if (nDocID != -1)
                break;
        }
    if (docs.empty() || !m_pMarkMgr)
        return 0;
    // Dynamic files are read again in every open document; a file that could
    // not be read stops the mark (the user was told). The cards' lists are
    // emptied then: what they named may be gone with the old contents.
    if (!ReloadDynamicFiles(bSelOnly)) {
        ClearCardShapeLists();
        return 0;
    }
    // The last argument is bAnyPen. For one named document, shapes with disabled pens are listed
    // too, unless bSelOnly is set; for -1 they are left out, apart from nothing else changing in
    // the fill.
    return FillCardShapeLists(docs, pOut, bSelOnly, bSplitGroup, nDocID != -1);
}

bool CMainFrame::ReloadDynamicFiles(bool bSelOnly)
{
    bool bRead = true;
    // The reload stands to the left of &&, so each document is read again even after an earlier
    // one failed. With the operands swapped, the first failure would skip the remaining documents.
    for (CDocument* d : GetAllDocs())
        if (auto* doc = dynamic_cast<COrvCADDoc*>(d))
            bRead = doc->ReloadDynamicFiles(bSelOnly) && bRead;
    return bRead;
}

// Empties the shapes but keeps the entries, whose document paths the next fill needs to find its
// documents. It also covers cards that are not usable, which the fill skips. m_pMarkMgr must not
// be null; both callers test it first.
void CMainFrame::ClearCardShapeLists()
{
    for (CMarkAdaptor* ad : m_pMarkMgr->m_pAdaptor) {
        if (!ad)
            continue;
        std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
        for (tagDocShape& entry : ad->m_vecDocShape)
            entry.vecShapes.clear();
    }
}

// Refills the adaptors' own entries in place and copies the filled ones to pOut. The copies hold
// plain shape pointers that still belong to the documents, so a list must not outlive a reload or
// a closed document. The result counts cards, not shapes, and m_pMarkMgr must not be null.
int CMainFrame::FillCardShapeLists(const std::vector<CBaseDoc*>& docs, std::vector<tagDevDocs>* pOut, bool bSelOnly,
                                   bool bSplitGroup, bool bAnyPen)
{
    for (CMarkAdaptor* ad : m_pMarkMgr->m_pAdaptor) {
        if (!ad || !ad->m_bUsable)
            continue;
        tagDevDocs out;
        out.strDevID = ad->GetDevID();
        // Held until the end of this card's pass, so other code that takes the same lock does not
        // see an entry half refilled.
        std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
        for (CBaseDoc* doc : docs)
            for (tagDocShape& entry : ad->m_vecDocShape)
                if (entry.strDocPath == doc->GetPathName() && FillDocEntry(doc, entry, bSelOnly, bSplitGroup, bAnyPen))
                    out.vecDocShapes.push_back(entry);
        // A card without shapes gets no element in pOut. If two usable cards exist and one has an
        // entry with shapes, the result is 1.
        if (!out.vecDocShapes.empty())
            pOut->push_back(std::move(out));
    }
    return int(pOut->size());
}

void CMainFrame::RefreshShapeLists()
{
    RefreshCardShapes(true, false);
}

// Brings the cards' entries up to date without starting a mark. The result tells whether the files
// could be read, not whether there are shapes: a drawing with nothing to mark still gives true.
bool CMainFrame::RefreshCardShapes(bool bReread, bool bSelOnly)
{
    if (!m_pMarkMgr)
        return false;
    // The files are read before the shapes are collected, since a reload can replace shapes and
    // leave older pointers dangling. With bReread false a failed read cannot occur and the shapes
    // are collected as they are.
    if (bReread && !ReloadDynamicFiles(bSelOnly)) {
        ClearCardShapeLists();
        return false;
    }
    std::vector<CBaseDoc*> docs;
    for (CDocument* d : GetAllDocs())
        if (auto* doc = dynamic_cast<CBaseDoc*>(d))
            docs.push_back(doc);
    // This list is dropped at the end; the fill is run for what it does to the adaptors' entries.
    std::vector<tagDevDocs> list;
    FillCardShapeLists(docs, &list, bSelOnly, true, false);
    return true;
}

// Builds the full lists through GetValidShapeList and then keeps the requested cards. The entries
// of the other usable cards are refilled on the way, although they are not in the result.
int CMainFrame::BuildIoMarkDevDocs(std::vector<tagDevDocs>* pOut, const std::vector<tagIoMarkRequest>& requests,
                                   bool bActiveOnly, bool bSelOnly)
{
    std::vector<tagDevDocs> all;
    pOut->clear();
    if (bActiveOnly) {
        auto* active = dynamic_cast<CBaseDoc*>(GetActiveDoc());
        if (!active)
            return 0;
        // Asking for one document by its ID also lets shapes with disabled pens in, unless
        // bSelOnly is set; the call for all documents below does not.
        GetValidShapeList(active->m_nDocID, &all, bSelOnly, true);
    } else {
        GetValidShapeList(-1, &all, bSelOnly, true);
    }
    pOut->clear();
    for (tagDevDocs& dev : all) {
        auto req = std::find_if(requests.begin(), requests.end(),
                                [&](const tagIoMarkRequest& r) { return r.strDevID.CompareNoCase(dev.strDevID) == 0; });
        if (req == requests.end())
            continue;
        // One entry per card: a document list of one card must not mark twice.
        auto same = std::find_if(pOut->begin(), pOut->end(),
                                 [&](const tagDevDocs& d) { return d.strDevID.CompareNoCase(dev.strDevID) == 0; });
        if (same != pOut->end())
            continue;
        // The request decides about the order, so one card may be ordered while another keeps the
        // drawing's order. This sorts the copy in dev; the adaptor's entry stays as it was filled.
        if (req->nOptimizeOrder)
            for (tagDocShape& doc : dev.vecDocShapes)
                PutInMarkOrder(doc);
        pOut->push_back(std::move(dev));
    }
    return int(pOut->size());
}

// --------------------------------------------------------------- triggers

int CMainFrame::GetCurDevWorkState()
{
    // The result is 0 while the frame is in front, even if the card is working. Otherwise 2 stands
    // for a red light and 1 for a mark.
    if (!m_pMarkMgr || IsFrameInFront())
        return 0;
    // Asked from the remote server's threads too: the pane gives its card under its lock.
    CMarkAdaptor* ad = m_pMarkMgr->GetAdaptorById(GetCurDevID());
    // The atomic pointer is loaded once, so the null test and the calls after it use the same
    // marker.
    CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
    if (!marker || !marker->IsBusy())
        return 0;
    const tagMarkJobInfo* job = marker->GetCurJob();
    // A busy marker without a current job counts as marking, so it gives 1.
    return job && job->nRedLight ? 2 : 1;
}

// Gathers the window state in one plain structure, which the trigger rules then judge without
// touching a window themselves.
kvt::marking::tagFrontState CMainFrame::TakeFrontState()
{
    kvt::marking::tagFrontState s;
    CWnd* front = kvt::GetForegroundWindow();
    s.bFrameInFront = front == this;
    // With no foreground window both flags are false; "not the frame" alone does not mean that
    // another window is in front. The details below are filled in just for another window.
    s.bOtherInFront = front && front != this;
    if (s.bOtherInFront) {
        s.bModalInFront = kvt::IsInModalLoop(front);
        s.bFrameIsParent = kvt::IsDescendantOf(front, this);
        s.bIoMonitorInFront = IsIOStateVisible() && front->m_hWnd == GetIOStateWnd();
        s.strFrontName = front->GetWindowTextString().GetString();
    }
    s.bFrameIconic = IsIconic() != FALSE;
    s.bFrameActive = kvt::GetActiveWindow() == this;
    return s;
}

// Answers the status window of a red light running on the current card. The two output flags are
// set only when the result is true, so callers initialise them.
bool CMainFrame::ClickMarkStatus(bool& bContinueRed, bool& bMarkOnOk)
{
    CMarkAdaptor* ad = m_pMarkMgr ? m_pMarkMgr->GetAdaptorById(GetCurDevID()) : nullptr;
    CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
    const tagMarkJobInfo* job = marker && marker->IsBusy() ? marker->GetCurJob() : nullptr;
    if (!job || !job->nRedLight)
        return false;
    // Cleared before each search: if no window matches, the handle of an earlier one must not be
    // used.
    g_hMarkStatusWnd = nullptr;
    kvt::EnumTopLevelWindows([](CWnd* wnd) { return EnumMarkStatusProc(wnd->m_hWnd, 0) != FALSE; });
    auto* status = dynamic_cast<CDlgMarkStatus*>(CWnd::FromHandle(g_hMarkStatusWnd));
    if (!status)
        return false;
    CLogger::Instance()->Log(3, L"CMainFrame::ClickMarkStatus:%d", 1);
    // Both flags are read before the message is sent, because the answer may close the window and
    // destroy the object.
    bContinueRed = status->m_bContinueRedLight != 0;
    bMarkOnOk = status->m_bMarkOnOk != 0;
    // OK needs both flags. With the continuous red light on but bMarkOnOk off, the window gets
    // IDCANCEL. SendMessage returns after the window has handled the answer.
    status->SendMessage(WM_COMMAND, bContinueRed && bMarkOnOk ? IDOK : IDCANCEL, 0);
    if (CDlgMarkMcd* dlg = GetMarkMcdDlg())
        dlg->SetMarkStatus(0);
    return true;
}

LRESULT CMainFrame::OnGlobalHotKey(WPARAM wParam, LPARAM)
{
    CDlgMarkMcd* dlg = GetMarkMcdDlg();
    // Hot key 1 traces, hot key 2 marks, on several cards or on the current one by the dialog's
    // mode. Without a dialog, key 2 reaches OnLaserMark, which then returns at once. Other keys
    // give 1, for not handled.
    if (wParam == 1)
        OnMultiRedLight();
    else if (wParam == 2 && dlg && dlg->m_nMultiCardMode)
        OnMultiMark();
    else if (wParam == 2)
        OnLaserMark();
    else
        return 1;
    return 0;
}

void CMainFrame::OnMultiRedLight()
{
    // Not behind another window's modal dialog.
    if (kvt::marking::RefusedByModal(TakeFrontState()))
        return;
    if (CDlgMarkMcd* dlg = GetMarkMcdDlg())
        dlg->OnBnClickedMultiRedlight();
}

void CMainFrame::OnMultiMark()
{
    CDlgMarkMcd* dlg = GetMarkMcdDlg();
    if (!dlg || !m_pMarkMgr || kvt::marking::RefusedByModal(TakeFrontState()))
        return;
    std::vector<tagDevDocs> list;
    // Besides testing for something to mark, this call reads the dynamic files again and refills
    // the cards' entries before the dialog starts.
    if (GetValidShapeList(-1, &list, dlg->m_bSelShapesOnly != 0, true) == 0) {
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_NOTHING_TO_MARK"));
        return;
    }
    for (const tagDevDocs& dev : list) {
        CString why;
        if (!kvt::marking::MayMarkOnCard(*m_pMarkMgr, dev.strDevID, why))
            AfxMessageBox(why, MB_OK | MB_ICONHAND);  // the other cards still mark
    }
    dlg->DoMulMark();
}

// Works from the cheapest refusal to the costliest: running jobs, then the window state, then the
// door and stop inputs, and last the shape lists, which reread files. Each refusal ends the
// command before the dialog's mark is started.
void CMainFrame::OnLaserMark()
{
    CDlgMarkMcd* dlg = GetMarkMcdDlg();
    if (!dlg || !m_pMarkMgr)
        return;
    bool redLight = false;
    for (CMarkAdaptor* ad : m_pMarkMgr->m_pAdaptor) {
        CMarker* marker = ad && ad->IsConnected() ? ad->m_pMarker.load() : nullptr;
        if (!marker || !marker->IsBusy())
            continue;
        const tagMarkJobInfo* job = marker->GetCurJob();
        if (job && job->nRedLight) {
            // A red light does not end the scan, since a card further on may be marking and have a
            // door input, which drops the command.
            redLight = true;
            continue;
        }
        // A mark command is ignored while a card with a door input marks.
        if (marker->GetZdcPar().nDoorIn >= 0)
            return;
    }
    // Red light while the frame is not in use: its status window answers
    // instead, so the laser does not fire unseen.
    const kvt::marking::tagLaserMarkDecision decision = kvt::marking::DecideLaserMark(TakeFrontState(), redLight);
    LogLines(decision.log);
    if (decision.action == kvt::marking::LaserMarkAction::Drop)
        return;
    if (decision.action == kvt::marking::LaserMarkAction::AnswerStatus) {
        bool bContinueRed = false, bMarkOnOk = false;
        // This command ends here whether or not the window could be answered; it does not go on to
        // a mark of its own. When the red light is not continuous, the dialog is sent its timer
        // message.
        if (!ClickMarkStatus(bContinueRed, bMarkOnOk)) {
            Log(L"OnLaserMark ClickMarkStatus fail");
        } else if (!bContinueRed) {
            Log(L"OnLaserMark ClickMarkStatus SetTimer");
            dlg->SendMessage(WM_MARKMCD_SETTIMER, 0, 0);
        } else {
            Log(L"OnLaserMark ClickMarkStatus bContinueRed");
        }
        return;
    }
    const CString id = GetCurDevID();
    CString why;
    if (!kvt::marking::MayMarkOnCard(*m_pMarkMgr, id, why)) {
        Log(L"OnLaserMark door or stop");
        AfxMessageBox(why, MB_OK | MB_ICONHAND);
        return;
    }
    std::vector<tagDevDocs> list;
    GetValidShapeList(-1, &list, dlg->m_bSelShapesOnly != 0, true);
    // In multi-card mode a list for any card will do; otherwise the current card must be in it.
    // With card A current and shapes on B alone, single-card mode reports nothing to mark. An
    // empty list, as after a failed reload, fails in both modes.
    const bool any = std::any_of(list.begin(), list.end(), [&](const tagDevDocs& d) {
        return dlg->m_nMultiCardMode || d.strDevID.CompareNoCase(id) == 0;
    });
    if (!any) {
        Log(L"OnLaserMark nothing to mark");
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_NOTHING_TO_MARK"));
        return;
    }
    Log(L"OnLaserMark DoMark");
    dlg->OnBnClickedButtonMark(true);
}

// Returns false when no connected card was marking, so the caller can tell that Escape stopped
// nothing. Red lights are left running.
bool CMainFrame::StopMarksByEscape()
{
    if (!m_pMarkMgr)
        return false;
    // The IDs are collected first and the stops sent afterwards, so the scan reads each card's job
    // before any stop has changed it.
    std::vector<CString> marking;
    for (CMarkAdaptor* ad : m_pMarkMgr->m_pAdaptor) {
        CMarker* marker = ad && ad->IsConnected() ? ad->m_pMarker.load() : nullptr;
        const tagMarkJobInfo* job = marker && marker->IsBusy() ? marker->GetCurJob() : nullptr;
        if (job && !job->nRedLight)
            marking.push_back(ad->GetDevID());
    }
    if (marking.empty())
        return false;
    Log(L"Escape stops the marks");
    CDlgMarkMcd* dlg = GetMarkMcdDlg();
    for (const CString& id : marking) {
        // The dialog does the stopping when there is one; the manager is called directly just when
        // it is missing.
        if (dlg)
            dlg->StopMark(id.GetString(), L"", 0);
        else
            m_pMarkMgr->StopMark(id, 1);
    }
    return true;
}

void CMainFrame::OnUpdateMarkCmd(CCmdUI* pCmdUI)
{
    const wchar_t* key = pCmdUI->m_nID == ID_LASER_MARK       ? L"MENU_LAS_MARK"
                         : pCmdUI->m_nID == ID_MULTI_REDLIGHT ? L"MENU_LAS_REDLIGHT"
                                                              : L"MENU_LAS_MARKPARAM";
    pCmdUI->SetText(CLang::Instance()->GetString(key));
    // The parameter command needs the dialog and the manager but no card; the other marking
    // commands also need a device present.
    pCmdUI->Enable(GetMarkMcdDlg() && m_pMarkMgr && (pCmdUI->m_nID == ID_MARK_PARAM || m_bDevicesPresent));
}

void CMainFrame::OnMarkParam()
{
    // Only from the frame itself; a gesture in progress completes before
    // the dialog takes the mouse.
    if (kvt::GetForegroundWindow() != this)
        return;
    if (auto* view = dynamic_cast<COrvCADView*>(GetActiveView()))
        view->FinishHeldPress();
    if (CDlgMarkMcd* dlg = GetMarkMcdDlg())
        dlg->OnBnClickedBtnParam();
}

// Handles the message the IO-state thread sends for start and red-light inputs. Both parameters
// point to data of that thread, which stays valid because SendMessage makes it wait until this
// returns. The result is 0 on every path, so the sender does not learn whether anything was
// marked.
LRESULT CMainFrame::OnIoMark(WPARAM wParam, LPARAM lParam)
{
    Log(L"CMainFrame OnIoMark");
    const auto* pRequests = reinterpret_cast<const std::vector<tagIoMarkRequest>*>(wParam);
    const auto* pCtl = reinterpret_cast<const tagMarkCtlData*>(lParam);
    CDlgMarkMcd* dlg = GetMarkMcdDlg();
    // A dialog that took the hold since the inputs were read marks nothing.
    if (!pRequests || !pCtl || !dlg || !m_pMarkMgr || !m_bIoMarkEnable)
        return 0;
    const std::vector<tagIoMarkRequest> requests = *pRequests;
    const tagMarkCtlData ctl = *pCtl;
    // Comes before the scan and waits a bounded time for the thread's end, so that the dialog's
    // own red light is less likely to be taken for a running job below.
    StopAutoRedLight();
    // What the cards do now: a red light anywhere, a mark on a listed card.
    bool bRedLight = false, bMarking = false;
    for (CMarkAdaptor* ad : m_pMarkMgr->m_pAdaptor) {
        CMarker* marker = ad && ad->IsConnected() ? ad->m_pMarker.load() : nullptr;
        const tagMarkJobInfo* job = marker && marker->IsBusy() ? marker->GetCurJob() : nullptr;
        if (!job)
            continue;
        // A red light counts on any card, a mark just on a requested one: with a request for A
        // while B marks, bMarking stays false.
        if (job->nRedLight) {
            bRedLight = true;
        } else if (std::any_of(requests.begin(), requests.end(), [&](const tagIoMarkRequest& r) {
                       return r.strDevID.CompareNoCase(ad->GetDevID()) == 0;
                   })) {
            bMarking = true;
            Log(L"CDlgMarkMcd::OnBnClickedMultiRedlight bIsMarking...");
        }
    }
    m_bAutoSaveAllowed = 0;
    // While the frame is not in use a running red light or mark is not
    // interrupted, except right after an input mark of ours.
    const kvt::marking::tagIoMarkDecision decision =
        kvt::marking::DecideIoMark(TakeFrontState(), m_bIoMarkIssued, bRedLight, bMarking);
    // The flag serves one decision and is then cleared. It is set again after DoMark, so a request
    // that ends earlier leaves it false.
    m_bIoMarkIssued = false;
    LogLines(decision.log);
    if (decision.action == kvt::marking::IoMarkAction::Refuse)
        return 0;
    if (decision.action == kvt::marking::IoMarkAction::AnswerStatusThenMark) {
        bool bContinueRed = false, bMarkOnOk = false;
        // The answer's result changes the log line alone; the request goes on in both cases.
        Log(ClickMarkStatus(bContinueRed, bMarkOnOk) ? L"OnIoMark ClickMarkStatus" : L"OnIoMark ClickMarkStatus-2");
    }
    const bool bActiveOnly = m_pParaMgr && m_pParaMgr->m_SysPar.bIoMarkActiveDoc;
    // During the dialog's continuous red light a start input hands no job to the cards here; it
    // just flags the documents whose variable texts step.
    if (dlg->m_bContinueRedLight && !ctl.nRedLight) {
        MarkVarTextDocsModified(bActiveOnly);
        return 0;
    }
    // The shapes are collected here, on the UI thread that owns the documents.
    std::vector<tagDevDocs> list;
    BuildIoMarkDevDocs(&list, requests, bActiveOnly, dlg->m_bSelShapesOnly != 0);
    if (!ctl.nRedLight)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const tagDevDocs& d) {
                                      CString why;
                                      // Each card is judged by itself, and a refused one leaves
                                      // the list: with A and B requested and B refused, A still
                                      // marks. Red-light requests skip this check.
                                      if (kvt::marking::MayMarkOnCard(*m_pMarkMgr, d.strDevID, why)) {
                                          m_pMarkState->NotePassed(d.strDevID);
                                          return false;
                                      }
                                      // Told once, not at every poll of a held input.
                                      if (m_pMarkState->NoteRefused(d.strDevID))
                                          ShowLater(why);
                                      return true;
                                  }),
                   list.end());
    // Reached with no shapes on the requested cards, after a failed reload, or when every card was
    // refused.
    if (list.empty()) {
        Log(L"OnIoMark nothing to mark");
        return 0;
    }
    Log(L"OnIoMark DoMark");
    if (!ctl.nRedLight && dlg->m_nMultiCardMode && dlg->m_pDlgMulStatus) {
        dlg->m_pDlgMulStatus->OnClose();  // the frame's window shows these cards
        dlg->m_pDlgMulStatus = nullptr;
    }
    const BOOL marked = m_pMarkMgr->DoMark(list, &ctl, nullptr, false);
    if (!marked)
        for (const tagDevDocs& d : list) {
            // A failed DoMark may concern some of the cards; a message is shown for those that
            // have a refusal to hand over.
            tagFieldRefusal r;
            if (m_pMarkMgr->TakeFieldRefusal(d.strDevID, r))
                ShowLater(FieldRefusalText(d.strDevID, r));
        }
    m_bIoMarkIssued = true;
    // A red light neither opens the status window nor changes variable texts, so it stops here.
    if (!ctl.nRedLight) {
        dlg->SetMarkStatus(marked ? 1 : 10);
        ShowIoMarkStatus(dlg);
        MarkVarTextDocsModified(bActiveOnly);
    }
    return 0;
}

// Keeps one status window for the frame: the first input mark creates it, later ones show it
// again, and both ways end in refreshing its task list.
void CMainFrame::ShowIoMarkStatus(CDlgMarkMcd* dlg)
{
    if (!m_pDlgMulStatus) {
        auto* status = new CDlgMarkMulStatus(dlg);  // deletes itself with its window
        status->m_nRefreshCount = 0;
        // Without a window the object cannot delete itself, so it is deleted here. m_pDlgMulStatus
        // stays null, and the next input mark tries again.
        if (!status->Create(IDD_DLG_MARKMULSTATUS, this)) {
            delete status;
            return;
        }
        // The window gets the address of the frame's pointer, not its value, so it can reach the
        // member itself.
        status->SetHolder(&m_pDlgMulStatus);
        m_pDlgMulStatus = status;
        status->ShowWindow(SW_SHOWNORMAL);
        status->CenterWindow();
        status->SetFocus();
        Log(L"OnIoMark 003");
    } else {
        m_pDlgMulStatus->ShowWindow(SW_SHOW);
        Log(L"OnIoMark 002");
    }
    m_pDlgMulStatus->UpdateTaskList();
    m_pDlgMulStatus->OnSetTimer();
}

void CMainFrame::MarkVarTextDocsModified(bool bActiveOnly)
{
    // A mark steps serial numbers, files and VINs of variable texts: their
    // documents change with it.
    std::vector<CBaseDoc*> docs;
    if (bActiveOnly) {
        if (auto* doc = dynamic_cast<CBaseDoc*>(GetActiveDoc()))
            docs.push_back(doc);
    } else {
        for (CDocument* d : GetAllDocs())
            if (auto* doc = dynamic_cast<CBaseDoc*>(d))
                docs.push_back(doc);
    }
    for (CBaseDoc* doc : docs) {
        for (CBaseShape* shape : doc->GetShapeVector()) {
            // Tested for each shape, so the scan ends as soon as one text has set the flag, and at
            // once for a document that was already modified.
            if (doc->IsModified())
                break;
            // Hidden shapes are passed over when all documents are scanned; for the active
            // document alone they count too.
            if (!bActiveOnly && !shape->IsVisible())
                continue;
            auto* text = dynamic_cast<CFonts*>(shape);
            if (!text || !text->IsVarText())
                continue;
            const auto& parts = text->GetVartextPar().vecParts;
            // One serial number, text file or VIN part is enough; texts made of other parts leave
            // the document unmodified. Null parts are skipped.
            if (std::any_of(parts.begin(), parts.end(), [](const std::unique_ptr<TEXT_BASE_PAR>& p) {
                    return p && (p->nType == VARTEXT_ITEM_SERIAL || p->nType == VARTEXT_ITEM_TEXT_FILES ||
                                 p->nType == VARTEXT_ITEM_CARVIN);
                }))
                doc->SetModifiedFlag(TRUE);
        }
    }
}

void CMainFrame::CancelCardJobs()
{
    // Every running job of every card ends (state "cancelled").
    if (m_pMarkMgr)
        m_pMarkMgr->StopMark(CString(), 1);
}

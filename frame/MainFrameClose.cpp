// Closing the main frame: documents, timers, workers, the remote server.
#include "MainFrame.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>

#include "AppLookPalette.h"
#include "BaseShape.h"
#include "DlgMarkMcd.h"
#include "DlgMarkMgr.h"
#include "Document.h"
#include "ExeAttachPrag.h"
#include "FileTypes.h"
#include "Files.h"
#include "FrameMarkState.h"
#include "FrameMenus.h"
#include "FrameShortCuts.h"
#include "FrameTimerLogic.h"
#include "IniFile.h"
#include "KeyState.h"
#include "Lang.h"
#include "Logger.h"
#include "MDIChildWnd.h"
#include "MainFrameRules.h"
#include "MainFrameShared.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "Menu.h"
#include "ModuleFolder.h"
#include "OnUi.h"
#include "OrvCADApp.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "SplashWnd.h"
#include "TcpMark.h"
#include "ToolBarIcons.h"
#include "UiTextSource.h"
#include "UiThread.h"
#include "UserRights.h"
#include "View.h"

using namespace kvt::frame;

// Closes the main frame in stages that can still be called off. OnClose raises the closing flag in
// the marking manager, has CloseAllDocuments settle each document with the user, then stops timers
// and workers and sets the card outputs to 0. Only when no document holds it back does it reach
// the exit program, StopMarking and the base class. Both early returns lower the flag again,
// because IsClosing reads nothing else. OnDestroy comes later and ends the remote server.
bool CMainFrame::IsClosing() const
{
    return m_pMarkMgr && m_pMarkMgr->m_byClosing != 0;
}

// A worker counts as running while its handle is non-null; the threads themselves are not asked.
bool CMainFrame::AreWorkersRunning() const
{
    return m_hIoStateThread || m_hIoTestThread || m_hLaserAlarmThread;
}

// Returns true once no document is left, false as soon as one stays open. Documents closed before
// a cancel stay closed.
bool CMainFrame::CloseAllDocuments()
{
    for (;;) {
        // The list is fetched anew on each round, since closing a document changes it.
        const std::vector<CDocument*> docs = GetAllDocs();
        if (docs.empty())
            return true;
        CDocument* doc = docs.front();
        if (doc->IsModified() && !IsHaveUserPower(1))
            doc->SetModifiedFlag(FALSE);  // without the right to save, the changes go
        if (doc->IsModified()) {
            const int answer = MessageBox(kvt::frame::SavePromptText(doc->GetTitle()), AfxGetAppName(),
                                          MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                return false;
            if (answer == IDNO) {
                doc->SetModifiedFlag(FALSE);
            } else if (!doc->DoFileSave()) {
                // A save that did not happen leads to a second question; any answer but Yes keeps
                // the document and stops the whole close.
                if (MessageBox(kvt::frame::GiveUpSaveText(doc->GetTitle()), AfxGetAppName(), MB_YESNO) != IDYES)
                    return false;
                doc->SetModifiedFlag(FALSE);
            }
        }
        // A document without a view gets no close message. It is then still listed below, so the
        // function returns false instead of looping forever.
        const std::vector<CView*>& views = doc->GetViews();
        if (CFrameWnd* frame = views.empty() ? nullptr : views.front()->GetParentFrame())
            frame->SendMessage(WM_CLOSE);
        const std::vector<CDocument*> after = GetAllDocs();
        // The closed document may be deleted by now: its address is compared, never dereferenced.
        if (std::find(after.begin(), after.end(), doc) != after.end())
            return false;
    }
}

void CMainFrame::OnClose()
{
    if (m_pMarkMgr)
        m_pMarkMgr->m_byClosing = 1;
    if (!CloseAllDocuments()) {
        // A cancelled close leaves the program as it was.
        if (m_pMarkMgr)
            m_pMarkMgr->m_byClosing = 0;
        return;
    }
    const tagSysPar& sys = SysPar();
    if (sys.bAutoSave)
        KillTimer(ID_TIMER_AUTOSAVE);
    KillTimer(ID_TIMER_CFG_BACKUP);
    if (m_paneOffset.m_hWnd)
        m_paneOffset.ShowPane(FALSE, FALSE, FALSE);

    // The workers look at the run flag every few milliseconds: a bounded
    // wait each (the destructor waits again for one that is late).
    constexpr DWORD kJoinMs = 10000;
    // A late worker is logged and the close goes on. If all three are late, the waits add up to 3
    // x 10 = 30 seconds.
    if (!JoinWorker(m_hIoStateThread, kJoinMs))
        Log(1, L"CMainFrame io state thread did not end");
    if (m_pMarkMgr)
        for (const tagDevPar& dev : m_pMarkMgr->GetAllDevices(1, 1))
            for (int port = 0; port < 8; ++port)
                m_pMarkMgr->SetPortOutput(dev.strDevID, port, 0, -1);
    if (!JoinWorker(m_hIoTestThread, kJoinMs))
        Log(1, L"CMainFrame io monitor thread did not end");
    if (!JoinWorker(m_hLaserAlarmThread, kJoinMs))
        Log(1, L"CMainFrame laser alarm thread did not end");
    CancelCardJobs();

    if (!GetAllDocs().empty() && IsHaveUserPower(1)) {
        // Documents came up meanwhile: the program stays, and so does its watching.
        ArmDocumentTimers();
        StartWorkers();
        if (m_pMarkMgr)
            m_pMarkMgr->m_byClosing = 0;
        return;
    }
    if (!sys.strExitProgram.IsEmpty())
        ExeAttachPrag(sys.strExitProgram);
    if (COrvCADApp* app = App())
        app->m_bLockWorkspace = 0;
    StopMarking();
    CBaseFrame::OnClose();
}

void CMainFrame::OnDestroy()
{
    // The server's threads post to this frame: they end before it goes.
    CTcpMark::ShutdownInstance();
    CBaseFrame::OnDestroy();
}

// TRUE lets the caller go on, FALSE stops it. A null or unmodified document passes without a
// question.
BOOL CMainFrame::SaveModifiedDocument(CDocument* pDoc)
{
    if (!pDoc || !pDoc->IsModified())
        return TRUE;
    CString text;
    text.Format(kvt::UiFormat(L"AFX_IDP_ASK_TO_SAVE", L"Save changes to %s?"), pDoc->GetTitle().GetString());
    switch (MessageBox(text, AfxGetAppName(), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDYES:
            // The marking commands rely on the saved file: a failed save is a failure.
            return pDoc->DoFileSave();
        // The modified flag stays set here, whereas CloseAllDocuments clears it on a No.
        case IDNO:
            return TRUE;
        default:
            return FALSE;
    }
}

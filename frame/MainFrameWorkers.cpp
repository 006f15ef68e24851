// The main frame's worker threads and the serial laser source.
#include "MainFrame.h"
#include "YingNuoLaserCtrl.h"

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

void CMainFrame::StartWorkers()
{
    // JoinWorker clears m_bRun and sets the stop event, so both are put back before a thread
    // starts; otherwise a new worker could take the old stop as its own.
    m_bRun = 1;
    ResetEvent(m_hWorkerStop);
    if (m_pMarkMgr)
        m_pMarkMgr->SetJobSubmitNotice(this, [h = m_hJobSubmitted] { SetEvent(h); });
    struct Worker {
        unsigned (*proc)(void*);
        HANDLE* handle;
    } workers[] = {{IoStateThreadProc, &m_hIoStateThread},
                   {IoTestThreadProc, &m_hIoTestThread},
                   {LaserAlarmThreadProc, &m_hLaserAlarmThread}};
    // A worker whose handle is still set is skipped, so a second call starts only those missing.
    // _beginthreadex gives 0 on failure, which leaves the handle null for a later try.
    for (const Worker& w : workers)
        if (!*w.handle)
            *w.handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, w.proc, this, 0, nullptr));
}

bool CMainFrame::JoinWorker(HANDLE& hThread, DWORD nTimeoutMs)
{
    if (!hThread)
        return true;
    // The flag and the event are shared, so joining one worker raises the stop for all three.
    m_bRun = 0;
    SetEvent(m_hWorkerStop);
    // A worker may send to this window meanwhile: keep the UI's messages flowing.
    const HANDLE h = hThread;
    const DWORD result = kvt::WaitWhilePumping([h] { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }, nTimeoutMs);
    // After a timeout the handle is kept, so the join can be repeated and StartWorkers does not
    // add a second thread.
    if (result != WAIT_OBJECT_0)
        return false;
    CloseHandle(hThread);
    hThread = nullptr;
    return true;
}

void CMainFrame::StartLaserSource()
{
    if (!m_pMarkMgr)
        return;
    tagZdcPar set;
    if (!m_pMarkMgr->CopyZdcParByDev(GetCurDevID(), set) || !set.nLaserCtrlEnable)
        return;
    // Remembered before the nLaserHold test, so PowerOffLaserSource uses these settings even when
    // no start is made here.
    m_laserSourceSet = set;
    if (set.nLaserHold != 0)
        return;
    // The state callback may arrive after the frame is gone. The posted function first locks the
    // token and touches this only when that succeeds, so releasing m_pLaserStateToken silences
    // late reports.
    std::weak_ptr<int> token = m_pLaserStateToken;
    m_pLaserStart = std::make_unique<CLaserSourceStart>(set, [this, token](CLaserSourceStart::State state) {
        kvt::PostToUiThread([this, token, state] {
            if (token.lock())
                ShowLaserSourceState(state);
        });
    });
}

void CMainFrame::ShowLaserSourceState(int state)
{
    const wchar_t* key = state == CLaserSourceStart::STATE_ON       ? L"IDS_LASER_SOURCE_ON"
                         : state == CLaserSourceStart::STATE_FAILED ? L"IDS_LASER_SOURCE_FAIL"
                                                                    : L"IDS_LASER_SOURCE_STARTING";
    SetMessageText(LangText(key).GetString());
}

void CMainFrame::PowerOffLaserSource()
{
    if (!m_pMarkMgr)
        return;
    // A card picked since (its set driving no source, or another) must not
    // leave the source the start powered on running.
    tagZdcPar current;
    // The remembered set wins over the current device's. The local current is declared outside the
    // expression because p may point to it until SetParam has read it.
    const tagZdcPar* p = m_laserSourceSet                                      ? &*m_laserSourceSet
                         : m_pMarkMgr->CopyZdcParByDev(GetCurDevID(), current) ? &current
                                                                               : nullptr;
    if (!p || !p->nLaserCtrlEnable)
        return;
    YingNuoLaserCtrl ctrl;
    ctrl.SetParam(p->nLaserExt, p->nLaserSht, p->nLaserDio, p->nLaserQsw, p->nLaserPort, p->nLaserBaud,
                  p->nLaserDataBits, p->nLaserStopBits, p->nLaserParity);
    // The new controller has to start with the settings above before it is told to switch off; if
    // that fails, only the log records it.
    if (!ctrl.StartCtrl(0)) {
        Log(3, L"CMainFrame Quit StartCtrl FAIL");
        return;
    }
    Log(3, L"CMainFrame StopCtrl...");
    ctrl.OperatorCtrl(false);
}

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
    m_bRun = 1;
    ResetEvent(m_hWorkerStop);
    if (m_pMarkMgr)
        m_pMarkMgr->SetJobSubmitNotice([h = m_hJobSubmitted] { SetEvent(h); });
    struct Worker {
        unsigned (*proc)(void*);
        HANDLE* handle;
    } workers[] = {{IoStateThreadProc, &m_hIoStateThread},
                   {IoTestThreadProc, &m_hIoTestThread},
                   {LaserAlarmThreadProc, &m_hLaserAlarmThread}};
    for (const Worker& w : workers)
        if (!*w.handle)
            *w.handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, w.proc, this, 0, nullptr));
}

bool CMainFrame::JoinWorker(HANDLE& hThread, DWORD nTimeoutMs)
{
    if (!hThread)
        return true;
    m_bRun = 0;
    SetEvent(m_hWorkerStop);
    // A worker may send to this window meanwhile: keep the UI's messages flowing.
    const HANDLE h = hThread;
    const DWORD result = kvt::WaitWhilePumping([h] { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }, nTimeoutMs);
    if (result != WAIT_OBJECT_0)
        return false;
    CloseHandle(hThread);
    hThread = nullptr;
    return true;
}

void CMainFrame::SwitchLaserSource(bool bOn)
{
    if (!m_pMarkMgr)
        return;
    const tagZdcPar* p = m_pMarkMgr->GetZdcParByDev(m_strCurDevID);
    if (!p || !p->nLaserCtrlEnable || (bOn && p->nLaserHold != 0))
        return;
    YingNuoLaserCtrl ctrl;
    ctrl.SetParam(p->nLaserExt, p->nLaserSht, p->nLaserDio, p->nLaserQsw, p->nLaserPort, p->nLaserBaud,
                  p->nLaserDataBits, p->nLaserStopBits, p->nLaserParity);
    if (!ctrl.StartCtrl(0)) {
        Log(3, bOn ? L"CMainFrame StartCtrl FAIL" : L"CMainFrame Quit StartCtrl FAIL");
        return;
    }
    if (bOn) {
        Log(3, ctrl.OperatorCtrl(true) ? L"CMainFrame OperatorCtrl SUCCESS" : L"CMainFrame OperatorCtrl FAIL");
        ctrl.StopCtrl();
    } else {
        Log(3, L"CMainFrame StopCtrl...");
        ctrl.OperatorCtrl(false);
    }
}

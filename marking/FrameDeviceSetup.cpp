#include "FrameDeviceSetup.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "DlgDeviceManage.h"
#include "DlgMarkMcd.h"
#include "DlgWorkMode.h"
#include "Document.h"
#include "FrameCardService.h"
#include "FrameMarkState.h"
#include "Lang.h"
#include "Logger.h"
#include "MainFrame.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "ParaMgr.h"

namespace {
std::unique_lock<std::mutex> FrameDeviceLock(CMainFrame* frame)
{
    return frame->m_pMarkState ? std::unique_lock<std::mutex>(frame->m_pMarkState->m_mtxDevices)
                               : std::unique_lock<std::mutex>();
}
}  // namespace

CMarkMgr* CFrameDeviceSetup::GetSetupMarkMgr()
{
    return m_pFrame->GetMarkMgr();
}

int CFrameDeviceSetup::ConnectedCount()
{
    auto lock = FrameDeviceLock(m_pFrame);
    return m_pFrame->m_nConnectedCount;
}

void CFrameDeviceSetup::CloseDevices()
{
    auto lock = FrameDeviceLock(m_pFrame);
    if (CMarkMgr* mgr = m_pFrame->GetMarkMgr())
        mgr->CloseAllDevice();
    m_pFrame->m_nConnectedCount = 0;
    m_pFrame->m_bDevicesPresent = 0;
}

void CFrameDeviceSetup::ReopenDevices()
{
    {
        auto lock = FrameDeviceLock(m_pFrame);
        CMarkMgr* mgr = m_pFrame->GetMarkMgr();
        const int n = mgr ? mgr->InitDevices(m_pFrame->m_nConnectedCount) : 0;
        m_pFrame->m_bDevicesPresent = n > 0 ? 1 : 0;
    }
    // The marking dialog, the current card and the drawings follow on the UI thread.
    m_pFrame->PostMessage(WM_RESET_DEVICE_LIST, 0, 0);
}

void CFrameDeviceSetup::DeviceSetupStored(bool changed)
{
    if (changed)
        ReopenDevices();
    if (CDlgMarkMcd* dlg = m_pFrame->GetMarkMcdDlg())
        dlg->ResetDeviceList();
}

CFrameDeviceSetup& CFrameDeviceSetup::Of(CMainFrame* frame)
{
    static std::mutex s_mutex;
    static std::map<const CMainFrame*, std::unique_ptr<CFrameDeviceSetup>> s_hosts;
    std::lock_guard<std::mutex> lock(s_mutex);
    auto& host = s_hosts[frame];
    if (!host)
        host = std::make_unique<CFrameDeviceSetup>(frame);
    return *host;
}

void CFrameDeviceSetup::OnDeviceManageGuide(CMainFrame* frame)
{
    CDlgDeviceManage dlg(&Of(frame));
    dlg.DoModal();
}

void CFrameDeviceSetup::RunFirstStartGuide(CMainFrame* frame)
{
    tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
    if (sys.bDeviceSetupDone)
        return;
    CDlgWorkMode prompt;
    const INT_PTR answer = prompt.DoModal();
    // Closed under the prompt (a stop signal): the program is ending.
    if (!frame->m_hWnd)
        return;
    if (answer == IDOK) {
        g_mapUsbDevRemoved = sys.mapUsbDevSel;
        g_mapNetDevRemoved = sys.mapNetDevSel;
        OnDeviceManageGuide(frame);
    }
    if (!frame->m_hWnd || sys.bDeviceSetupDone)
        return;
    // Not confirmed: the search for new cards does not run for ever, and
    // the cards found are used; the log and the status line say how to set
    // them up.
    CFrameCardService::Get().SetNeedFindCard(false);
    if (!frame->m_bDevicesPresent && sys.bDeviceService)
        frame->InitDevices();
    const CString text = CLang::Instance()->GetString(L"IDS_DEVSETUP_NOT_DONE");
    CLogger::Instance()->Log(2, L"%s", text.GetString());
    frame->SetMessageText(text);
}

int CFrameDeviceSetup::AssocDocToDev(CMainFrame* frame, const CString& path, const CString& devId)
{
    CMarkMgr* mgr = frame->GetMarkMgr();
    if (!mgr || path.IsEmpty() || devId.IsEmpty())
        return 0;
    if (mgr->GetDeviceByID(devId) < 0) {
        // The card named is not there: the drawing keeps what opening gave it.
        CLogger::Instance()->Log(1, L"command line: no card %s for %s", devId.GetString(), path.GetString());
        return 0;
    }
    // The drawing as opened: the command line's path may be relative, and a
    // ".qdx" opens under its ".qdxx" name; the shell command just made it active.
    CString docPath;
    std::error_code ec;
    const auto wanted = std::filesystem::weakly_canonical(std::filesystem::path(path.GetString()), ec);
    for (CDocument* doc : frame->GetAllDocs()) {
        std::error_code ec2;
        const auto open = std::filesystem::weakly_canonical(std::filesystem::path(doc->GetPathName().GetString()), ec2);
        if (!ec && !ec2 && open == wanted)
            docPath = doc->GetPathName();
    }
    if (docPath.IsEmpty())
        if (CDocument* doc = frame->GetActiveDoc())
            docPath = doc->GetPathName();
    if (docPath.IsEmpty())
        return 0;
    // Named for this card: it is no longer bound to the first card.
    mgr->DeDocFromAllDev(docPath);
    return mgr->AssocDocToDev(docPath, devId);
}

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
#include "DlgMarkMulStatus.h"
#include "DlgMsgBox.h"
#include "Document.h"
#include "ExeAttachPrag.h"
#include "FileTypes.h"
#include "Files.h"
#include "FrameCardService.h"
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

IMPLEMENT_DYNAMIC(CMainFrame, CBaseFrame)

BEGIN_MESSAGE_MAP(CMainFrame, CBaseFrame)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_COPYDATA()
ON_MESSAGE(WM_REFRESH_ACTIVE_DOC, OnRefreshActiveDoc)
ON_MESSAGE(WM_REPLACE_VECTOR_FILE, OnReplaceVectorFileMsg)
ON_WM_DROPFILES()
ON_COMMAND(32803, OnImportVectorFile)
ON_UPDATE_COMMAND_UI(32803, OnUpdateImportCmd)
ON_COMMAND(32817, OnDrawPicture)
ON_UPDATE_COMMAND_UI(32817, OnUpdateImportCmd)
ON_MESSAGE(WM_SAVE_MODIFIED_DOCS, OnSaveModifiedDocs)
ON_MESSAGE(AFX_WM_CHANGING_ACTIVE_TAB, OnChangingActiveTab)
ON_MESSAGE(AFX_WM_CHANGE_ACTIVE_TAB, OnChangeActiveTab)
ON_MESSAGE(0x805, OnAnswerZero)
ON_MESSAGE(WM_COM_DATA, OnComData)
ON_COMMAND(ID_LASER_MARK, OnLaserMark)
ON_COMMAND(ID_MULTI_MARK, OnMultiMark)
ON_COMMAND(ID_MULTI_REDLIGHT, OnMultiRedLight)
ON_COMMAND(ID_MARK_PARAM, OnMarkParam)
ON_COMMAND(46009, OnZoomInput)
ON_UPDATE_COMMAND_UI(46009, OnUpdateZoomInput)
ON_UPDATE_COMMAND_UI(ID_LASER_MARK, OnUpdateMarkCmd)
ON_UPDATE_COMMAND_UI(ID_MULTI_REDLIGHT, OnUpdateMarkCmd)
ON_UPDATE_COMMAND_UI(ID_MARK_PARAM, OnUpdateMarkCmd)
ON_MESSAGE(WM_GLOBAL_SHORTCUT, OnGlobalHotKey)
ON_MESSAGE(WM_IO_MARK, OnIoMark)
ON_MESSAGE(WM_DOOR_OPEN, OnDoorOpen)
ON_MESSAGE(WM_STOP_MARK_NOTICE, OnStopMarkMsg)
ON_MESSAGE(WM_MARK_ERROR, OnMarkError)
ON_MESSAGE(WM_CARD_OFFLINE, OnCardOffline)
ON_MESSAGE(WM_ZERO_RETURN_FAILED, OnZeroReturnFailed)
ON_MESSAGE(WM_RESET_DEVICE_LIST, OnResetDeviceList)
ON_MESSAGE(WM_SET_CUR_DEV, OnSetCurDevID)
ON_MESSAGE(WM_MARK_DATA, OnMarkData)
ON_MESSAGE(WM_UDP_DEVICE_CHANGED, OnUDPDeviceChanged)
ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
ON_MESSAGE(AFX_WM_TOOLBARMENU, OnToolbarContextMenu)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateFileNew)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateFileOpen)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateFileSaveAs)
ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE, OnUpdateFileClose)
ON_COMMAND(46001, OnGenerateGCode)
ON_COMMAND(32913, OnEditToDashed)
ON_COMMAND(32899, OnModiSort)
ON_COMMAND(32828, OnModiTransform)
ON_UPDATE_COMMAND_UI(32828, OnUpdateModiTransform)
ON_UPDATE_COMMAND_UI(32899, OnUpdateModiSort)
ON_UPDATE_COMMAND_UI(32913, OnUpdateEditToDashed)
ON_COMMAND_RANGE(32990, 32992, OnSerialStep)
ON_COMMAND(46054, OnSqlTextReset)
ON_UPDATE_COMMAND_UI_RANGE(32990, 32992, OnUpdateSerialStep)
ON_UPDATE_COMMAND_UI(46054, OnUpdateSerialStep)
ON_UPDATE_COMMAND_UI(46001, OnUpdateGenerateGCode)
ON_COMMAND(ID_WINDOW_MANAGER, OnWindowManager)
ON_COMMAND(ID_VIEW_CUSTOMIZE, OnViewCustomize)
ON_MESSAGE(AFX_WM_CREATETOOLBAR, OnToolbarCreateNew)
ON_COMMAND_RANGE(59392, 59392, OnViewBar)
ON_COMMAND_RANGE(31001, 31003, OnViewBar)
ON_COMMAND_RANGE(31005, 31005, OnViewBar)
ON_COMMAND_RANGE(31008, 31008, OnViewBar)
ON_COMMAND_RANGE(32043, 32043, OnViewBar)
ON_COMMAND_RANGE(32054, 32054, OnViewBar)
ON_COMMAND_RANGE(32056, 32056, OnViewBar)
ON_COMMAND_RANGE(32061, 32061, OnViewBar)
ON_COMMAND_RANGE(32072, 32072, OnViewBar)
ON_COMMAND_RANGE(46085, 46085, OnViewBar)
ON_UPDATE_COMMAND_UI_RANGE(59392, 59393, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(31001, 31003, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(31005, 31005, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(31008, 31008, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(32043, 32043, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(32054, 32054, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(32056, 32056, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(32061, 32061, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(32072, 32072, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(46085, 46085, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(57664, 57664, OnUpdateHelpItem)
ON_UPDATE_COMMAND_UI_RANGE(46077, 46077, OnUpdateHelpItem)
ON_UPDATE_COMMAND_UI_RANGE(46016, 46016, OnUpdateHelpItem)
ON_UPDATE_COMMAND_UI_RANGE(40020, 40020, OnUpdateHelpItem)
END_MESSAGE_MAP()

// The button ids of the frame's toolbar resources (0 = separator).
void kvt::frame::RegisterToolBarResources()
{
    kvt::RegisterToolBarResource(IDR_MAINFRAME,
                                 {57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57643, 57644, 0, 32970});
    kvt::RegisterToolBarResource(IDR_TOOLBAR_ALIGN, {32837, 32838, 32840, 32841, 32842, 32839, 32843, 40029, 40030});
    kvt::RegisterToolBarResource(IDR_TOOLBAR_ASSIST, {32862, 32863, 32864, 32865, 32795, 32912, 0, 32844, 32847, 32848,
                                                      32849, 32850, 32853, 32854, 32899, 0, 32020, 32021, 32022});
    kvt::RegisterToolBarResource(IDR_TOOLBAR_ZOOM, {32809, 32811, 32812, 32813, 32814, 32815, 32816});
    kvt::RegisterToolBarResource(IDR_TOOLBAR_DRAW, {32787, 32788, 32876, 32789, 32790, 32792, 32799, 32800, 32801,
                                                    32802, 32817, 32803, 32804, 32805, 32807, 32818, 45050, 32967});
    kvt::RegisterToolBarResource(IDR_TOOLBAR_NODEEDIT, {40100, 40101, 40102, 40103, 40104, 40105, 40106, 40107, 40108,
                                                        40109, 40110, 40111, 40112});
    kvt::RegisterToolBarResource(IDR_TOOLBAR_SORT, {32949, 32950, 32951, 32952});
}

CMainFrame::CMainFrame()
{
    m_pShortCutMgr = std::make_unique<ShortCutMgr>();
    m_strLoginUser = LangText(L"IDS_ADMIN");
    m_pMtxCntInDev = CreateMutexW(nullptr, FALSE, L"mtxCntInDev");
    m_pMtxInitCardEvent = CreateMutexW(nullptr, FALSE, L"m_mtxInitCardEvent");
    CFrameTimerLogic::Callbacks callbacks;
    callbacks.setTimer = [this](UINT_PTR id, UINT ms) { SetTimer(id, ms, nullptr); };
    callbacks.killTimer = [this](UINT_PTR id) { KillTimer(id); };
    callbacks.isAutoSaveAllowed = [this] { return m_bAutoSaveAllowed != 0; };
    callbacks.checkAutoSaves = [this] {
        for (CDocument* doc : GetAllDocs())
            if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
                d->CheckAutoSave();
    };
    callbacks.pollTcp = [] { CTcpMark::GetInstance()->Poll(); };
    m_pTimerLogic = std::make_unique<CFrameTimerLogic>(std::move(callbacks));
    m_pViewLink = std::make_unique<CViewFrameLink>(this);
    CViewFrameCalls::Install(m_pViewLink.get());
    // Menus show the keys bound now, beside the items that do the same.
    kvt::SetMenuKeyTextSource([this](UINT nID) -> std::wstring {
        const tagFuncUID uid = FrameShortCutOfCommand(nID);
        if (!uid || !m_pShortCutMgr)
            return {};
        WORD modifier = 0;
        const WORD key = m_pShortCutMgr->GetKeyByFuncId(uid, modifier);
        return BaseShortCutMgr::GetKeyAndModifierName(key, modifier).GetString();
    });
}

CMainFrame::~CMainFrame()
{
    StopMarking();
    CTcpMark::ShutdownInstance();  // also when the window was never destroyed
    CViewFrameCalls::Install(nullptr);
    kvt::SetMenuKeyTextSource({});
    CloseHandle(m_pMtxCntInDev);
    CloseHandle(m_pMtxInitCardEvent);
    m_pMtxCntInDev = m_pMtxInitCardEvent = nullptr;
    for (auto& [task, event] : m_mapDeviceEvents)
        CloseHandle(event);
    m_mapDeviceEvents.clear();
    if (m_pMarkMgr)
        SwitchLaserSource(false);
    if (m_pDlgMulStatus)
        m_pDlgMulStatus->DestroyWindow();  // clears the pointer
    if (m_pDlgWait && m_pDlgWait->m_hWnd)
        m_pDlgWait->DestroyWindow();
    m_pDlgWait.reset();
    if (m_pDlgIOState && m_pDlgIOState->m_hWnd)
        m_pDlgIOState->DestroyWindow();
    m_pDlgIOState.reset();
    m_pShortCutMgr.reset();
    // Workers the close did not join: a bounded join each, never a kill.
    for (HANDLE* h : {&m_hIoStateThread, &m_hIoTestThread, &m_hLaserAlarmThread})
        if (*h && !JoinWorker(*h, 5000))
            Log(1, L"CMainFrame worker thread did not end");
    // The card service's poll thread must be gone before the statics it reads.
    CFrameCardService::Get().StopCardService();
    for (CBaseShape* shape : m_listClipboard) {
        shape->FreeShapePtr();
        delete shape;
    }
    m_listClipboard.clear();
    UnloadTwain();
}

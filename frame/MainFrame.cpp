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
#include "FrameMenus.h"
#include "Files.h"
#include "FrameShortCuts.h"
#include "FrameMarkState.h"
#include "FrameTimerLogic.h"
#include "IniFile.h"
#include "KeyState.h"
#include "Lang.h"
#include "Logger.h"
#include "MDIChildWnd.h"
#include "MainFrameRules.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "Menu.h"
#include "ModuleFolder.h"
#include "OrvCADView.h"
#include "OnUi.h"
#include "ParaMgr.h"
#include "OrvCADApp.h"
#include "OrvCADDoc.h"
#include "SplashWnd.h"
#include "TcpMark.h"
#include "ToolBarIcons.h"
#include "UiTextSource.h"
#include "UiThread.h"
#include "UserRights.h"
#include "View.h"

IMPLEMENT_DYNAMIC(CMainFrame, CBaseFrame)

BEGIN_MESSAGE_MAP(CMainFrame, CBaseFrame)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_COPYDATA()
ON_MESSAGE(WM_REFRESH_ACTIVE_DOC, OnRefreshActiveDoc)
ON_MESSAGE(WM_SAVE_MODIFIED_DOCS, OnSaveModifiedDocs)
ON_MESSAGE(AFX_WM_CHANGING_ACTIVE_TAB, OnChangingActiveTab)
ON_MESSAGE(AFX_WM_CHANGE_ACTIVE_TAB, OnChangeActiveTab)
ON_MESSAGE(0x805, OnAnswerZero)
ON_MESSAGE(WM_COM_DATA, OnComData)
ON_COMMAND(ID_LASER_MARK, OnLaserMark)
ON_COMMAND(ID_MULTI_MARK, OnMultiMark)
ON_COMMAND(ID_MULTI_REDLIGHT, OnMultiRedLight)
ON_COMMAND(ID_MARK_PARAM, OnMarkParam)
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

namespace {

const wchar_t* const kConfigFile = L"config/KvtCAD.cfg";
// The marking pane's height at 96 dpi: its title, two rows of controls and the status line.
constexpr int kMarkMcdPaneHeight = 112;
constexpr int kUserToolBarCount = ID_USER_TOOLBAR_LAST - ID_USER_TOOLBAR_FIRST + 1;

CString LangText(const wchar_t* key) { return CLang::Instance()->GetString(key); }

void Log(int level, const wchar_t* text) { CLogger::Instance()->Log(level, L"%s", text); }

COrvCADApp* App() { return dynamic_cast<COrvCADApp*>(AfxGetApp()); }

const tagSysPar& SysPar() { return CParaMgr::Instance()->m_SysPar; }

// The button ids of the frame's toolbar resources (0 = separator).
void RegisterToolBarResources() {
    kvt::RegisterToolBarResource(IDR_MAINFRAME, {57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57643, 57644, 0, 32970});
    kvt::RegisterToolBarResource(IDR_TOOLBAR_ALIGN, {32837, 32838, 32840, 32841, 32842, 32839, 32843, 40029, 40030});
    kvt::RegisterToolBarResource(IDR_TOOLBAR_ASSIST, {32862, 32863, 32864, 32865, 32795, 32912, 0, 32844, 32847,
                                                      32848, 32849, 32850, 32853, 32854, 32899, 0, 32020, 32021, 32022});
    kvt::RegisterToolBarResource(IDR_TOOLBAR_ZOOM, {32809, 32811, 32812, 32813, 32814, 32815, 32816});
    kvt::RegisterToolBarResource(IDR_TOOLBAR_DRAW, {32787, 32788, 32876, 32789, 32790, 32792, 32799, 32800, 32801,
                                                    32802, 32817, 32803, 32804, 32805, 32807, 32818, 45050, 32967});
    kvt::RegisterToolBarResource(IDR_TOOLBAR_NODEEDIT, {40100, 40101, 40102, 40103, 40104, 40105, 40106, 40107,
                                                        40108, 40109, 40110, 40111, 40112});
    kvt::RegisterToolBarResource(IDR_TOOLBAR_SORT, {32949, 32950, 32951, 32952});
}

}  // namespace

CMainFrame::CMainFrame() {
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
}

CMainFrame::~CMainFrame() {
    StopMarking();
    CTcpMark::ShutdownInstance();  // also when the window was never destroyed
    CViewFrameCalls::Install(nullptr);
    CloseHandle(m_pMtxCntInDev);
    CloseHandle(m_pMtxInitCardEvent);
    m_pMtxCntInDev = m_pMtxInitCardEvent = nullptr;
    for (auto& [task, event] : m_mapDeviceEvents)
        CloseHandle(event);
    m_mapDeviceEvents.clear();
    if (m_pMarkMgr)
        SwitchLaserSource(false);
    if (m_pDlgIOState && m_pDlgIOState->m_hWnd)
        m_pDlgIOState->DestroyWindow();
    m_pDlgIOState.reset();
    m_pShortCutMgr.reset();
    // Workers the close did not join: a bounded join each, never a kill.
    for (HANDLE* h : {&m_hIoStateThread, &m_hIoTestThread, &m_hLaserAlarmThread})
        if (*h && !JoinWorker(*h, 5000))
            Log(1, L"CMainFrame worker thread did not end");
    // The card service's poll thread must be gone before the statics it reads.
    if (IsLinked(&StopCardService))
        StopCardService();
    for (CBaseShape* shape : m_listClipboard) {
        shape->FreeShapePtr();
        delete shape;
    }
    m_listClipboard.clear();
    UnloadTwain();
}

// ---------------------------------------------------------------- creation

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style = 0x1CF8000;  // overlapped window, maximised, document name in the title
    return TRUE;
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    // The frame's own menu (no document open) unless the application gave one.
    kvt::frame::RegisterNoDocumentMenu(nIDResource);
    if (!CBaseFrame::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    // The user's toolbars came back with the saved state: their buttons
    // take their pictures, the bars their customise button.
    for (int i = 0; i < kUserToolBarCount; ++i)
        if (CMFCToolBar* user = GetUserToolBarByIndex(i)) {
            SetToolBarIcons(*user);
            user->EnableCustomizeButton(TRUE, ID_VIEW_CUSTOMIZE, LangText(L"IDS_CUSTOMIZED"));
        }
    // The frame's style asks for a maximised window.
    CREATESTRUCT cs{};
    PreCreateWindow(cs);
    if (cs.style & 0x01000000u)
        kvt::OnUiVoid([&] {
            if (QMainWindow* mw = GetMainWindow())
                mw->setWindowState(mw->windowState() | Qt::WindowMaximized);
        });
    if (m_paneObjToolBar.m_hWnd) {
        DockPane(&m_paneObjToolBar);
        if (m_paneObjToolBar.IsVisible() && m_wndDrawBar.IsVisible())
            ShowPane(&m_wndDrawBar, FALSE, FALSE, TRUE);
    }
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    m_bDevicesMayOpen = ReadDevicesMayOpen("./Config.ini");
    Trace(L"DevicesMayOpen");

    // The one marking manager, made before the base frame's creation.
    static std::unique_ptr<CMarkMgr> s_pMarkMgr;
    if (!s_pMarkMgr)
        s_pMarkMgr = std::make_unique<CMarkMgr>();
    m_pMarkMgr = s_pMarkMgr.get();
    Trace(L"MarkMgr");
    // The manager's links to the drawing shapes and the network cards,
    // before any card opens or the first mark.
    if (IsLinked(&InstallMarkShapes))
        InstallMarkShapes();
    if (IsLinked(&InstallMarkNetCards))
        InstallMarkNetCards();
    Trace(L"MarkLinks");

    if (CBaseFrame::OnCreate(lpCreateStruct) == -1)
        return -1;
    Trace(L"BaseCreate");
    StartMarking();

    StartPreloadFonts();
    Trace(L"PreloadFonts");
    const CString exeDir = CoreProgramFolder();
    if (PathFileExistsW(exeDir + L"res/login.bmp")) {
        ShowSplashScreen(this);
        Trace(L"Splash");
    }

    const tagSysPar& sys = SysPar();
    if (!sys.strStartProgram.IsEmpty()) {
        if (PathFileExistsW(sys.strStartProgram)) {
            ExeAttachPrag(sys.strStartProgram);
        } else {
            CString text;
            text.Format(LangText(L"IDS_FILE_NOTEXIST"), sys.strStartProgram.GetString());
            MessageBox(text, LangText(L"AFX_IDS_APP_TITLE"), MB_ICONEXCLAMATION);
        }
        Trace(L"StartProgram");
    }

    m_pMarkMgr->SetParam(CParaMgr::Instance());
    Trace(L"SetParam");

    if (sys.bDeviceService && m_bDevicesMayOpen && sys.bDeviceSetupDone) {
        InitDevices();
        Trace(L"InitDevices");
    }

    const CString program = CString(kvt::ProgramFile().c_str());
    const CString icon = exeDir + L"res/logo32.ico";
    const bool qdx = RegisterFileType(L".qdx", program, L"Orv Cad FILE", icon, L"Orv Cad FILE");
    Log(qdx ? 3 : 2, qdx ? L"registe qdx file format succeed..." : L"registe qdx file format failed...");
    const bool qdxx = RegisterFileType(L".qdxx", program, L"New Orv Cad FILE", icon, L"New Orv Cad FILE");
    Log(qdxx ? 3 : 2, qdxx ? L"registe qdxx file format succeed..." : L"registe qdxx file format failed...");
    Trace(L"FileTypes");

    SetForegroundWindow();
    CMFCToolBar::m_bAltCustomization = TRUE;
    CMDITabInfo tabs;
    tabs.m_style = CMFCTabCtrl::STYLE_3D_ONENOTE;
    tabs.m_bActiveTabCloseButton = TRUE;
    tabs.m_bAutoColor = TRUE;
    tabs.m_bDocumentMenu = TRUE;
    EnableMDITabbedGroups(TRUE, tabs);
    EnableMDITabs(TRUE, TRUE, CMFCTabCtrl::LOCATION_TOP, TRUE, CMFCTabCtrl::STYLE_3D_SCROLLED, FALSE, TRUE);
    Trace(L"MDITabs");

    if (COrvCADApp* app = App())
        SetLoginUserName(app->m_strLoginUser);
    InitUserPower();
    Trace(L"UserPower");

    if (!CreateToolBars())
        return -1;
    SetToolBarCaptions();
    InitUserToolbars(nullptr, ID_USER_TOOLBAR_FIRST, ID_USER_TOOLBAR_LAST);
    Trace(L"ToolBars");

    static const UINT indicators[] = {0, ID_INDICATOR_STATUS, ID_INDICATOR_MOUSE, ID_INDICATOR_ZOOM,
                                      ID_INDICATOR_NUM, ID_INDICATOR_CAPS};
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, ID_STATUSBAR) ||
        !m_wndStatusBar.SetIndicators(indicators, 6)) {
        Log(1, L"Failed to create status bar\n");
        return -1;
    }
    const auto widths = StatusPaneWidths(GetDpiScale());
    for (int i = 0; i < 6; ++i)
        m_wndStatusBar.SetPaneInfo(i, indicators[i], 0, widths[i]);
    m_wndStatusBar.SetPaneText(1, LangText(L"IDS_STATUS"));
    m_wndStatusBar.SetPaneText(2, LangText(L"IDS_MOUSE_XY"));
    m_wndStatusBar.SetPaneText(3, LangText(L"IDS_ZOOM_SCALE") + L":1.000");
    Trace(L"StatusBar");

    for (CMyMFCToolBar* bar : {&m_wndToolBar, &m_wndAlignBar, &m_wndAssistBar, &m_wndZoomBar, &m_wndDrawBar,
                               &m_wndNodeEditBar, &m_wndSortBar})
        bar->EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    EnableAutoHidePanes(CBRS_ALIGN_ANY);

    ApplyAppLook(sys.nAppLook);
    Trace(L"AppLook");

    m_bHasFocusTool = PathFileExistsW(exeDir + L"Tool/Hollisk.exe") ? 1 : 0;
    GetMarkMcdDlg()->SetMarkMgr(m_pMarkMgr);
    if (!CreateDockingPanes())
        return -1;
    Trace(L"Panes");

    m_paneObjList.EnableDocking(CBRS_ALIGN_ANY);
    m_paneObjProp.EnableDocking(CBRS_ALIGN_ANY);
    m_paneMarkOpr.EnableDocking(CBRS_ALIGN_ANY);
    m_paneMarkMcd.EnableDocking(CBRS_ALIGN_ANY);
    m_paneOffset.EnableDocking(CBRS_ALIGN_TOP);
    m_paneObjToolBar.EnableDocking(CBRS_ALIGN_LEFT);
    DockPane(&m_paneObjProp);
    DockPane(&m_paneObjList);
    DockPane(&m_paneMarkOpr);
    DockPane(&m_paneMarkMcd);
    DockPane(&m_paneObjToolBar);
    if (m_bHasFocusTool && m_paneFocus.m_hWnd) {
        m_paneFocus.EnableDocking(CBRS_ALIGN_ANY);
        DockPane(&m_paneFocus);
        m_paneFocus.DockToWindow(&m_paneMarkOpr, CBRS_ALIGN_BOTTOM);
    }
    AddPane(&m_paneOffset);
    m_wndToolBar.SetWindowText(LangText(L"IDS_STANDARD"));
    m_paneMarkOpr.SetWindowText(LangText(L"IDS_VIEW_MARKOPR"));
    // The object list above the property pane, in a column right of the tool pane.
    m_paneObjList.DockToWindow(&m_paneObjToolBar, CBRS_ALIGN_RIGHT);
    m_paneObjProp.DockToWindow(&m_paneObjList, CBRS_ALIGN_BOTTOM);
    EnableDocking(CBRS_ALIGN_ANY);
    ShowPane(&m_wndDrawBar, FALSE, FALSE, TRUE);
    EnableWindowsDialog(ID_WINDOW_MANAGER, L"", TRUE);
    // The panes take their creation sizes once the window is laid out.
    const float s = GetDpiScale();
    QPointer<QMainWindow> window = GetMainWindow();
    QPointer<QDockWidget> list = m_paneObjList.GetDockWidget(), prop = m_paneObjProp.GetDockWidget(),
                          opr = m_paneMarkOpr.GetDockWidget(), mcd = m_paneMarkMcd.GetDockWidget();
    kvt::PostToUiThread([=] {
        if (!window || !list || !prop || !opr || !mcd)
            return;
        window->resizeDocks({list, prop, opr}, {int(190 * s), int(190 * s), int(205 * s)}, Qt::Horizontal);
        window->resizeDocks({list, prop}, {150, 550}, Qt::Vertical);
        window->resizeDocks({mcd}, {int(kMarkMcdPaneHeight * s)}, Qt::Vertical);
    });
    // The left column runs down to the status bar: every drawing tool shows
    // at 768 pixels; the marking pane keeps the width of its controls.
    kvt::OnUiVoid([&] { window->setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea); });
    RecalcLayout();
    SetMenuCaptions(true);
    Trace(L"Docking");

    ArmDocumentTimers();
    Trace(L"Timers");

    InitTwain(m_hWnd);
    if (!m_hTwainDLL || !m_pDSMProc)
        MessageBox(CLang::Instance()->GetString(L"IDS_TWAIN_LOAD_FAIL"));
    Trace(L"Twain");

    CTcpMark::GetInstance()->Init(this);
    SetTimer(ID_TIMER_TCP_POLL, CFrameTimerLogic::kTcpPollMs, nullptr);
    Trace(L"RemoteServer");

    RegisterUsbNotification();
    Trace(L"UsbNotification");
    SetCurDevID(GetCurDevID());

    StartWorkers();
    Trace(L"Workers");

    SwitchLaserSource(true);

    RegisterShortCuts();
    InstallFrameShortCuts(*GetShortCutMgr(), s_nDefaultShortCutSnapID);
    Trace(L"ShortCuts");

    if (sys.bDeviceService) {
        if (IsLinked(&SetNeedFindCard))
            SetNeedFindCard(!sys.bDeviceSetupDone);
        m_pMarkMgr->UDPInit(m_hWnd, WM_UDP_DEVICE_CHANGED);
        Trace(L"UDPInit");
    }

    if (IsLinked(&NewDlgIOState)) {
        m_pDlgIOState.reset(NewDlgIOState(this));
        if (m_pDlgIOState && m_pDlgIOState->Create(329, nullptr))
            m_pDlgIOState->ShowWindow(SW_HIDE);
        Trace(L"IOState");
    }
    return 0;
}

bool CMainFrame::CreateToolBars() {
    RegisterToolBarResources();
    if (!m_wndMenuBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, ID_MENUBAR))
        return false;
    struct Bar {
        CMyMFCToolBar* pBar;
        UINT nID;
        UINT nRes;
        bool bVisible;
    } bars[] = {
        {&m_wndToolBar, IDW_TOOLBAR_STANDARD, IDR_MAINFRAME, true},
        {&m_wndAlignBar, IDW_TOOLBAR_ALIGN, IDR_TOOLBAR_ALIGN, true},
        {&m_wndAssistBar, IDW_TOOLBAR_ASSIST, IDR_TOOLBAR_ASSIST, true},
        {&m_wndZoomBar, IDW_TOOLBAR_ZOOM, IDR_TOOLBAR_ZOOM, true},
        {&m_wndDrawBar, IDW_TOOLBAR_DRAW, IDR_TOOLBAR_DRAW, true},
        {&m_wndNodeEditBar, IDW_TOOLBAR_NODEEDIT, IDR_TOOLBAR_NODEEDIT, false},
        {&m_wndSortBar, IDW_TOOLBAR_SORT, IDR_TOOLBAR_SORT, false},
    };
    bool ok = true;
    for (const Bar& bar : bars) {
        const DWORD style = WS_CHILD | CBRS_GRIPPER | CBRS_ALIGN_ANY | CBRS_TOOLTIPS | CBRS_FLYBY |
                            CBRS_SIZE_DYNAMIC | (bar.bVisible ? WS_VISIBLE : 0);
        if (!bar.pBar->CreateEx(this, TBSTYLE_FLAT, style, RECT{1, 1, 1, 1}, bar.nID)) {
            if (bar.pBar == &m_wndSortBar)
                return false;
            ok = false;
            continue;
        }
        const bool loaded = bar.pBar->LoadToolBar(bar.nRes) != FALSE;
        if (loaded)
            SetToolBarIcons(*bar.pBar);
        ok = loaded && ok;
    }
    return ok;
}

void CMainFrame::SetToolBarCaptions() {
    EnableDocking(CBRS_ALIGN_ANY);
    m_wndMenuBar.SetWindowText(LangText(L"MENU_VIEW_SYS"));
    m_wndToolBar.SetWindowText(LangText(L"IDS_STANDARD"));
    m_wndToolBar.EnableCustomizeButton(TRUE, ID_VIEW_CUSTOMIZE, LangText(L"IDS_CUSTOMIZED"));
    m_wndAlignBar.SetWindowText(LangText(L"MENU_VIEW_ALL"));
    m_wndAssistBar.SetWindowText(LangText(L"MENU_VIEW_ASS"));
    m_wndZoomBar.SetWindowText(LangText(L"MENU_VIEW_ZOOM"));
    m_wndDrawBar.SetWindowText(LangText(L"MENU_Draw_TOOL_BAR"));
    m_wndNodeEditBar.SetWindowText(LangText(L"MENU_TOOL_EDIT"));
    m_wndSortBar.SetWindowText(LangText(L"MENU_MODI_RESORT_BAR"));
    if (m_pMarkMgr) {
        ApplyDefaultToolBarLayout();
        CBaseMarkMgr::InstanceOfIni(kConfigFile).SetInt(L"SYSPAR", L"bFirstInitToolBar", 0);
    }
}

void CMainFrame::ApplyDefaultToolBarLayout() {
    DockPane(&m_wndToolBar, AFX_IDW_DOCKBAR_TOP);
    DockPane(&m_wndDrawBar, AFX_IDW_DOCKBAR_LEFT);
    for (CMyMFCToolBar* bar : {&m_wndZoomBar, &m_wndAssistBar, &m_wndAlignBar, &m_wndNodeEditBar, &m_wndSortBar})
        DockPane(bar, AFX_IDW_DOCKBAR_TOP);
}

void CMainFrame::SetMenuCaptions(bool bNoDocument) {
    static const wchar_t* const noDoc[] = {L"IDS_MENU_FILE", L"MENU_VIEW_STATUS_BAR", L"MENU_AXIS",
                                           L"MENU_VIEW", L"MENU_CALIB", L"MENU_HELP"};
    static const wchar_t* const withDoc[] = {L"IDS_MENU_FILE", L"MENU_DRAW", L"MENU_EDIT", L"MENU_MODI",
                                             L"MENU_SPECIAL", L"MENU_VIEW_STATUS_BAR", L"MENU_AXIS",
                                             L"MENU_LASER", L"MENU_VIEW", L"MENU_CALIB", L"MENU_HELP"};
    CMenu* menu = GetMenu();
    if (!menu)
        return;
    // The menu bar here has no system button of a maximised child: the
    // captions start at item 0 in both sets.
    const wchar_t* const* keys = bNoDocument ? noDoc : withDoc;
    const int count = bNoDocument ? 6 : 11;
    for (int i = 0; i < count && i < menu->GetMenuItemCount(); ++i) {
        if (CMenu* sub = menu->GetSubMenu(i))
            menu->ModifyMenu(i, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub->m_hMenu), LangText(keys[i]));
        else
            menu->ModifyMenu(i, MF_BYPOSITION | MF_STRING, menu->GetMenuItemID(i), LangText(keys[i]));
    }
    DrawMenuBar();
    Invalidate();
    UpdateWindow();
}

void CMainFrame::OnUpdateFrameMenu(HMENU hMenuAlt) {
    const HMENU before = GetMenu() ? GetMenu()->m_hMenu : nullptr;
    CMDIFrameWndEx::OnUpdateFrameMenu(hMenuAlt);
    // The frame's own menu stands while no document is open, the template's
    // while one is (switched by the child frames' activation and close).
    if (CMenu* menu = GetMenu(); menu && menu->m_hMenu != before)
        SetMenuCaptions(menu->m_hMenu == m_hMenuDefault);
}

void CMainFrame::ApplyAppLook(int nLook) {
    if (m_bAppLookApplied && nLook == m_nAppLook)
        return;
    m_bAppLookApplied = true;
    m_nAppLook = nLook;
    // Qt docks have no docking markers to choose: the smart docking mode of
    // the look has no counterpart here.
    kvt::OnUiVoid([&] {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (QStyle* style = QStyleFactory::create(kvt::frame::AppLookStyleName(nLook)))
            app->setStyle(style);
        // After the style, which brings its own palette.
        QApplication::setPalette(kvt::frame::AppLookPalette(nLook));
        if (QWidget* w = GetWidget()) {
            w->update();
            for (QWidget* child : w->findChildren<QWidget*>())
                child->update();
        }
        QApplication::restoreOverrideCursor();
    });
    m_bRedraw = 1;
}

BOOL CMainFrame::CreateDockingPanes() {
    const float s = GetDpiScale();
    const DWORD child = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const DWORD visible = child | WS_VISIBLE;
    auto rect = [](int cx, int cy) { return RECT{0, 0, cx, cy}; };
    if (!m_paneObjList.Create(LangText(L"IDS_VIEW_OBJLIST"), this, rect(int(190 * s), 150), TRUE, ID_PANE_OBJLIST,
                              visible | CBRS_LEFT, 0, AFX_CBRS_RESIZE))
        return FALSE;
    if (!m_paneObjProp.Create(LangText(L"IDS_VIEW_OBJPROP"), this, rect(int(190 * s), 550), TRUE, ID_PANE_OBJPROP,
                              visible | CBRS_LEFT, 0, AFX_CBRS_RESIZE))
        return FALSE;
    if (!m_paneMarkOpr.Create(LangText(L"IDS_VIEW_MARKOPR"), this, rect(int(205 * s), 600), TRUE, ID_PANE_MARKOPR,
                              visible | CBRS_RIGHT, 0, AFX_CBRS_RESIZE))
        return FALSE;
    if (m_bHasFocusTool &&
        !m_paneFocus.Create(LangText(L"IDS_VIEW_DUIJIAO"), this, rect(210, 200), TRUE, ID_PANE_DUIJIAO,
                            visible | CBRS_RIGHT, 0, AFX_CBRS_FLOAT | AFX_CBRS_AUTOHIDE | AFX_CBRS_RESIZE | AFX_CBRS_CLOSE))
        return FALSE;
    if (!m_paneMarkMcd.Create(L"", this, rect(600, int(kMarkMcdPaneHeight * s)), FALSE, ID_PANE_MARKMCD, visible | CBRS_BOTTOM, 0,
                              AFX_CBRS_RESIZE))
        return FALSE;
    if (!m_paneOffset.Create(L"", this, rect(300, int(30 * s)), TRUE, ID_PANE_OFFSET, child | CBRS_TOP, 0,
                             AFX_CBRS_FLOAT | AFX_CBRS_AUTOHIDE | AFX_CBRS_RESIZE | AFX_CBRS_CLOSE))
        return FALSE;
    const int x = int(200 * s);
    if (!m_paneObjToolBar.Create(L"", this, RECT{x, 0, x + CObjToolBar::kWidth, 700}, FALSE, ID_PANE_OBJTOOLBAR,
                                 visible | CBRS_LEFT, 0, AFX_CBRS_RESIZE))
        return FALSE;
    if (COrvCADApp* app = App())
        SetPaneIcons(app->m_bHiColorIcons);
    return TRUE;
}

void CMainFrame::SetPaneIcons(BOOL) {
    // The pane icons of the resources are left to the look of the platform.
}

float CMainFrame::GetDpiScale() {
    return kvt::OnUi<float>([] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return 1.0f;
        return DpiScaleFor(int(screen->logicalDotsPerInchX() + 0.5), int(screen->logicalDotsPerInchY() + 0.5));
    });
}

bool CMainFrame::InitUserPower() {
    if (!m_pMarkMgr)
        return false;
    CUserRights rights;
    rights.Fill(*GetIniFilePtr(), m_strLoginUser);
    m_nUserLevel = rights.m_nUserLevel;
    m_nUserIndex = rights.m_nUserIndex;
    m_vecPower = std::move(rights.m_vecPower);
    return true;
}

void CMainFrame::ArmDocumentTimers() {
    const tagSysPar& sys = SysPar();
    if (sys.bAutoSave)
        SetTimer(ID_TIMER_AUTOSAVE, UINT(sys.nAutoSaveMinutes) * 60000u, nullptr);
    SetTimer(ID_TIMER_CFG_BACKUP, CFrameTimerLogic::kBackupPeriodMs, nullptr);
}

void CMainFrame::StartWorkers() {
    m_bRun = 1;
    struct Worker {
        unsigned (*proc)(void*);
        HANDLE* handle;
    } workers[] = {{IoStateThreadProc, &m_hIoStateThread},
                   {IoTestThreadProc, &m_hIoTestThread},
                   {LaserAlarmThreadProc, &m_hLaserAlarmThread}};
    for (const Worker& w : workers)
        if (IsLinked(w.proc) && !*w.handle)
            *w.handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, w.proc, this, 0, nullptr));
}

bool CMainFrame::JoinWorker(HANDLE& hThread, DWORD nTimeoutMs) {
    if (!hThread)
        return true;
    m_bRun = 0;
    // A worker may send to this window meanwhile: keep the UI's messages flowing.
    const HANDLE h = hThread;
    const DWORD result =
        kvt::WaitWhilePumping([h] { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }, nTimeoutMs);
    if (result != WAIT_OBJECT_0)
        return false;
    CloseHandle(hThread);
    hThread = nullptr;
    return true;
}

void CMainFrame::SwitchLaserSource(bool bOn) {
    if (!m_pMarkMgr || !IsLinked(&LaserSourceSwitch))
        return;
    const tagZdcPar* p = m_pMarkMgr->GetZdcParByDev(m_strCurDevID);
    if (!p || !p->nLaserCtrlEnable || (bOn && p->nLaserHold != 0))
        return;
    const int result = LaserSourceSwitch(p, bOn);
    if (bOn)
        Log(3, result < 0    ? L"CMainFrame StartCtrl FAIL"
               : result > 0 ? L"CMainFrame OperatorCtrl SUCCESS"
                            : L"CMainFrame OperatorCtrl FAIL");
    else
        Log(3, result < 0 ? L"CMainFrame Quit StartCtrl FAIL" : L"CMainFrame StopCtrl...");
}

// ------------------------------------------------------------------- close

bool CMainFrame::IsClosing() const { return m_pMarkMgr && m_pMarkMgr->m_byClosing != 0; }

bool CMainFrame::AreWorkersRunning() const {
    return m_hIoStateThread || m_hIoTestThread || m_hLaserAlarmThread;
}

bool CMainFrame::CloseAllDocuments() {
    for (;;) {
        const std::vector<CDocument*> docs = GetAllDocs();
        if (docs.empty())
            return true;
        CDocument* doc = docs.front();
        if (doc->IsModified() && !IsHaveUserPower(1))
            doc->SetModifiedFlag(FALSE);  // without the right to save, the changes go
        if (doc->IsModified()) {
            const int answer =
                MessageBox(doc->GetTitle() + LangText(L"IDS_SAVE_OR_NOT"), AfxGetAppName(), MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                return false;
            if (answer == IDNO) {
                doc->SetModifiedFlag(FALSE);
            } else if (!doc->DoFileSave()) {
                if (MessageBox(LangText(L"IDC_GIVE_UP_SAVE") + doc->GetTitle() + L" ?", AfxGetAppName(), MB_YESNO) != IDYES)
                    return false;
                doc->SetModifiedFlag(FALSE);
            }
        }
        const std::vector<CView*>& views = doc->GetViews();
        if (CFrameWnd* frame = views.empty() ? nullptr : views.front()->GetParentFrame())
            frame->SendMessage(WM_CLOSE);
        const std::vector<CDocument*> after = GetAllDocs();
        if (std::find(after.begin(), after.end(), doc) != after.end())
            return false;
    }
}

void CMainFrame::OnClose() {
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

void CMainFrame::OnDestroy() {
    // The server's threads post to this frame: they end before it goes.
    CTcpMark::ShutdownInstance();
    CBaseFrame::OnDestroy();
}

BOOL CMainFrame::SaveModifiedDocument(CDocument* pDoc) {
    if (!pDoc || !pDoc->IsModified())
        return TRUE;
    CString text;
    text.Format(kvt::UiFormat(L"AFX_IDP_ASK_TO_SAVE", L"Save changes to %s?"), pDoc->GetTitle().GetString());
    switch (MessageBox(text, AfxGetAppName(), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
        // The marking commands rely on the saved file: a failed save is a failure.
        return pDoc->DoFileSave();
    case IDNO:
        return TRUE;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------- frame messages

void CMainFrame::OnTimer(UINT_PTR nIDEvent) { m_pTimerLogic->OnTimer(nIDEvent); }

bool CMainFrame::PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_hWnd && PostMessage(message, wParam, lParam);
}

LRESULT CMainFrame::OnComData(WPARAM wParam, LPARAM lParam) {
    std::unique_ptr<char[]> data(reinterpret_cast<char*>(wParam));
    CTcpMark::GetInstance()->OnComData(data.get(), int(lParam));
    return 0;
}

LRESULT CMainFrame::OnAnswerZero(WPARAM, LPARAM) { return 0; }

void CMainFrame::GetMessageString(UINT nID, CString& rMessage) const {
    rMessage.Empty();
    if (const wchar_t* key = FramePromptKey(nID))
        rMessage = LangText(key);
    else if (const wchar_t* fixed = FramePromptFixedText(nID))
        rMessage = fixed;
}

BOOL CMainFrame::OnCopyData(CWnd*, COPYDATASTRUCT* pCopyDataStruct) {
    const CString path = PathFromCopyData(pCopyDataStruct);
    CLogger::Instance()->Log(3, L"OpenFileFromExplorer\uff1a%s\n", path.GetString());
    if (!path.IsEmpty())
        OpenOrActivateDocument(path);
    return TRUE;
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB) {
        const std::vector<CDocument*> docs = GetAllDocs();
        if (docs.size() > 1) {
            const bool ctrl = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
            const auto it = std::find(docs.begin(), docs.end(), GetActiveDoc());
            const int active = it == docs.end() ? 0 : int(it - docs.begin());
            CMFCTabCtrl& tabs = m_pMDITabs ? *m_pMDITabs : GetMDITabs();
            tabs.SetActiveTab(NextDocumentTab(active, int(docs.size()), ctrl));
            if (ctrl)
                return TRUE;
        }
    } else if (pMsg->message == WM_LBUTTONDOWN) {
        CWnd* wnd = CWnd::FromHandle(pMsg->hwnd);
        if (!wnd)
            return FALSE;
        if (IsLinked(&CMainFrame::OnStatusBarClick)) {
            POINT pt{short(LOWORD(pMsg->lParam)), short(HIWORD(pMsg->lParam))};
            kvt::OnUiVoid([&] {
                if (QWidget* w = wnd->GetWidget()) {
                    const QPoint g = w->mapToGlobal(QPoint(pt.x, pt.y));
                    pt = POINT{g.x(), g.y()};
                }
            });
            if (OnStatusBarClick(pt))
                return TRUE;
        }
    }
    return CBaseFrame::PreTranslateMessage(pMsg);
}

LRESULT CMainFrame::OnToolbarContextMenu(WPARAM, LPARAM lParam) {
    kvt::frame::RegisterToolBarPopupMenu();
    CMenu menu;
    if (!menu.LoadMenu(kvt::frame::kToolBarPopupMenuId))
        return 0;
    const CPoint pt(lParam);
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, this);
    return 0;
}

BOOL CMainFrame::OnShowPopupMenu(CMenu* pMenuPopup) {
    CMDIFrameWndEx::OnShowPopupMenu(pMenuPopup);
    return TRUE;
}

void CMainFrame::OnWindowManager() { ShowWindowsDialog(); }

void CMainFrame::OnViewCustomize() {
    m_pDlgCustomize = std::make_unique<CMFCToolBarsCustomizeDialog>(
        this, TRUE, AFX_CUSTOMIZE_MENU_SHADOWS | AFX_CUSTOMIZE_TEXT_LABELS | AFX_CUSTOMIZE_MENU_ANIMATIONS | AFX_CUSTOMIZE_NOHELP);
    m_pDlgCustomize->EnableUserDefinedToolbars();
    m_pDlgCustomize->Create();
}

LRESULT CMainFrame::OnToolbarCreateNew(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CBaseFrame::OnToolbarCreateNew(wParam, lParam);
    if (auto* bar = reinterpret_cast<CMFCToolBar*>(result))
        bar->EnableCustomizeButton(TRUE, ID_VIEW_CUSTOMIZE, LangText(L"IDS_CUSTOMIZED"));
    return result;
}

BOOL CMainFrame::OnShowCustomizePane(CMenu* pMenuPane, UINT uiToolbarID) {
    std::vector<CMFCToolBar*> bars = {&m_wndToolBar, &m_wndAlignBar, &m_wndAssistBar, &m_wndZoomBar,
                                      &m_wndDrawBar, &m_wndNodeEditBar, &m_wndSortBar};
    for (int i = 0; i < kUserToolBarCount; ++i)
        if (CMFCToolBar* user = GetUserToolBarByIndex(i))
            bars.push_back(user);
    for (CMFCToolBar* bar : bars)
        if (bar->m_hWnd && UINT(bar->GetDlgCtrlID()) == uiToolbarID)
            bar->AddDefaultButtonsToPane(pMenuPane);
    return TRUE;
}

CBasePane* CMainFrame::GetBarOfCommand(UINT nID, int* pRight) {
    struct Bar {
        UINT nID;
        CBasePane* pBar;
        int nRight;
    } const bars[] = {
        {59392, &m_wndToolBar, 3},    {31002, &m_wndDrawBar, 3},     {46085, &m_paneObjToolBar, 2},
        {31001, &m_wndZoomBar, 3},    {31008, &m_wndAssistBar, 3},   {31005, &m_wndAlignBar, 3},
        {31003, &m_wndNodeEditBar, 3}, {32054, &m_paneObjList, 3},   {32043, &m_paneObjProp, 3},
        {32061, &m_paneMarkOpr, 3},   {32072, &m_paneMarkMcd, 3},    {32056, &m_paneFocus, -1},
        {59393, &m_wndStatusBar, 3},
    };
    for (const Bar& b : bars)
        if (b.nID == nID) {
            if (pRight)
                *pRight = b.nRight;
            return b.pBar;
        }
    return nullptr;
}

void CMainFrame::OnViewBar(UINT nID) {
    CBasePane* bar = GetBarOfCommand(nID);
    // The focusing pane has a window only with the range finder.
    if (bar && bar->m_hWnd && (nID != 32056 || m_bHasFocusTool)) {
        const BOOL show = !bar->IsVisible();
        ShowPane(bar, show, FALSE, TRUE);
        // One of the two drawing toolbars at a time.
        if (show && nID == 31002)
            ShowPane(&m_paneObjToolBar, FALSE, FALSE, FALSE);
        else if (show && nID == 46085)
            ShowPane(&m_wndDrawBar, FALSE, FALSE, FALSE);
    }
    RecalcLayout();
}

void CMainFrame::OnUpdateViewBar(CCmdUI* pCmdUI) {
    int right = -1;
    CBasePane* bar = GetBarOfCommand(pCmdUI->m_nID, &right);
    if (!bar)
        return;
    if (pCmdUI->m_nID == 32056 && !m_bHasFocusTool) {
        // Without the range finder the item goes from its menu.
        if (pCmdUI->m_pMenu)
            pCmdUI->m_pMenu->DeleteMenu(32056, MF_BYCOMMAND);
        else
            pCmdUI->Enable(FALSE);
        return;
    }
    static const std::map<UINT, const wchar_t*> keys = {
        {59392, L"MENU_VIEW_TOOL_BAR"},   {31002, L"MENU_Draw_TOOL_BAR"},   {46085, L"MENU_DRAW_TWOTOOL_BAR"},
        {31001, L"MENU_ZOOM_TOOL_BAR"},   {31008, L"MENU_ASSIST_TOOL_BAR"}, {31005, L"MENU_ALIGN_TOOL_BAR"},
        {31003, L"MENU_TOOL_EDIT"},       {32054, L"IDS_VIEW_OBJLIST"},     {32043, L"IDS_VIEW_OBJPROP"},
        {32061, L"IDS_VIEW_MARKOPR"},     {32072, L"IDS_VIEW_MARKMCD"},     {32056, L"IDS_VIEW_DUIJIAO"},
        {59393, L"MENU_VIEW_STATUS_BAR"},
    };
    pCmdUI->SetText(LangText(keys.at(pCmdUI->m_nID)));
    if (right >= 0 && !IsHaveUserPower(right)) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(bar->IsVisible());
}

void CMainFrame::OnUpdateHelpItem(CCmdUI* pCmdUI) {
    const wchar_t* key = L"MENU_ABOUT";
    switch (pCmdUI->m_nID) {
        case 40020:
            key = L"MENU_HELP_DOC";
            break;
        case 46016:
            key = L"MENU_RESET_WORKSPACE_LAYOUT";
            break;
        case 46077: {
            const bool locked = App() && App()->m_bLockWorkspace;
            pCmdUI->SetCheck(locked);
            key = locked ? L"MENU_UNLOCK_WORKSPACE_LAYOUT" : L"MENU_LOCK_WORKSPACE_LAYOUT";
            break;
        }
        default:
            break;
    }
    pCmdUI->SetText(LangText(key));
}

LRESULT CMainFrame::OnChangingActiveTab(WPARAM, LPARAM lParam) {
    m_pMDITabs = reinterpret_cast<CMFCTabCtrl*>(lParam);
    return 0;
}

LRESULT CMainFrame::OnChangeActiveTab(WPARAM wParam, LPARAM) {
    if (int(wParam) == -1 || GetMDITabs().GetTabsNum() == 0)
        return 0;
    if (!MDIGetActive())
        return 0;
    if (GetActiveDoc() && GetActiveView())
        OnRefreshActiveDoc(0, 0);
    return 0;
}

LRESULT CMainFrame::OnRefreshActiveDoc(WPARAM, LPARAM) {
    CDocument* doc = GetActiveDoc();
    if (!doc)
        return 0;
    const std::vector<CView*>& views = doc->GetViews();
    CView* view = views.empty() ? nullptr : views.front();
    OnActiveDocumentChanged(doc, view, false);
    if (auto* drawing = dynamic_cast<CBaseView*>(view))
        drawing->PaintWindow(0);
    return 0;
}

void CMainFrame::OnActiveDocumentChanged(CDocument* pDoc, CView* pView, bool bReselectOnly) {
    if (!pDoc)
        return;
    (void)pView;
    RefreshObjectList(bReselectOnly ? 2 : 1);
    m_bRedraw = 1;
}

void CMainFrame::ShowObjectPanes() {
    m_paneObjList.ShowPane(TRUE, FALSE, FALSE);
    m_paneObjProp.ShowPane(TRUE, FALSE, FALSE);
    m_paneMarkOpr.ShowPane(TRUE, FALSE, FALSE);
}

void CMainFrame::OnSize(UINT nType, int cx, int cy) {
    CBaseFrame::OnSize(nType, cx, cy);
    if (m_paneObjList.m_hWnd)
        SetPaneHeight(m_paneObjList, 200);
    if (m_paneMarkOpr.m_hWnd)
        SetPaneHeight(m_paneMarkOpr, 600);
}

// ------------------------------------------------------- panes and files

LRESULT CMainFrame::OnSaveModifiedDocs(WPARAM, LPARAM) {
    for (CDocument* doc : GetAllDocs()) {
        const CString path = doc->GetPathName();
        if (auto* d = dynamic_cast<COrvCADDoc*>(doc); d && !path.IsEmpty() && PathFileExistsW(path) && d->IsModified())
            d->FileSave();
    }
    return 0;
}

bool CMainFrame::RegisterFileType(const CString& ext, const CString& command, const CString& typeName,
                                  const CString& iconPath, const CString& description) {
    return RegisterFileTypeForUser(ext, command, typeName, iconPath, description);
}

CString CMainFrame::GetTempFolder() {
    wchar_t buffer[256] = {};
    const DWORD n = GetTempPathW(256, buffer);
    return (n == 0 || n >= 256) ? CString() : CString(buffer);
}

void CMainFrame::SetPaneHeight(CDockablePane& pane, unsigned nHeight) {
    kvt::OnUiVoid([&] {
        QDockWidget* dock = pane.GetDockWidget();
        QMainWindow* mw = GetMainWindow();
        if (!dock || !mw || dock->isFloating())
            return;
        // Signed: a container shorter than 4 pixels takes no height.
        if (mw->centralWidget() && mw->height() - 4 < static_cast<int>(nHeight))
            return;
        mw->resizeDocks({dock}, {static_cast<int>(nHeight)}, Qt::Vertical);
    });
}

BOOL CMainFrame::RefreshObjectList(int nMode) {
    if (IsLinked(&ObjListRefresh) && m_paneObjList.GetDialog())
        ObjListRefresh(m_paneObjList.GetDialog(), nMode);
    return TRUE;
}

LRESULT CMainFrame::NotifyMarkMcdPane(WPARAM w) {
    CDialog* dlg = m_paneMarkMcd.GetDialog();
    return (dlg && dlg->m_hWnd) ? dlg->SendMessage(WM_MARKMCD_NOTIFY, w, 0) : 0;
}

tagZdcPar* CMainFrame::GetZdcParByDocName(const CString& path) {
    return m_pMarkMgr ? m_pMarkMgr->GetZdcParByDocName(path) : nullptr;
}

CDlgMarkMgr* CMainFrame::GetMarkMgrDlg() const { return static_cast<CDlgMarkMgr*>(m_paneMarkOpr.GetDialog()); }

CDlgMarkMcd* CMainFrame::GetMarkMcdDlg() const { return static_cast<CDlgMarkMcd*>(m_paneMarkMcd.GetDialog()); }

// ---------------------------------------------------- documents and rights

// --------------------------------------------------------------- shortcuts

int CMainFrame::GetDefaultShortCuts(std::vector<tagShortCut>& shortcuts) { return FrameDefaultShortCuts(shortcuts); }

void CMainFrame::RegisterShortCuts() {
    for (const tagFrameShortCut& row : FrameShortCutTable())
        m_pShortCutMgr->RegisterFunc(row.uid, [this, &row] { return RunShortCut(row); }, LangText(row.pszDescKey));
}

bool CMainFrame::MoveWhileMarkingAllowed() {
    const tagZdcPar* p = m_pMarkMgr ? m_pMarkMgr->GetZdcParByDev(m_strCurDevID) : nullptr;
    return p && p->nMoveWhileMarking != 0;
}

bool CMainFrame::RunShortCut(const tagFrameShortCut& row) {
    const bool right = row.nRight < 0 || IsHaveUserPower(row.nRight);
    const int state = GetCurDevWorkState();
    const int gate = FrameShortCutGateResult(row, right, state, row.gate == SCGATE_NUDGE && MoveWhileMarkingAllowed());
    if (gate >= 0)
        return gate != 0;
    return RunShortCutAction(row.uid);
}

namespace {

// Calls a weak member handler when it is linked; answers handled.
template <class F>
bool Call(CMainFrame* frame, F handler) {
    if (IsLinked(handler))
        (frame->*handler)();
    return true;
}

// An operation of the active drawing document: not handled without one.
template <class F>
bool CallOnDocument(CDocument* doc, F operation) {
    auto* d = dynamic_cast<COrvCADDoc*>(doc);
    if (!d)
        return false;
    (d->*operation)();
    return true;
}

// The shortcuts number the nudges up, down, left, right; the document
// left, right, down, up.
int FrameToDocNudge(int nDirection) {
    static const int map[4] = {3, 2, 0, 1};
    return nDirection >= 0 && nDirection < 4 ? map[nDirection] : -1;
}

}  // namespace

bool CMainFrame::RunShortCutAction(tagFuncUID uid) {
    CDocument* doc = GetActiveDoc();
    CView* view = GetActiveView();
    const bool multiCard = GetMarkMcdDlg() && GetMarkMcdDlg()->m_nMultiCardMode != 0;
    switch (uid) {
    case 0x0001:
        Log(3, L"event SHORTCUT_GLOBAL_MARK");
        if (!multiCard)
            PostMessage(WM_GLOBAL_SHORTCUT, 2, 0);
        return true;
    case 0x2001:
        Log(3, L"event SHORTCUT_GLOBAL_MULTIMARK");
        if (multiCard)
            PostMessage(WM_GLOBAL_SHORTCUT, 2, 0);
        return true;
    case 0x0002:
        Log(3, L"event SHORTCUT_GLOBAL_REDLIGHT");
        PostMessage(WM_GLOBAL_SHORTCUT, 1, 0);
        return true;
    case 0x0006:
        OnMarkParam();
        return true;
    case 0x1FFF:
        if (COrvCADApp* app = App())
            app->OnResetWorkspaceLayout();
        return true;
    case 0x2010: return Call(this, &CMainFrame::OnFilePrint);
    case 0x5000: return Call(this, &CMainFrame::OnFileNew);
    case 0x5001: return Call(this, &CMainFrame::OnFileOpen);
    case 0x5004: return Call(this, &CMainFrame::OnImportVectorFile);
    case 0x5005: return Call(this, &CMainFrame::OnDrawPicture);
    case 0xA107: return Call(this, &CMainFrame::OnModiTransform);
    case 0x5002: return CallOnDocument(doc, &COrvCADDoc::FileSave);
    case 0x5003: return CallOnDocument(doc, &COrvCADDoc::FileSaveAs);
    case 0x501E: return CallOnDocument(doc, &COrvCADDoc::FileClose);
    case 0x501F:
        PostMessage(WM_CLOSE, 0, 0);
        return true;
    case 0x8001:
    case 0x8002:
    case 0x8003:
        if (!view)
            return false;
        if (auto* drawing = dynamic_cast<COrvCADView*>(view))
            drawing->ToggleSnap(int(uid - 0x8001));
        return true;
    case 0xA150:
        if (!view)
            return false;
        if (GetMarkMcdDlg())
            GetMarkMcdDlg()->OnBnClickedBtnRefresh();
        return true;
    case 0x9002: return Call(this, &CMainFrame::OnEditDelete);
    case 0x9020: return ShortcutNudgeUp();
    case 0x9021: return ShortcutNudgeDown();
    case 0x9022: return ShortcutNudgeLeft();
    case 0x9023: return ShortcutNudgeRight();
    case 0x9024:
    case 0x9025:
    case 0x9026:
    case 0x9027:
        if (!doc)
            return false;
        if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
            d->NudgeSelection(FrameToDocNudge(int(uid - 0x9024)), true);
        return true;
    case 0x9028:
        if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
            d->MoveSelectionToPosition();
        return true;
    case 0x9029:
    case 0x9030:
        if (!doc)
            return false;
        if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
            d->RotateStep(uid == 0x9029);
        return true;
    case 0x9031: return ShortcutApply();
    case 0xA100: {
        if (!view)
            return false;
        auto* drawing = dynamic_cast<COrvCADView*>(view);
        const int kind = drawing ? drawing->GetToolKind() : 0;
        const bool ends = kind == 1 || (kind >= 4 && kind <= 9) || (kind >= 11 && kind <= 15);
        if (!ends)
            return false;
        drawing->OnEndDraw();
        return true;
    }
    case 0xA101: return Call(this, &CMainFrame::OnEditGroup);
    case 0xA102: return doc != nullptr; // ungroup is not built yet
    case 0xA103: return Call(this, &CMainFrame::OnEditCombine);
    case 0xA104: return Call(this, &CMainFrame::OnEditUncombine);
    case 0xA105: return Call(this, &CMainFrame::OnEditFill);
    case 0xA106: return Call(this, &CMainFrame::OnEditToCurve);
    case 0xA200: return Call(this, &CMainFrame::OnEditSelectAll);
    case 0xA201: return Call(this, &CMainFrame::OnEditInvertSelection);
    case 0xA203: return Call(this, &CMainFrame::OnEditCut);
    case 0xA204: return ShortcutCopy();
    case 0xA205:
        if (!IsFrameInFront())
            return false;
        return Call(this, &CMainFrame::OnEditPaste);
    case 0xA206: return Call(this, &CMainFrame::OnEditUndo);
    case 0xA207: return Call(this, &CMainFrame::OnEditRedo);
    default: return false;
    }
}

bool CMainFrame::IsFrameInFront() const {
    return kvt::OnUi<bool>([&] {
        QWidget* active = QApplication::activeWindow();
        return active && GetWidget() && active == GetWidget()->window();
    });
}

bool CMainFrame::ShortcutNudge(int nDirection) {
    if (!IsHaveUserPower(3))
        return true;
    const int state = GetCurDevWorkState();
    if (state == 1 && !MoveWhileMarkingAllowed())
        return true;
    CDocument* doc = GetActiveDoc();
    if (!doc)
        return false;
    if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
        d->NudgeSelection(FrameToDocNudge(nDirection));
    return true;
}

bool CMainFrame::ShortcutNudgeUp() { return ShortcutNudge(0); }
bool CMainFrame::ShortcutNudgeDown() { return ShortcutNudge(1); }
bool CMainFrame::ShortcutNudgeLeft() { return ShortcutNudge(2); }
bool CMainFrame::ShortcutNudgeRight() { return ShortcutNudge(3); }

bool CMainFrame::ShortcutCopy() {
    if (!IsHaveUserPower(3))
        return true;
    if (!IsFrameInFront())
        return false;
    m_bShortcutCopy = 1;
    if (auto* d = dynamic_cast<COrvCADDoc*>(GetActiveDoc()))
        d->CopyToClipboard();
    return true;
}

bool CMainFrame::ShortcutApply() {
    if (!IsHaveUserPower(3))
        return true;
    if ((GetCurDevWorkState()) == 1)
        return true;
    CDocument* doc = GetActiveDoc();
    if (!doc)
        return false;
    auto* d = dynamic_cast<COrvCADDoc*>(doc);
    if (d && d->HasSelection(1, false) && IsLinked(&ObjPropApply) &&
        m_paneObjProp.GetDialog())
        ObjPropApply(m_paneObjProp.GetDialog());
    return true;
}

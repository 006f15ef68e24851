// The main frame's creation: the start-up sequence of OnCreate, user rights and the document timers.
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

// Builds the main frame and brings it to a working state. OnCreate makes the marking manager
// before the base window, then toolbars, status bar and panes, and last the things that run by
// themselves: timers, remote server, workers. LoadFrame wraps the base class's loading and adjusts
// the toolbars, window state and panes afterwards. InitUserPower and ArmDocumentTimers are steps
// of OnCreate kept apart, and OnClose calls the second one again when the program stays open.
BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style = 0x1CF8000;  // overlapped window, maximised, document name in the title
    return TRUE;
}

// Returns FALSE only when the base class fails to load; the adjustments after that cannot fail the
// call.
BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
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
    // PreCreateWindow is called on an empty structure just to read its style back: 0x1CF8000 &
    // 0x01000000 is 0x01000000, so the window is maximised.
    if (cs.style & 0x01000000u)
        kvt::OnUiVoid([&] {
            if (QMainWindow* mw = GetMainWindow())
                mw->setWindowState(mw->windowState() | Qt::WindowMaximized);
        });
    FillRestoredTransformPane();
    // The tool pane and the drawing bar do not stay up together: if both are visible at this
    // point, the drawing bar is hidden.
    if (m_paneObjToolBar.m_hWnd) {
        DockPane(&m_paneObjToolBar);
        if (m_paneObjToolBar.IsVisible() && m_wndDrawBar.IsVisible())
            ShowPane(&m_wndDrawBar, FALSE, FALSE, TRUE);
    }
    return TRUE;
}

// Returns -1 when the base window, toolbars, status bar or panes cannot be made. A missing splash
// picture, start program or TWAIN driver, or a failed file type registration, does not stop the
// start-up.
int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // The scanner library loads on a worker while the window is built.
    PreloadTwain();
    m_bDevicesMayOpen = ReadDevicesMayOpen("./Config.ini");
    Trace(L"DevicesMayOpen");

    // The one marking manager, made before the base frame's creation.
    static std::unique_ptr<CMarkMgr> s_pMarkMgr;
    // The static pointer owns the manager and outlives the frame; m_pMarkMgr only borrows it and
    // must not be deleted.
    if (!s_pMarkMgr)
        s_pMarkMgr = std::make_unique<CMarkMgr>();
    else
        s_pMarkMgr->LoadZdcPars();  // a frame made again takes the parameter sets as they are now
    m_pMarkMgr = s_pMarkMgr.get();
    Trace(L"MarkMgr");
    // The manager's links to the drawing shapes and the network cards,
    // before any card opens or the first mark.
    CFrameCardService::Get().InstallMarkShapes();
    CFrameCardService::Get().InstallMarkNetCards();
    Trace(L"MarkLinks");

    if (CBaseFrame::OnCreate(lpCreateStruct) == -1)
        return -1;
    Trace(L"BaseCreate");
    StartMarking();

    StartPreloadFonts();
    Trace(L"PreloadFonts");
    // File names are appended to this folder without a separator, so it has to end in one.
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

    // Cards open here only if the service is on, Config.ini allows it and the device setup was
    // done before. With the setup not done, SetNeedFindCard(true) near the end of this method
    // takes that case.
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

    // The login name is set before InitUserPower, which looks the rights up by m_strLoginUser.
    if (COrvCADApp* app = App())
        SetLoginUserName(app->m_strLoginUser);
    InitUserPower();
    Trace(L"UserPower");

    if (!CreateToolBars())
        return -1;
    SetToolBarCaptions();
    InitUserToolbars(nullptr, ID_USER_TOOLBAR_FIRST, ID_USER_TOOLBAR_LAST);
    Trace(L"ToolBars");

    // The position in this array is the pane index used below: 1 is status, 2 mouse, 3 zoom. A
    // further pane also needs the two counts of 6 and a width from StatusPaneWidths.
    static const UINT indicators[] = {
        0, ID_INDICATOR_STATUS, ID_INDICATOR_MOUSE, ID_INDICATOR_ZOOM, ID_INDICATOR_NUM, ID_INDICATOR_CAPS};
    // The indicators are set only if the bar was created, as || stops at the first failure.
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

    // This must be known before the focus pane is docked further down; that step also checks that
    // the pane has a window.
    m_bHasFocusTool = PathFileExistsW(exeDir + L"Tool/Hollisk") ? 1 : 0;
    GetMarkMcdDlg()->SetMarkMgr(m_pMarkMgr);
    if (!CreateDockingPanes())
        return -1;
    Trace(L"Panes");

    m_paneObjList.EnableDocking(CBRS_ALIGN_ANY);
    m_paneObjProp.EnableDocking(CBRS_ALIGN_ANY);
    m_paneMarkOpr.EnableDocking(CBRS_ALIGN_ANY);
    m_paneMarkMcd.EnableDocking(CBRS_ALIGN_ANY);
    m_paneObjToolBar.EnableDocking(CBRS_ALIGN_LEFT);
    DockPane(&m_paneObjProp);
    DockPane(&m_paneObjList);
    DockPane(&m_paneMarkOpr);
    DockPane(&m_paneMarkMcd);
    DockPane(&m_paneObjToolBar);
    if (m_bHasFocusTool && m_paneFocus.m_hWnd) {
        m_paneFocus.EnableDocking(CBRS_ALIGN_ANY);
        DockPane(&m_paneFocus);
        // The focus pane is placed relative to the marking pane, so the marking pane has to be
        // docked first.
        m_paneFocus.DockToWindow(&m_paneMarkOpr, CBRS_ALIGN_BOTTOM);
    }
    m_wndToolBar.SetWindowText(LangText(L"IDS_STANDARD"));
    m_paneMarkOpr.SetWindowText(LangText(L"IDS_VIEW_MARKOPR"));
    // The object list above the property pane, in a column right of the tool pane.
    m_paneObjList.DockToWindow(&m_paneObjToolBar, CBRS_ALIGN_RIGHT);
    m_paneObjProp.DockToWindow(&m_paneObjList, CBRS_ALIGN_BOTTOM);
    if (!CreateHiddenPanes())
        return -1;
    EnableDocking(CBRS_ALIGN_ANY);
    ShowPane(&m_wndDrawBar, FALSE, FALSE, TRUE);
    EnableWindowsDialog(ID_WINDOW_MANAGER, L"", TRUE);
    // The panes take their creation sizes once the window is laid out.
    const float s = GetDpiScale();
    QPointer<QMainWindow> window = GetMainWindow();
    QPointer<QDockWidget> list = m_paneObjList.GetDockWidget(), prop = m_paneObjProp.GetDockWidget(),
                          opr = m_paneMarkOpr.GetDockWidget(), mcd = m_paneMarkMcd.GetDockWidget();
    // The lambda may run after OnCreate has returned, so it captures by copy. The QPointers turn
    // null if a widget is deleted meanwhile, and then the resizing is skipped.
    kvt::PostToUiThread([=] {
        if (!window || !list || !prop || !opr || !mcd)
            return;
        window->resizeDocks({list, prop, opr},
                            {int(kPropPaneWidth * s), int(kPropPaneWidth * s), int(kPenPaneWidth * s)}, Qt::Horizontal);
        // The heights act as shares when they do not fit the column exactly: 150 of 700 gives the
        // list about a fifth, the property pane the rest.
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
    // Without TWAIN the user gets a message and the program runs on without scanning.
    if (!m_hTwainDLL || !m_pDSMProc)
        MessageBox(CLang::Instance()->GetString(L"IDS_TWAIN_LOAD_FAIL"));
    Trace(L"Twain");

    // The server's threads post to this frame, so it starts once the panes and bars exist.
    // OnDestroy shuts it down.
    CTcpMark::GetInstance()->Init(this);
    Trace(L"RemoteServer");

    RegisterUsbNotification();
    Trace(L"UsbNotification");

    StartWorkers();
    Trace(L"Workers");

    StartLaserSource();

    RegisterShortCuts();
    InstallFrameShortCuts(*GetShortCutMgr(), s_nDefaultShortCutSnapID);
    Trace(L"ShortCuts");

    if (sys.bDeviceService) {
        // Searching for a card is asked for exactly when the setup has not been done, the case in
        // which InitDevices was skipped above.
        CFrameCardService::Get().SetNeedFindCard(!sys.bDeviceSetupDone);
        m_pMarkMgr->UDPInit(m_hWnd, WM_UDP_DEVICE_CHANGED);
        Trace(L"UDPInit");
    }
    // The IO monitor is made hidden when its command first shows it.
    return 0;
}

// Fills a local CUserRights first and then takes over level, index and the list of rights. Without
// a marking manager it returns false and the previous rights stay.
bool CMainFrame::InitUserPower()
{
    if (!m_pMarkMgr)
        return false;
    CUserRights rights;
    rights.Fill(*GetIniFilePtr(), m_strLoginUser);
    m_nUserLevel = rights.m_nUserLevel;
    m_nUserIndex = rights.m_nUserIndex;
    m_vecPower = std::move(rights.m_vecPower);
    return true;
}

void CMainFrame::ArmDocumentTimers()
{
    const tagSysPar& sys = SysPar();
    // Minutes become milliseconds: 5 gives 300000. The product is a 32-bit unsigned number, so it
    // wraps above 71582 minutes.
    if (sys.bAutoSave)
        SetTimer(ID_TIMER_AUTOSAVE, UINT(sys.nAutoSaveMinutes) * 60000u, nullptr);
    SetTimer(ID_TIMER_CFG_BACKUP, CFrameTimerLogic::kBackupPeriodMs, nullptr);
}

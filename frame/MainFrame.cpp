/*
 * Ties the main window together: it routes messages and commands to the frame's handlers, gives
 * the toolbars their buttons, and sets up and takes down what the frame owns. The constructor
 * lends the frame's address to the timer callbacks, the view link and the menu key-text source,
 * none of which owns the frame. The destructor withdraws the link and the text source from their
 * global places before the members behind them go. Its order matters elsewhere too: the laser
 * start ends before the power-off, and the workers are joined before the events they wait on are
 * closed.
 */
#include "MainFrame.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>

#include "AppLookPalette.h"
#include "BaseShape.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "DlgIMGLib.h"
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

// Gives the class its runtime type with CBaseFrame as parent; messages the map below does not list
// go on to that parent's map. Ranges with the same id at both ends, such as ID_DRAW_LINE to
// ID_DRAW_LINE, are there because a range handler receives the id and a plain ON_COMMAND handler
// does not, so one method can serve many tools or bars. Real ranges, such as ID_SERIAL_NEXT to
// ID_SERIAL_RESET, include both ends, so a new id numbered between them lands in the same handler.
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
ON_COMMAND(ID_DRAW_VECTORFILE, OnImportVectorFile)
ON_UPDATE_COMMAND_UI(ID_DRAW_VECTORFILE, OnUpdateImportCmd)
ON_COMMAND(ID_DRAW_PICTURE, OnDrawPicture)
ON_UPDATE_COMMAND_UI(ID_DRAW_PICTURE, OnUpdateImportCmd)
ON_MESSAGE(WM_SAVE_MODIFIED_DOCS, OnSaveModifiedDocs)
ON_MESSAGE(AFX_WM_CHANGING_ACTIVE_TAB, OnChangingActiveTab)
ON_MESSAGE(AFX_WM_CHANGE_ACTIVE_TAB, OnChangeActiveTab)
ON_MESSAGE(0x805, OnAnswerZero)
ON_MESSAGE(WM_COM_DATA, OnComData)
ON_COMMAND(ID_LASER_MARK, OnLaserMark)
ON_COMMAND(ID_MULTI_MARK, OnMultiMark)
ON_COMMAND(ID_MULTI_REDLIGHT, OnMultiRedLight)
ON_COMMAND(ID_MARK_PARAM, OnMarkParam)
ON_COMMAND(ID_DEVICE_MANAGER, OnDeviceManageGuide)
ON_COMMAND(ID_ZOOM_INPUT, OnZoomInput)
ON_UPDATE_COMMAND_UI(ID_ZOOM_INPUT, OnUpdateZoomInput)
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
ON_MESSAGE(WM_MARK_STEPPED, OnMarkStepped)
ON_MESSAGE(WM_MARK_REFUSED, OnMarkRefused)
ON_MESSAGE(WM_UDP_DEVICE_CHANGED, OnUDPDeviceChanged)
ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
ON_MESSAGE(AFX_WM_TOOLBARMENU, OnToolbarContextMenu)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_UPDATE_COMMAND_UI(ID_FILE_NEW, OnUpdateFileNew)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateFileOpen)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateFileSaveAs)
ON_COMMAND(ID_EDIT_INVERT, OnEditInvertSelection)
ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, OnUpdateEditSelectAll)
ON_COMMAND(ID_MODI_HATCH, OnEditFill)
ON_COMMAND_RANGE(ID_TOOL_PICK, ID_TOOL_PICK, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_TOOL_EDITNODE, ID_TOOL_EDITNODE, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_POINT, ID_DRAW_POINT, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_LINE, ID_DRAW_LINE, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_CURVE, ID_DRAW_CURVE, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_RECT, ID_DRAW_RECT, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_CIRCLE, ID_DRAW_CIRCLE, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_ELLIPSE, ID_DRAW_ELLIPSE, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_POLYGON, ID_DRAW_POLYGON, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_TEXT, ID_DRAW_TEXT, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_BARCODE, ID_DRAW_BARCODE, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_TIMER, ID_DRAW_TIMER, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_INPUT, ID_DRAW_INPUT, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_OUTPUT, ID_DRAW_OUTPUT, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_EXTAXIS, ID_DRAW_EXTAXIS, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_ENCODER, ID_DRAW_ENCODER, OnToolCommandNoView)
ON_COMMAND_RANGE(ID_DRAW_SPIRAL, ID_DRAW_SPIRAL, OnToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_TOOL_PICK, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_TOOL_EDITNODE, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_POINT, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_LINE, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_CURVE, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_RECT, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_CIRCLE, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_ELLIPSE, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_POLYGON, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_TEXT, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_BARCODE, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_TIMER, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_INPUT, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_OUTPUT, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_EXTAXIS, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_ENCODER, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_DRAW_SPIRAL, OnUpdateToolCommandNoView)
ON_UPDATE_COMMAND_UI(ID_EDIT_INVERT, OnUpdateEditInvertSelection)
ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE, OnUpdateFileClose)
ON_COMMAND(ID_FILE_PRINT_PICTURE, OnFilePrint)
ON_COMMAND(ID_FILE_SYSPARAM, OnSystemParameters)
ON_UPDATE_COMMAND_UI(ID_FILE_SYSPARAM, OnUpdateSystemParameters)
ON_COMMAND(ID_TCP_MARK_SERVER, OnTcpMarkServer)
ON_UPDATE_COMMAND_UI(ID_TCP_MARK_SERVER, OnUpdateSpecialMark)
ON_UPDATE_COMMAND_UI(ID_MARK_MATERIAL, OnUpdateSpecialMark)
ON_UPDATE_COMMAND_UI(ID_DEVICE_MANAGER, OnUpdateSpecialMark)
ON_UPDATE_COMMAND_UI(ID_FIRMWARE_UPGRADE, OnUpdateSpecialMark)
ON_UPDATE_COMMAND_UI(ID_CALIB_GRID, OnUpdateSpecialMark)
ON_COMMAND(ID_AXIS_MOVE_TEST, OnRotateMotionTest)
ON_UPDATE_COMMAND_UI(ID_AXIS_MOVE_TEST, OnUpdateSpecialMark)
ON_COMMAND(ID_MARK_FILES, OnFilesMark)
ON_UPDATE_COMMAND_UI(ID_MARK_FILES, OnUpdateSpecialMark)
ON_COMMAND(ID_MARK_MOVE, OnMoveMark)
ON_UPDATE_COMMAND_UI(ID_MARK_MOVE, OnUpdateSpecialMark)
ON_COMMAND(ID_CALIB_GRID, OnGridMethod)
ON_COMMAND(ID_FIRMWARE_UPGRADE, OnFpgaUpgrade)
ON_COMMAND(ID_FILE_IMGLIB, OnImageLibrary)
ON_COMMAND(ID_FILE_CLEAN_RECENT, OnClearRecentFiles)
ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
ON_COMMAND(ID_FILE_SCANIMAGE, OnFileScanImage)
ON_UPDATE_COMMAND_UI(ID_FILE_SCANIMAGE, OnUpdateFileScanImage)
ON_UPDATE_COMMAND_UI(ID_SET_HOTKEY, OnUpdateSetHotKey)
ON_COMMAND(ID_VIEW_GCODE, OnGenerateGCode)
ON_COMMAND(ID_VIEW_TRACK_PREVIEW, OnTrackPreview)
ON_COMMAND(ID_VIEW_IOSTATE, OnViewIOState)
ON_COMMAND(ID_MARK_MATERIAL, OnLasCailiao)
ON_COMMAND(ID_MARK_ROTATE, OnRotAngleMark)
ON_COMMAND(ID_MARK_EXTAXIS, OnRotExtMark)
ON_COMMAND(ID_MARK_TEXT, OnRotTextMark)
ON_COMMAND(ID_MARK_RING, OnRotRingMark)
ON_COMMAND(ID_MARK_SUPER_RULER, OnSupRulerMark)
ON_COMMAND(ID_MARK_CUT, OnBlockMark)
ON_COMMAND(ID_MARK_PROJECT, OnProjectMark)
ON_COMMAND(ID_CALIB_NINE, OnNinePosCalib)
ON_UPDATE_COMMAND_UI(ID_MARK_ROTATE, OnUpdateSpecialMark)
ON_UPDATE_COMMAND_UI(ID_MARK_EXTAXIS, OnUpdateSpecialMark)
ON_UPDATE_COMMAND_UI(ID_MARK_TEXT, OnUpdateSpecialMark)
ON_UPDATE_COMMAND_UI(ID_MARK_RING, OnUpdateSpecialMark)
ON_UPDATE_COMMAND_UI(ID_MARK_SUPER_RULER, OnUpdateSpecialMark)
ON_UPDATE_COMMAND_UI(ID_MARK_CUT, OnUpdateSpecialMark)
ON_UPDATE_COMMAND_UI(ID_MARK_PROJECT, OnUpdateSpecialMark)
ON_UPDATE_COMMAND_UI(ID_CALIB_NINE, OnUpdateSpecialMark)
ON_COMMAND(ID_EDIT_TODASHED, OnEditToDashed)
ON_COMMAND(ID_MODI_RESORT, OnModiSort)
ON_COMMAND(ID_MODI_TRANSFORM, OnModiTransform)
ON_UPDATE_COMMAND_UI(ID_MODI_TRANSFORM, OnUpdateModiTransform)
ON_UPDATE_COMMAND_UI(ID_MODI_RESORT, OnUpdateModiSort)
ON_UPDATE_COMMAND_UI(ID_EDIT_TODASHED, OnUpdateEditConvert)
ON_COMMAND(ID_EDIT_TOCURVE, OnEditToCurve)
ON_UPDATE_COMMAND_UI(ID_EDIT_TOCURVE, OnUpdateEditConvert)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_COMMAND(ID_EDIT_REDO, OnEditRedo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndoRedo)
ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateEditUndoRedo)
ON_COMMAND(ID_MODI_ARRAY, OnModiArray)
ON_COMMAND(ID_MODI_MODIFY, OnModiShaping)
ON_COMMAND(ID_MODI_OFFSET, OnEditOffset)
ON_COMMAND(ID_MODI_TRIM, OnModiTrim)
ON_COMMAND(ID_MODI_BREAKCROSS, OnModiRemoveCrossPoints)
ON_COMMAND(ID_MODI_AUTOCONNECT, OnModiAutoConnect)
ON_COMMAND(ID_SPECIAL_CHANGE_TEXT, OnSpecialChangeText)
ON_UPDATE_COMMAND_UI(ID_MODI_ARRAY, OnUpdateModiArray)
ON_UPDATE_COMMAND_UI(ID_MODI_MODIFY, OnUpdateModiTransform)
ON_UPDATE_COMMAND_UI(ID_MODI_OFFSET, OnUpdateModiTransform)
ON_UPDATE_COMMAND_UI(ID_MODI_TRIM, OnUpdateModiTransform)
ON_UPDATE_COMMAND_UI(ID_MODI_BREAKCROSS, OnUpdateModiPathClean)
ON_UPDATE_COMMAND_UI(ID_MODI_AUTOCONNECT, OnUpdateModiPathClean)
ON_UPDATE_COMMAND_UI(ID_SPECIAL_CHANGE_TEXT, OnUpdateModiTransform)
ON_COMMAND_RANGE(ID_SERIAL_NEXT, ID_SERIAL_RESET, OnSerialStep)
ON_COMMAND(ID_LOCK_SHAPE, OnLockShapes)
ON_COMMAND(ID_UNLOCK_SHAPE, OnUnlockShapes)
ON_COMMAND(ID_UNLOCK_ALLSHAPE, OnUnlockAllShapes)
ON_COMMAND(ID_MOVESHAPE_CENTER, OnMoveToOrigin)
ON_COMMAND(ID_SEL_BY_PEN, OnSelectByPen)
ON_COMMAND(ID_VIEW_PATH, OnViewPathDirection)
ON_COMMAND(ID_VIEW_SHOWSHAPE, OnShowShapes)
ON_COMMAND(ID_VIEW_HIDESHAPE, OnHideShapes)
ON_UPDATE_COMMAND_UI(ID_LOCK_SHAPE, OnUpdateAssistCmd)
ON_UPDATE_COMMAND_UI(ID_UNLOCK_SHAPE, OnUpdateAssistCmd)
ON_UPDATE_COMMAND_UI(ID_UNLOCK_ALLSHAPE, OnUpdateAssistCmd)
ON_UPDATE_COMMAND_UI(ID_MOVESHAPE_CENTER, OnUpdateAssistCmd)
ON_UPDATE_COMMAND_UI(ID_SEL_BY_PEN, OnUpdateAssistCmd)
ON_UPDATE_COMMAND_UI(ID_VIEW_PATH, OnUpdateAssistCmd)
ON_UPDATE_COMMAND_UI(ID_VIEW_SHOWSHAPE, OnUpdateAssistCmd)
ON_UPDATE_COMMAND_UI(ID_VIEW_HIDESHAPE, OnUpdateAssistCmd)
ON_COMMAND(ID_SQL_TEXT_RESET, OnSqlTextReset)
ON_UPDATE_COMMAND_UI_RANGE(ID_SERIAL_NEXT, ID_SERIAL_RESET, OnUpdateSerialStep)
ON_UPDATE_COMMAND_UI(ID_SQL_TEXT_RESET, OnUpdateSerialStep)
ON_UPDATE_COMMAND_UI(ID_VIEW_GCODE, OnUpdateGenerateGCode)
ON_UPDATE_COMMAND_UI(ID_VIEW_TRACK_PREVIEW, OnUpdateTrackPreview)
ON_UPDATE_COMMAND_UI(ID_VIEW_IOSTATE, OnUpdateViewIOState)
ON_COMMAND(ID_WINDOW_MANAGER, OnWindowManager)
ON_COMMAND(ID_VIEW_CUSTOMIZE, OnViewCustomize)
ON_MESSAGE(AFX_WM_CREATETOOLBAR, OnToolbarCreateNew)
ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_TOOLBAR, OnViewBar)
ON_COMMAND_RANGE(IDW_TOOLBAR_ZOOM, IDW_TOOLBAR_NODEEDIT, OnViewBar)
ON_COMMAND_RANGE(IDW_TOOLBAR_ALIGN, IDW_TOOLBAR_ALIGN, OnViewBar)
ON_COMMAND_RANGE(IDW_TOOLBAR_ASSIST, IDW_TOOLBAR_ASSIST, OnViewBar)
ON_COMMAND_RANGE(ID_PANE_OBJPROP, ID_PANE_OBJPROP, OnViewBar)
ON_COMMAND_RANGE(ID_PANE_OBJLIST, ID_PANE_OBJLIST, OnViewBar)
ON_COMMAND_RANGE(ID_PANE_DUIJIAO, ID_PANE_DUIJIAO, OnViewBar)
ON_COMMAND_RANGE(ID_PANE_MARKOPR, ID_PANE_MARKOPR, OnViewBar)
ON_COMMAND_RANGE(ID_PANE_MARKMCD, ID_PANE_MARKMCD, OnViewBar)
ON_COMMAND_RANGE(ID_PANE_OBJTOOLBAR, ID_PANE_OBJTOOLBAR, OnViewBar)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(IDW_TOOLBAR_ZOOM, IDW_TOOLBAR_NODEEDIT, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(IDW_TOOLBAR_ALIGN, IDW_TOOLBAR_ALIGN, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(IDW_TOOLBAR_ASSIST, IDW_TOOLBAR_ASSIST, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(ID_PANE_OBJPROP, ID_PANE_OBJPROP, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(ID_PANE_OBJLIST, ID_PANE_OBJLIST, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(ID_PANE_DUIJIAO, ID_PANE_DUIJIAO, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(ID_PANE_MARKOPR, ID_PANE_MARKOPR, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(ID_PANE_MARKMCD, ID_PANE_MARKMCD, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(ID_PANE_OBJTOOLBAR, ID_PANE_OBJTOOLBAR, OnUpdateViewBar)
ON_UPDATE_COMMAND_UI_RANGE(ID_APP_ABOUT, ID_APP_ABOUT, OnUpdateHelpItem)
ON_UPDATE_COMMAND_UI_RANGE(ID_LOCK_LAYOUT, ID_LOCK_LAYOUT, OnUpdateHelpItem)
ON_UPDATE_COMMAND_UI_RANGE(ID_RESET_LAYOUT, ID_RESET_LAYOUT, OnUpdateHelpItem)
ON_UPDATE_COMMAND_UI_RANGE(ID_HELP_DOC, ID_HELP_DOC, OnUpdateHelpItem)
END_MESSAGE_MAP()

// The frame's toolbar resources: each bar's buttons as the command table
// lists them.
void kvt::frame::RegisterToolBarResources()
{
    // Each line pairs one resource id with one bar of the command table. A new bar needs its own
    // line here with an id no other bar uses, while a new button on an existing bar needs a change
    // in the command table alone.
    kvt::RegisterToolBarResource(IDR_MAINFRAME, ToolBarButtons(CmdBar::Standard));
    kvt::RegisterToolBarResource(IDR_TOOLBAR_ALIGN, ToolBarButtons(CmdBar::Align));
    kvt::RegisterToolBarResource(IDR_TOOLBAR_ASSIST, ToolBarButtons(CmdBar::Assist));
    kvt::RegisterToolBarResource(IDR_TOOLBAR_ZOOM, ToolBarButtons(CmdBar::Zoom));
    kvt::RegisterToolBarResource(IDR_TOOLBAR_DRAW, ToolBarButtons(CmdBar::Draw));
    kvt::RegisterToolBarResource(IDR_TOOLBAR_NODEEDIT, ToolBarButtons(CmdBar::NodeEdit));
    kvt::RegisterToolBarResource(IDR_TOOLBAR_SORT, ToolBarButtons(CmdBar::Sort));
}

// Makes no window: it prepares the objects, handles and callbacks that the later creation steps
// and message handlers use. The callbacks below capture this, so they may run only while the frame
// lives, and the destructor has to undo each global registration made here.
CMainFrame::CMainFrame()
{
    // Made before the menu key-text source is set below, since that source asks this manager for
    // the keys.
    m_pShortCutMgr = std::make_unique<ShortCutMgr>();
    m_strLoginUser = LangText(L"IDS_ADMIN");
    // FALSE leaves both mutexes unowned, so the first thread that waits on one gets it. The
    // destructor closes both handles.
    m_pMtxCntInDev = CreateMutexW(nullptr, FALSE, L"mtxCntInDev");
    m_pMtxInitCardEvent = CreateMutexW(nullptr, FALSE, L"m_mtxInitCardEvent");
    // Manual reset matters here: once set, the event stays set and releases every worker that
    // waits on it. With auto reset the first worker to wake would use up the signal and the others
    // would go on waiting.
    m_hWorkerStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Auto reset, so one signal wakes one wait and then clears itself. Jobs submitted before the
    // waiter returns to its wait merge into a single wake-up, so a wake-up means at least one job,
    // not exactly one.
    m_hJobSubmitted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    CFrameTimerLogic::Callbacks callbacks;
    // Inside the lambda SetTimer is the frame's own window timer, so its ticks arrive as WM_TIMER
    // at this window. The null third argument asks for that message instead of a callback
    // function.
    callbacks.setTimer = [this](UINT_PTR id, UINT ms) { SetTimer(id, ms, nullptr); };
    callbacks.killTimer = [this](UINT_PTR id) { KillTimer(id); };
    // Read at each auto-save tick, not copied here, so a change of the flag takes effect at the
    // next tick without arming the timer again.
    callbacks.isAutoSaveAllowed = [this] { return m_bAutoSaveAllowed != 0; };
    callbacks.checkAutoSaves = [this] {
        // The cast lets documents of other types pass by untouched; only drawings have their
        // auto-save checked.
        for (CDocument* doc : GetAllDocs())
            if (auto* d = dynamic_cast<COrvCADDoc*>(doc))
                d->CheckAutoSave();
    };
    // Captures nothing and asks for the instance at each tick, so no pointer is kept here that
    // could outlive the server's shutdown in the destructor.
    callbacks.pollTcp = [] { CTcpMark::GetInstance()->Poll(); };
    // The callbacks are moved in complete, so a further one has to be assigned above this line.
    // The frame owns the timer logic, which is why the captured this does not outlive the frame.
    m_pTimerLogic = std::make_unique<CFrameTimerLogic>(std::move(callbacks));
    // The link has to exist before its address is installed. Install receives a plain pointer and
    // the frame keeps the ownership, so the destructor installs null before this member is
    // destroyed.
    m_pViewLink = std::make_unique<CViewFrameLink>(this);
    CViewFrameCalls::Install(m_pViewLink.get());
    // Menus show the keys bound now, beside the items that do the same.
    kvt::SetMenuKeyTextSource([this](UINT nID) -> std::wstring {
        const tagFuncUID uid = FrameShortCutOfCommand(nID);
        // An empty text means no key is shown: either the command has no shortcut function, or the
        // manager is already gone.
        if (!uid || !m_pShortCutMgr)
            return {};
        // GetKeyByFuncId returns the key and fills the modifier through its reference argument.
        // Both are looked up at each call, so a key bound anew shows up in the menu without
        // registering this source again.
        WORD modifier = 0;
        const WORD key = m_pShortCutMgr->GetKeyByFuncId(uid, modifier);
        return BaseShortCutMgr::GetKeyAndModifierName(key, modifier).GetString();
    });
}

// Takes the frame down step by step, also when creation stopped early, so dialogs, marking manager
// and worker handles are tested before use. The steps depend on each other; read the reasons at
// each before moving one.
CMainFrame::~CMainFrame()
{
    // Marking ends first, while the handles, dialogs and managers released below still exist.
    StopMarking();
    CTcpMark::ShutdownInstance();  // also when the window was never destroyed
    // Views call the frame through this global link. It is cleared here because m_pViewLink is
    // destroyed only after this body, when the rest of the frame is already torn down.
    CViewFrameCalls::Install(nullptr);
    // The installed function captures this and reads the shortcut manager, so an empty one
    // replaces it before that manager is reset further down.
    kvt::SetMenuKeyTextSource({});
    CloseHandle(m_pMtxCntInDev);
    CloseHandle(m_pMtxInitCardEvent);
    m_pMtxCntInDev = m_pMtxInitCardEvent = nullptr;
    // The map owns one event handle for each task number; the entries are cleared afterwards so
    // that no closed handle stays behind in it.
    for (auto& [task, event] : m_mapDeviceEvents)
        CloseHandle(event);
    m_mapDeviceEvents.clear();
    // A power-on still running gives up before the power-off talks to the source.
    m_pLaserStateToken.reset();
    // The token was dropped just before this, so states the start still reports while it ends no
    // longer reach the status bar.
    m_pLaserStart.reset();
    // The power-off is skipped when there is no marking manager. It stands before the dialogs and
    // workers are released, but after the start has ended, so that two sides never drive the
    // source at once.
    if (m_pMarkMgr)
        PowerOffLaserSource();
    // This one is a raw pointer, unlike the two dialogs below: the window clears it by itself when
    // it goes, so it must not be deleted or used after this call.
    if (m_pDlgMulStatus)
        m_pDlgMulStatus->DestroyWindow();  // clears the pointer
    // The window is destroyed while the dialog object is still whole, then the object is freed. A
    // dialog that was made but has no window skips the first step.
    if (m_pDlgWait && m_pDlgWait->m_hWnd)
        m_pDlgWait->DestroyWindow();
    m_pDlgWait.reset();
    if (m_pDlgIOState && m_pDlgIOState->m_hWnd)
        m_pDlgIOState->DestroyWindow();
    // The IO monitor follows the same order as the wait box: window first, object second.
    m_pDlgIOState.reset();
    // Safe against late menu requests only because the key-text source was emptied above. The loop
    // after this joins up to three workers one after another with 5000 ms each, so closing can
    // take about 15 seconds here if none of them ends.
    m_pShortCutMgr.reset();
    // Workers the close did not join: a bounded join each, never a kill.
    for (HANDLE* h : {&m_hIoStateThread, &m_hIoTestThread, &m_hLaserAlarmThread})
        if (*h && !JoinWorker(*h, 5000))
            Log(1, L"CMainFrame worker thread did not end");
    // Passing null takes the frame's event off the marking manager, so a job submitted from now on
    // does not signal a handle that is about to be closed.
    if (m_pMarkMgr)
        m_pMarkMgr->SetJobSubmitNotice(this, nullptr);
    // JoinWorker takes the handle by reference, and a handle that is null here counts as a thread
    // that has ended or never started. If even one is left, both events stay open on purpose:
    // leaving two handles to the process is better than closing them under a thread that still
    // waits.
    if (!m_hIoStateThread && !m_hIoTestThread && !m_hLaserAlarmThread) {
        // A worker that did not end may still wait on them.
        CloseHandle(m_hWorkerStop);
        CloseHandle(m_hJobSubmitted);
        m_hWorkerStop = m_hJobSubmitted = nullptr;
    }
    // The card service's poll thread must be gone before the statics it reads.
    CFrameCardService::Get().StopCardService();
    // The clipboard owns its shapes. Each one first releases what it holds through FreeShapePtr
    // and is then deleted, so a shape in this list must not also belong to a document, or it would
    // be freed twice.
    for (CBaseShape* shape : m_listClipboard) {
        shape->FreeShapePtr();
        delete shape;
    }
    // The pointers are dangling after the loop, so the list is emptied before anything else can
    // read it.
    m_listClipboard.clear();
    // Done in the body, while the frame and its CTwain base are both still whole; the base is
    // destroyed only after this returns.
    UnloadTwain();
}

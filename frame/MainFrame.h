// CMainFrame: the one main window of the program. An MDI frame with document
// tabs, menu bar, seven toolbars, status bar and seven docking panes; it
// starts the devices, the remote server, the worker threads and the
// keyboard shortcuts, and ends them when it closes.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "BaseFrame.h"
#include "DlgModifyChange.h"
#include "DlgShapeOverlap.h"
#include "DuiJiaoPane.h"
#include "FrameCalls.h"
#include "FrameIds.h"
#include "LaserSourceStart.h"
#include "MFCMenuBar.h"
#include "MFCStatusBar.h"
#include "MFCToolBarsCustomizeDialog.h"
#include "MarkHost.h"
#include "MarkMcdPane.h"
#include "MarkOprPane.h"
#include "MarkTriggerRules.h"
#include "MarkTypes.h"
#include "MyMFCToolBar.h"
#include "ObjListPane.h"
#include "ObjPropPane.h"
#include "ObjToolBar.h"
#include "OffsetPane.h"
#include "ShortCutMgr.h"
#include "TcpMarkHost.h"
#include "Twain.h"
#include "ViewFrameLink.h"
#include "ZdcPar.h"

class CBaseDoc;
class CBaseShape;
class CBaseView;
class CDlgIMGLib;
class CDlgMarkMcd;
class CDlgMarkMgr;
class CDlgMarkMulStatus;
class CDlgMsgBox;
class CDocTemplate;
class CExtMarkDlg;
class CDocument;
class CFrameTimerLogic;
class CMarkMgr;
class COrvCADDoc;
class COrvCADView;
class CView;
class QImage;
class CFrameMarkState;
struct tagDevDocs;
struct tagIPandHost;
struct tagIoMarkRequest;
struct tagFrameShortCut;

class CDlgIOState;

class CMainFrame : public CBaseFrame, public CTwain, public CTcpMarkHost, public IMarkHost {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // Creation and set-up.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs);
    bool CreateToolBars();
    void SetToolBarCaptions();
    void ApplyDefaultToolBarLayout();
    void SetMenuCaptions(bool bNoDocument);
    // The menu bar changed with the documents: captioned again.
    void OnUpdateFrameMenu(HMENU hMenuAlt) override;
    BOOL OnShowPopupMenu(CMenu* pMenuPopup) override;
    // The drop-down of a customise button: the bar's default buttons.
    BOOL OnShowCustomizePane(CMenu* pMenuPane, UINT uiToolbarID) override;
    void ApplyAppLook(int nLook);
    BOOL CreateDockingPanes();
    void SetPaneIcons(BOOL bHiColor);
    static float GetDpiScale();
    bool InitUserPower();

    // Frame messages.
    void GetMessageString(UINT nID, CString& rMessage) const;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Routing as the base frame's; a command the drawing answers (the
    // command table's owner) that nothing else rules is greyed while no
    // drawing is active, also when the frame maps its handler.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL SaveModifiedDocument(CDocument* pDoc);
    void OnActiveDocumentChanged(CDocument* pDoc, CView* pView, bool bReselectOnly);
    // The pen list (pane, pen colours, remote pens) follows pDoc's pens, or
    // the system parameters' without a document.
    void FollowPens(COrvCADDoc* pDoc);
    // pen became the current pen of pDoc (its selection changed).
    void SetCurrentPen(CDocument* pDoc, int pen);
    // pDoc is going: the pen list must not keep its pens.
    void ForgetPens(CDocument* pDoc);
    // A user chose pen in the pen list: the selected shapes take it (one undo step).
    void OnPenChosen(int pen);
    // A pen's values changed in its dialog: the drawing is modified, its colours repainted.
    void OnPenEdited(int pen);
    // The property pane's text field takes the focus (after a text or code is placed).
    void FocusObjPropText();
    LRESULT OnRefreshActiveDoc(WPARAM wParam, LPARAM lParam);

    // Operations of the panes and files.
    bool RegisterFileType(const CString& ext, const CString& command, const CString& typeName, const CString& iconPath,
                          const CString& description);
    void SetPaneHeight(CDockablePane& pane, unsigned nHeight);
    BOOL RefreshObjectList(int nMode);
    LRESULT NotifyMarkMcdPane(WPARAM w);
    tagZdcPar* GetZdcParByDocName(const CString& path);
    LRESULT OnSaveModifiedDocs(WPARAM wParam, LPARAM lParam);

    // The remote server's posts to the frame (any thread).
    bool PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool RunsEventLoop() const override { return true; }
    void SetPollTimer(int nMs) override;
    // What the remote commands act on (UI thread).
    CBaseFrame* GetCommandFrame() override { return this; }
    CDocument* OpenOrActivateDoc(const CString& path) override { return OpenOrActivateDocument(path); }
    void ActivateDocTab(int nIndex) override;
    void RefreshShapeLists() override;
    CDlgMarkMcd* GetCommandMarkMcd() override { return GetMarkMcdDlg(); }
    CDlgMarkMgr* GetCommandMarkMgrDlg() override { return GetMarkMgrDlg(); }
    int GetCommandDevWorkState() override { return GetCurDevWorkState(); }

    // Shortcuts.
    int GetDefaultShortCuts(std::vector<tagShortCut>& shortcuts);
    ShortCutMgr* GetShortCutMgr() const { return static_cast<ShortCutMgr*>(m_pShortCutMgr.get()); }
    bool ShortcutNudgeUp();
    bool ShortcutNudgeDown();
    bool ShortcutNudgeLeft();
    bool ShortcutNudgeRight();
    bool ShortcutCopy();
    bool ShortcutApply();

    // The embedded marking dialogs.
    CDlgMarkMgr* GetMarkMgrDlg() const;
    CDlgMarkMcd* GetMarkMcdDlg() const;

    // Marking tools (marking/MainFrameTools.cpp): the IO monitor, made
    // hidden when its command first asks, and the marking-path preview of
    // the active drawing.
    void CreateIOStateDlg();
    CDlgIOState* GetIOStateDlg() const;
    HWND GetIOStateWnd() const;
    BOOL IsIOStateVisible() const;
    void OnViewIOState();
    void OnUpdateViewIOState(CCmdUI* pCmdUI);
    void OnTrackPreview();
    // The object-list, object-property and mark-operation panes shown (after the preview).
    void ShowObjectPanes();
    void OnUpdateTrackPreview(CCmdUI* pCmdUI);
    // The material assistant on the active drawing's card.
    void OnLasCailiao();

    bool IsClosing() const;
    bool AreWorkersRunning() const;

    // The start-up steps taken, in order (for checks).
    std::vector<CString> m_vecCreateTrace;

    // Members the marking side reads and writes.
    HWND m_hIOStateWnd = nullptr;
    int m_bDevicesMayOpen = 1;
    std::vector<CBaseShape*> m_listClipboard;  // owned; freed by the destructor
    BYTE m_bShortcutCopy = 0;
    CMFCTabCtrl* m_pMDITabs = nullptr;
    BYTE m_bHasFocusTool = 0;
    int m_nAppLook = -1;
    bool m_bAppLookApplied = false;  // the first ApplyAppLook always applies
    HANDLE m_pMtxCntInDev = nullptr;
    std::atomic<BYTE> m_bIOStopEnable{1};
    HANDLE m_hIoStateThread = nullptr;
    HANDLE m_hIoTestThread = nullptr;
    std::atomic<BYTE> m_bRun{1};
    // Set when the workers are to end (manual reset): they wait on it.
    HANDLE m_hWorkerStop = nullptr;
    // Set when a card took a job (auto reset): the IO monitor wakes for it.
    HANDLE m_hJobSubmitted = nullptr;
    std::atomic<BYTE> m_bIoMarkEnable{1};
    HANDLE m_hLaserAlarmThread = nullptr;
    std::atomic<BYTE> m_bLaserAlarmEnable{1};
    // The laser source's power-on at start-up, running beside the UI; the
    // states it reports reach the status bar while the token lives.
    std::unique_ptr<CLaserSourceStart> m_pLaserStart;
    std::shared_ptr<int> m_pLaserStateToken = std::make_shared<int>(0);
    // The set whose source the start drove (also when it held the power-on):
    // the exit powers off that source, whichever card is current then.
    std::optional<tagZdcPar> m_laserSourceSet;
    BYTE m_bIOStateShown = 0;
    std::unique_ptr<CDialog> m_pDlgIOState;
    HANDLE m_pMtxInitCardEvent = nullptr;
    std::map<int, HANDLE> m_mapDeviceEvents;
    CString m_strMarkText1;
    CString m_strMarkText2;

    // The bars and panes.
    CMFCMenuBar m_wndMenuBar;
    CMyMFCToolBar m_wndToolBar;
    CMyMFCToolBar m_wndAlignBar;
    CMyMFCToolBar m_wndAssistBar;
    CMyMFCToolBar m_wndZoomBar;
    CMyMFCToolBar m_wndDrawBar;
    CMyMFCToolBar m_wndNodeEditBar;
    CMFCStatusBar m_wndStatusBar;
    CMyMFCToolBar m_wndSortBar;
    CObjListPane m_paneObjList;
    CObjPropPane m_paneObjProp;
    CMarkOprPane m_paneMarkOpr;
    CMarkMcdPane m_paneMarkMcd;
    CObjToolBar m_paneObjToolBar;
    COffsetPane m_paneOffset;
    CDuiJiaoPane m_paneFocus;
    // The transform pane: made hidden at start under the property pane (the
    // dock before the dialog it holds, which goes first and is made at the
    // pane's first showing).
    CDockablePane m_paneTransform;
    CDlgModifyChange m_dlgTransform;
    // The modeless shaping dialog, made on first showing.
    CDlgShapeOverlap m_dlgShapeOverlap;
    // Shows the transform pane bound to doc and view; nTab 1 to 5 chooses
    // the page, 0 keeps it.
    void ShowTransformPane(CBaseDoc* pDoc, CBaseView* pView, int nTab);
    void RepaintAfterNewPane();
    // The offset and transform panes, made hidden and docked at start, before
    // a saved layout is restored; false when one could not be made.
    bool CreateHiddenPanes();
    // Makes the transform pane's pages when a restored layout shows the pane.
    void FillRestoredTransformPane();
    COrvCADDoc* m_pPenDoc = nullptr;  // whose pens the pen list shows (not owned)

    // The marking side (marking/): devices, card inputs, marks.
    void StartMarking();
    void StopMarking();
    BOOL InitDevices();
    // Advanced > Device management: the device manager, modal.
    void OnDeviceManageGuide();
    // The card checks of the special marks (marking/MainFrameCardChecks.cpp):
    // true when the card may be used (a stand-alone card is asked to switch
    // online first; a card without adaptor passes), and whether its firmware
    // is older than its model needs.
    bool CheckDeviceOnline(const CString& id);
    bool NeedFirmwareUpdate(const CString& id);
    // The current card online and, with bFirmwareGate, its firmware new
    // enough (else the user is told); false when the command must stop.
    bool PassSpecialCardChecks(bool bFirmwareGate);
    // The marking dialog's counts saved, the current card's count cleared,
    // the automatic red light off.
    void BeginSpecialMarkCounts();
    // The special-marking steps around a dialog: the card checks, an active
    // document, nCode recorded as the view's last command, the counts saved
    // and cleared and the automatic red light off, then runDialog with the
    // document and its view (null when it has none), then the current card's
    // count cleared again. False when a step stopped it before the dialog.
    bool RunSpecialMarkSteps(int nCode, bool bFirmwareGate,
                             const std::function<void(CBaseDoc*, CBaseView*)>& runDialog);
    // The special-marking and device commands enabled by their rule.
    void OnUpdateSpecialMark(CCmdUI* pCmdUI);
    // The special commands of the current card (marking/MainFrameMarkRunCmds.cpp).
    void OnRotateMotionTest();
    void OnFilesMark();
    void OnMoveMark();
    void OnGridMethod();
    void OnFpgaUpgrade();
    // The template of the drawings, null when the application has none.
    CDocTemplate* GetDrawingTemplate() const;
    // Before a run of drawings on the current card: the counts saved and
    // cleared, every changed document offered for saving, the automatic red
    // light off; false when the user cancelled a save prompt.
    bool PrepareRunOfDrawings();
    // The open documents of files (exact paths) closed and opened again,
    // the active tab kept.
    void ReopenChangedFiles(CDocTemplate& tmpl, const std::vector<CString>& files);
    // The current card is the one the marking pane has selected: read there
    // (any thread) and chosen there, never kept apart.
    CString GetCurDevID() const;
    void SelectCurDev(const CString& id);
    int GetCurDevWorkState();
    void RegisterUsbNotification();
    void CancelCardJobs();
    void OnMarkParam();
    // The status bar's zoom pane opens the fixed-ratio menu; TRUE when the
    // click was on the status bar (MainFrameZoom.cpp).
    BOOL OnStatusBarClick(POINT ptScreen);
    void OnZoomInput();
    void OnUpdateZoomInput(CCmdUI* pCmdUI);
    // The mark, red-light and marking-parameter items: enabled while a card is there.
    void OnUpdateMarkCmd(CCmdUI* pCmdUI);
    void OnLaserMark();
    // The program's windows as the mark triggers see them.
    kvt::marking::tagFrontState TakeFrontState();
    // Answers the open marking-status window of the current card's red light
    // (OK when its continuous red light and mark-on-OK flags are both set,
    // else Cancel) and gives its two flags; false without one.
    bool ClickMarkStatus(bool& bContinueRed, bool& bMarkOnOk);
    // Escape: stops the marks that run (not the red light); false when none ran.
    bool StopMarksByEscape();
    void OnMultiMark();
    void OnMultiRedLight();
    static unsigned IoStateThreadProc(void* pFrame);
    static unsigned IoTestThreadProc(void* pFrame);
    static unsigned LaserAlarmThreadProc(void* pFrame);
    int GetValidShapeList(int nDocID, std::vector<tagDevDocs>* pOut, bool bSelOnly, bool bSplitGroup);
    // The cards' shape lists taken again from every open document (dynamic
    // files read again when bReread); false when a file could not be read,
    // the lists then empty. The lists name shapes of this UI step only.
    bool RefreshCardShapes(bool bReread, bool bSelOnly);
    bool ReloadDynamicFiles(bool bSelOnly);
    void ClearCardShapeLists();
    int FillCardShapeLists(const std::vector<CBaseDoc*>& docs, std::vector<tagDevDocs>* pOut, bool bSelOnly,
                           bool bSplitGroup, bool bAnyPen);
    // Shows the multi-device status window of IO marks, made on first use.
    void ShowIoMarkStatus(CDlgMarkMcd* dlg);
    // Sets the modified flag of documents whose variable texts a mark steps.
    void MarkVarTextDocsModified(bool bActiveOnly);
    int BuildIoMarkDevDocs(std::vector<tagDevDocs>* pOut, const std::vector<tagIoMarkRequest>& requests,
                           bool bActiveOnly, bool bSelOnly);
    bool SuspendIoMark();
    void SetIoMarkEnable(bool bEnable);
    // A special-marking dialog suspends input marks while it is open; a
    // card change turns them on again only when no dialog holds them.
    void HoldIoMark();
    void ReleaseIoMark();
    void ResumeIoMark();
    // The marking pane hears that its card was lost.
    void TellDeviceLost();
    std::atomic<int> m_nIoMarkHolds{0};
    // The marking side's frame operations the marking libraries call.
    int GetOrderedShapeList(int nDocID, std::vector<tagDevDocs>* pOut, bool bSelOnly) override;
    bool HasMultiDocDevice(std::vector<tagDevDocs> list);
    void SetDocsState(int nValue, BOOL bActiveOnly);
    void SyncObjectList(LPARAM lParam);
    void DisableLaserAlarm() override { m_bLaserAlarmEnable = 0; }
    void EnableLaserAlarm() override { m_bLaserAlarmEnable = 1; }
    void DisableIOStop() override { m_bIOStopEnable = 0; }
    void EnableIOStop() override { m_bIOStopEnable = 1; }
    int GetMarkMcdEditValue();
    void StopAutoRedLight();
    void SetDocDeviceSPIMode(int nMode);
    void SaveExtAxisParam(const tagZdcPar* pPar);
    // Queues a card arrival or removal; the queue owns pAddress from now on.
    // noticeKey: the language key of the please-wait text shown until the task ends.
    void QueueDeviceChange(int nType, const CString& name, int nAdded, tagIPandHost* pAddress,
                           const wchar_t* noticeKey = nullptr);
    // The please-wait box of card changes (made on first use), or null.
    CDlgMsgBox* GetWaitBox() const { return m_pDlgWait.get(); }
    bool WaitDeviceChanges(DWORD nTimeoutMs);
    LRESULT OnGlobalHotKey(WPARAM wParam, LPARAM lParam);
    LRESULT OnIoMark(WPARAM wParam, LPARAM lParam);
    LRESULT OnDoorOpen(WPARAM wParam, LPARAM lParam);
    LRESULT OnStopMarkMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnMarkError(WPARAM wParam, LPARAM lParam);
    LRESULT OnCardOffline(WPARAM wParam, LPARAM lParam);
    LRESULT OnZeroReturnFailed(WPARAM wParam, LPARAM lParam);
    LRESULT OnResetDeviceList(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCurDevID(WPARAM wParam, LPARAM lParam);
    LRESULT OnMarkData(WPARAM wParam, LPARAM lParam);
    LRESULT OnMarkStepped(WPARAM wParam, LPARAM lParam);
    LRESULT OnMarkRefused(WPARAM wParam, LPARAM lParam);
    LRESULT OnUDPDeviceChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeviceChange(WPARAM wParam, LPARAM lParam);
    int m_nConnectedCount = 0;
    bool m_bIoMarkIssued = false;
    // The multi-device status window of IO marks: made by the first, then
    // shown again; it clears this pointer when it goes.
    CDlgMarkMulStatus* m_pDlgMulStatus = nullptr;
    std::unique_ptr<CDlgMsgBox> m_pDlgWait;
    std::unique_ptr<CFrameMarkState> m_pMarkState;

    // Command handlers of the editing side.
    // The drawing tools (MainFrameTools.cpp): the active view's pick tool,
    // then the frame's steps of every tool command.
    void OnToolPick();
    // The offset pane hidden, a drawing toolbar shown, the frame laid out
    // again; the node-edit toolbar shown first for node editing.
    void RunToolSteps(bool bNodeEdit);
    void OnToolCommandNoView(UINT nID);
    void OnUpdateToolCommandNoView(CCmdUI* pCmdUI);
    void OnFileNew();
    void OnFileOpen();
    // Vector files and pictures (MainFrameImport.cpp).
    void OnImportVectorFile();
    void OnReplaceVectorFile();
    void OnDrawPicture();
    LRESULT OnReplaceVectorFileMsg(WPARAM wParam, LPARAM lParam);
    void OnUpdateImportCmd(CCmdUI* pCmdUI);
    void OnDropFiles(void* hDropInfo);
    void OnEditDelete();
    void OnEditGroup();
    void OnEditUngroup();
    void OnEditCombine();
    void OnEditUncombine();
    void OnEditFill();
    // The sort tool on the active view, with the sort toolbar shown or hidden.
    void OnModiSort();
    // The transform pane on the active document, its current page kept.
    void OnModiTransform();
    void OnUpdateModiTransform(CCmdUI* pCmdUI);
    void OnUpdateModiSort(CCmdUI* pCmdUI);
    void OnEditToCurve();
    void OnEditToDashed();
    // The Modify and Special commands (MainFrameModify.cpp).
    void OnModiArray();
    void OnModiShaping();
    void OnEditOffset();
    void OnModiTrim();
    void OnModiRemoveCrossPoints();
    void OnModiAutoConnect();
    void OnSpecialChangeText();
    // Array: a selection with a real shape; remove cross points and
    // automatic connection: an unlocked path, group or combined shape selected.
    void OnUpdateModiArray(CCmdUI* pCmdUI);
    void OnUpdateModiPathClean(CCmdUI* pCmdUI);
    // The offset pane's values while it is shown (the view's offset click).
    bool GetOffsetValues(float& fLength, bool& bDeleteOld, bool& bArcTransition);
    // Convert to curves and to dashed lines: right 3 and a selection.
    void OnUpdateEditConvert(CCmdUI* pCmdUI);
    void OnSerialStep(UINT nID);
    void OnSqlTextReset();
    void OnUpdateSerialStep(CCmdUI* pCmdUI);
    // The assist toolbar (MainFrameAssist.cpp).
    void OnLockShapes();
    void OnUnlockShapes();
    void OnUnlockAllShapes();
    void OnMoveToOrigin();
    void OnSelectByPen();
    // Every unlocked shape of nPen becomes the selection; the panes follow.
    void SelectShapesOfPen(COrvCADDoc* doc, COrvCADView* view, int nPen);
    void OnViewPathDirection();
    void OnShowShapes();
    void OnHideShapes();
    void ShowSelectedShapes(bool bShow);
    void OnUpdateAssistCmd(CCmdUI* pCmdUI);
    // Every unlocked shape selected, unless the offset pane is shown.
    void OnEditSelectAll();
    void OnUpdateEditSelectAll(CCmdUI* pCmdUI);
    // Inverts the selection (menu, toolbar and key) unless the offset pane is shown.
    void OnEditInvertSelection();
    void OnUpdateEditInvertSelection(CCmdUI* pCmdUI);
    bool IsOffsetPaneShown();
    // New and Open wait while the active view is in an operation.
    bool IsActiveViewBusy();
    // Cut and copy fill the clipboard that paste reads.
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    // Undo and redo (menu, toolbar and keys): the view back on the pick tool.
    void OnEditUndo();
    void OnEditRedo();
    void OnUpdateEditUndoRedo(CCmdUI* pCmdUI);
    CDocument* OpenOrActivateDocument(CString path);
    void OnUpdateFileNew(CCmdUI* pCmdUI);
    void OnUpdateFileOpen(CCmdUI* pCmdUI);
    // Save: right 1 and an active document.
    void OnUpdateFileSave(CCmdUI* pCmdUI);
    void OnUpdateFileSaveAs(CCmdUI* pCmdUI);
    void OnUpdateFileClose(CCmdUI* pCmdUI);
    void OnGenerateGCode();
    void OnUpdateGenerateGCode(CCmdUI* pCmdUI);
    void OnFilePrint();
    void OnSystemParameters();
    void OnUpdateSystemParameters(CCmdUI* pCmdUI);
    void OnTcpMarkServer();
    // Special marks on the extension axes and the nine-point calibration.
    void OnRotAngleMark();
    void OnRotExtMark();
    void OnRotTextMark();
    void OnRotRingMark();
    void OnSupRulerMark();
    void OnBlockMark();
    void OnProjectMark();
    void OnNinePosCalib();
    // The image library (MainFrameImgLib.cpp): its window shown again or made.
    void OnImageLibrary();
    CDlgIMGLib* GetImageLibraryDialog() const { return m_pDlgImgLib.get(); }
    void OnClearRecentFiles();
    // The recent files in the File menu, in place of its recent-file item.
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    void OnOpenRecentFile(UINT nID);
    void OnUpdateSetHotKey(CCmdUI* pCmdUI);
    // Scanning (MainFrameScan.cpp): a source chosen, its settings asked, the
    // images put into the drawing.
    void OnFileScanImage();
    void OnUpdateFileScanImage(CCmdUI* pCmdUI);
    // A scanned image as a new picture at its own size, selected, one undo
    // step; false (the drawing unchanged) for an image that cannot be used.
    bool InsertScannedImage(const QImage& img, int nBitsPerPixel);

protected:
    bool AskScanSettings(const std::vector<tagScanSource>& sources, tagScanSettings& settings) override;
    bool DeliverImage(const QImage& img, int nBitsPerPixel) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnClose() override;
    void OnDestroy();
    void OnTimer(UINT_PTR nIDEvent);
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    LRESULT OnChangingActiveTab(WPARAM wParam, LPARAM lParam);
    LRESULT OnChangeActiveTab(WPARAM wParam, LPARAM lParam);
    LRESULT OnAnswerZero(WPARAM wParam, LPARAM lParam);
    LRESULT OnComData(WPARAM wParam, LPARAM lParam);
    LRESULT OnToolbarContextMenu(WPARAM wParam, LPARAM lParam);
    void OnWindowManager();
    void OnViewCustomize();
    LRESULT OnToolbarCreateNew(WPARAM wParam, LPARAM lParam);
    // The bar and pane toggles of the window menu and the toolbar menu.
    void OnViewBar(UINT nID);
    void OnUpdateViewBar(CCmdUI* pCmdUI);
    // Texts of the help menu's items (their commands are the application's).
    void OnUpdateHelpItem(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    // A mark of the extension axes: the shared steps around its dialog, which
    // is given the drawing, its view and the current card.
    void RunExtMark(UINT nId, CExtMarkDlg& dlg, bool bFirmwareGate = true);
    // Counts of the cards gathered by the rotary split mark, by card id.
    std::map<std::wstring, int> m_mapExtMarkCount;

    void Trace(const wchar_t* step) { m_vecCreateTrace.emplace_back(step); }
    void ArmDocumentTimers();
    void StartWorkers();
    // Clears the run flag and waits for the thread (the UI keeps running);
    // bounded when nTimeoutMs is not INFINITE. False when it did not end.
    bool JoinWorker(HANDLE& hThread, DWORD nTimeoutMs);
    // Powers the laser source off at exit: the one the start drove, else the
    // current card's set's (when that drives one).
    void PowerOffLaserSource();
    // Powers the laser source on at start-up on its own thread (when the
    // current card's set drives one and does not hold it).
    void StartLaserSource();
    void ShowLaserSourceState(int state);
    void RegisterShortCuts();
    bool RunShortCut(const tagFrameShortCut& row);
    bool RunShortCutAction(tagFuncUID uid);
    bool ShortcutNudge(int nDirection);
    bool IsFrameInFront() const;
    bool MoveWhileMarkingAllowed();
    // The bar a toggle command shows and hides, and the right its item needs
    // (-1: none).
    CBasePane* GetBarOfCommand(UINT nID, int* pRight = nullptr);
    // The close of the documents; false when the user keeps one open.
    bool CloseAllDocuments();

    std::unique_ptr<CFrameTimerLogic> m_pTimerLogic;
    std::unique_ptr<CMFCToolBarsCustomizeDialog> m_pDlgCustomize;
    std::unique_ptr<CDlgIMGLib> m_pDlgImgLib;
    std::unique_ptr<CViewFrameLink> m_pViewLink;
};

// Lets the drawing document reach the frame's panes (called once at start-up).
void InstallDocFrameLink();

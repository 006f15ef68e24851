/*
 * Drives the dialog around one list of card nodes: ScanDevices fills the list box and m_vecRows in
 * step, and the buttons use the selected index to find the node to act on. A timer compares
 * snapshots of the tree and sends a difference through WM_DEVICECHANGE, whose handler scans again.
 * Install, uninstall and manual install scan once more after their work, so the rows show its
 * result. Texts come from the language table, with the Chinese ones here as fallback.
 */
#include "PellwickDlg.h"

#include <QAction>
#include <QWidget>

#include "AboutDlg.h"
#include "CardScan.h"
#include "DevBroadcast.h"
#include "DriverTools.h"
#include "Files.h"
#include "MsgBox.h"
#include "Resource.h"
#include "UiTextSource.h"

namespace {
constexpr UINT_PTR kTimerDeviceWatch = 1;
// Each tick reads the card nodes from sysfs again, so a shorter period costs more file reads.
constexpr UINT kDeviceWatchMs = 1000;
}  // namespace

// WM_SYSCOMMAND and WM_DEVICECHANGE are also sent by this class itself: by the About item and by
// PollDeviceChanges.
BEGIN_MESSAGE_MAP(CPellwickDlg, CDialogEx)
ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMsg)
ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_BTN_SCAN, OnBtnScan)
ON_BN_CLICKED(IDC_BTN_INSTALL, OnBtnInstall)
ON_BN_CLICKED(IDC_BTN_UNINSTALL, OnBtnUninstall)
ON_BN_CLICKED(IDC_BTN_MANUAL_INSTALL, OnBtnManualInstall)
ON_BN_CLICKED(IDC_BTN_START_SOFTWARE, OnBtnStartSoftware)
END_MESSAGE_MAP()

CPellwickDlg::CPellwickDlg(CWnd* pParent)
    : CDialogEx(IDD_PELLWICK_DIALOG, pParent), m_strProgramFolder(kvt::ProgramFolder())
{
}

void CPellwickDlg::DoDataExchange(CDataExchange* pDX)
{
    // The DDX_Control lines tie the members to their controls, so no list or combo call may come
    // before the first exchange. UpdateData(FALSE) copies m_strStatus to the screen,
    // UpdateData(TRUE) reads it back.
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_DEVICES, m_lstDevices);
    DDX_Control(pDX, IDC_COMBO_OS_VERSION, m_cmbOsVersion);
    DDX_Text(pDX, IDC_STATIC_STATUS, m_strStatus);
}

void CPellwickDlg::AddSystemMenuItem()
{
    // The window menu of our desktops cannot take items, so the About item
    // sits in the dialog's context menu and sends the same command.
    QWidget* w = GetWidget();
    if (!w)
        return;
    // Both actions have the widget as parent and are deleted with it. It is also the context of
    // the connection, so the lambda, which holds this, is not called once the widget is gone.
    auto* separator = new QAction(w);
    separator->setSeparator(true);
    auto* about =
        new QAction(QString::fromStdWString(kvt::UiText(L"IDS_PELLWICK_ABOUT_MENU", L"关于 Pellwick(&A)...").str()), w);
    QObject::connect(about, &QAction::triggered, w, [this] { SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0); });
    w->addAction(separator);
    w->addAction(about);
    w->setContextMenuPolicy(Qt::ActionsContextMenu);
}

BOOL CPellwickDlg::OnInitDialog()
{
    // The base call comes first: it runs the exchange that binds m_lstDevices and m_cmbOsVersion,
    // which the code below fills.
    CDialogEx::OnInitDialog();
    // The template holds the built-in texts; the language table's win.
    SetWindowText(kvt::UiText(L"IDS_PELLWICK_TITLE", L"驱动助手"));
    const struct {
        int id;
        const wchar_t* key;
        const wchar_t* text;
    } buttons[] = {
        {IDC_BTN_MANUAL_INSTALL, L"IDS_PELLWICK_MANUAL_INSTALL", L"手动安装"},
        {IDC_BTN_SCAN, L"IDS_PELLWICK_SCAN", L"扫描"},
        {IDC_BTN_INSTALL, L"IDS_PELLWICK_INSTALL", L"安装"},
        {IDC_BTN_UNINSTALL, L"IDS_PELLWICK_UNINSTALL", L"卸载"},
        {IDC_BTN_START_SOFTWARE, L"IDS_PELLWICK_START", L"启动软件"},
        {IDCANCEL, L"IDS_PELLWICK_CLOSE", L"关闭"},
    };
    for (const auto& b : buttons)
        SetDlgItemText(b.id, kvt::UiText(b.key, b.text));
    // Hidden until ScanDevices finds a usable card.
    if (CWnd* p = GetDlgItem(IDC_BTN_START_SOFTWARE))
        p->ShowWindow(SW_HIDE);
    AddSystemMenuItem();

    std::vector<CString> items;
    const int sel = GetVersionListItems(GetOsVersionCode(), items);
    for (const CString& s : items)
        m_cmbOsVersion.AddString(s);
    // With -1 nothing is selected, and a manual install then asks for a system first.
    m_cmbOsVersion.SetCurSel(sel);

    // Cards coming and going are noticed by watching the tree.
    m_strSnapshot = m_tree.CardSnapshot();
    // The snapshot is older than the scan below, so a card plugged in between the two still
    // differs at the next tick. Without the timer the list no longer follows cards by itself, but
    // the scan button still works.
    if (!SetTimer(kTimerDeviceWatch, kDeviceWatchMs, nullptr)) {
        CString msg;
        msg.Format(kvt::UiFormat(L"IDS_PELLWICK_NO_WATCH", L"Can't register device notification: error %d"),
                   (int)GetLastError());
        MessageBox(msg, nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
    ScanDevices();
    return TRUE;
}

void CPellwickDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The low four bits of a system command are masked off, so 0x0010 to 0x001F open the About
    // box, while SC_CLOSE (0xF060) goes on to the default handling.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        DefWindowProc(WM_SYSCOMMAND, nID, lParam);
    }
}

LRESULT CPellwickDlg::OnSysCommandMsg(WPARAM wParam, LPARAM lParam)
{
    OnSysCommand((UINT)wParam, lParam);
    return 0;
}

LRESULT CPellwickDlg::OnDeviceChange(WPARAM, LPARAM lParam)
{
    // A change without a header is ignored. The event in wParam is not looked at, because arrival
    // and removal lead to the same full scan.
    const auto* hdr = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (!hdr)
        return 0;
    if (hdr->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
        ScanDevices();
    return TRUE;
}

void CPellwickDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kTimerDeviceWatch)
        PollDeviceChanges();
}

void CPellwickDlg::PollDeviceChanges()
{
    const std::wstring now = m_tree.CardSnapshot();
    if (now == m_strSnapshot)
        return;
    // A longer text counts as an arrival: a second card adds a line to the snapshot.
    const bool bArrival = now.size() > m_strSnapshot.size();
    // Stored before the message goes out, so a tick that comes during the handler does not report
    // the same change again.
    m_strSnapshot = now;
    DEV_BROADCAST_HDR hdr{sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_DEVICEINTERFACE, 0};
    // SendMessage returns only after the handler has run, so the header may lie on the stack.
    SendMessage(WM_DEVICECHANGE, bArrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                reinterpret_cast<LPARAM>(&hdr));
}

void CPellwickDlg::EnableButtons(bool bEnable)
{
    // Close is locked along with the actions, so its button cannot end the dialog while a job
    // runs.
    for (int id : {IDC_BTN_SCAN, IDC_BTN_INSTALL, IDC_BTN_UNINSTALL, IDCANCEL})
        if (CWnd* p = GetDlgItem(id))
            p->EnableWindow(bEnable ? TRUE : FALSE);
}

void CPellwickDlg::ScanDevices()
{
    // List box and m_vecRows are emptied and filled together: row i of one must be row i of the
    // other, since the buttons index m_vecRows with the list's selection.
    m_lstDevices.ResetContent();
    m_vecRows.clear();
    CWnd* pStart = GetDlgItem(IDC_BTN_START_SOFTWARE);
    std::vector<tagCardRow> rows;
    const int result = ScanCardNodes(m_tree, rows);
    // When the nodes cannot be listed the rows stay empty and the status line keeps its last text,
    // because UpdateData is not reached.
    if (result == CARDSCAN_NO_LIST) {
        if (pStart)
            pStart->ShowWindow(SW_HIDE);
        return;
    }
    for (const tagCardRow& row : rows) {
        m_vecRows.push_back({row.strInfName, row.devInst});
        m_lstDevices.AddItem(row.strText, row.clrText);
    }
    if (result == CARDSCAN_NO_CARD) {
        m_strStatus = kvt::UiText(L"IDS_PELLWICK_NO_CARD", L"未检测到板卡,请将板卡USB线插入电脑");
        if (pStart)
            pStart->ShowWindow(SW_HIDE);
    } else if (result == CARDSCAN_USABLE) {
        m_strStatus = kvt::UiText(L"IDS_PELLWICK_DRIVER_OK", L"已检测到正常驱动");
        if (pStart)
            pStart->ShowWindow(SW_SHOW);
    } else {
        m_strStatus = kvt::UiText(L"IDS_PELLWICK_DRIVER_BAD", L"驱动异常，请选择红色的项，然后点击安装按钮重新安装");
    }
    UpdateData(FALSE);
}

void CPellwickDlg::OnBtnScan()
{
    // Card nodes without a driver are offered to the drivers again before the scan, so the rows
    // show the state after that attempt.
    EnableButtons(false);
    m_tree.Reenumerate();
    ScanDevices();
    EnableButtons(true);
}

CString CPellwickDlg::SearchFolder() const
{
    // A utility in "/opt/Kvt/x64" looks for the installer and the main program in "/opt/Kvt".
    return RemoveX64Folders(m_strProgramFolder);
}

void CPellwickDlg::OnBtnInstall()
{
    // Only a filled list needs a selection. With no rows the installer is started without removing
    // anything first.
    const int nSel = m_lstDevices.GetCurSel();
    const bool bHasRows = m_lstDevices.GetCount() > 0;
    if (bHasRows && nSel < 0) {
        AfxMessageBox(kvt::UiText(L"IDS_PELLWICK_SELECT_INSTALL", L"请选择要安装到的USB口位置"));
        return;
    }
    // Nothing is taken away before we know the installer can run.
    const CString strInstaller = FindDriverInstaller(SearchFolder());
    if (strInstaller.IsEmpty()) {
        CString msg;
        msg.Format(kvt::UiFormat(L"IDS_PELLWICK_START_FAILED", L"启动失败！code=%d"), (int)GetLastError());
        MessageBoxW(nullptr, msg, kvt::UiText(L"IDS_PELLWICK_INFO", L"INFO"), MB_OK);
        return;
    }
    if (bHasRows && nSel < (int)m_vecRows.size()) {
        // A copy, not a reference: a message box lets timer ticks through, and a scan started by
        // one clears m_vecRows.
        const tagRowRef row = m_vecRows[nSel];
        // The results are not checked, so a node or rule that could not be removed does not keep
        // the installer from running.
        RemoveCardDevice(this, m_tree, CARD_HARDWARE_ID, row.devInst, false);
        m_tree.GetRule().Uninstall(row.strInfName);
    }
    EnableButtons(false);
    // Waits for the installer's end, so the scan that follows sees what it did. OnBtnScan also
    // enables the buttons again.
    RunProgram(strInstaller, true);
    OnBtnScan();
}

void CPellwickDlg::OnBtnUninstall()
{
    const int nSel = m_lstDevices.GetCurSel();
    // Covers both no selection (-1) and an index without a row reference.
    if (nSel < 0 || nSel >= (int)m_vecRows.size()) {
        AfxMessageBox(kvt::UiText(L"IDS_PELLWICK_SELECT_UNINSTALL", L"请选择要卸载的驱动"));
        return;
    }
    const tagRowRef row = m_vecRows[nSel];
    EnableButtons(false);
    // Success is told only once the rule is gone too: a rule left behind
    // (a read-only rules folder, no root) still opens the card to everyone.
    if (RemoveCardDevice(this, m_tree, CARD_HARDWARE_ID, row.devInst, false)) {
        // A rule that is already gone, or a row whose package name is not our rule's, leaves
        // nothing to delete, so the two not-found codes count as success.
        if (!m_tree.GetRule().Uninstall(row.strInfName) && GetLastError() != ERROR_FILE_NOT_FOUND &&
            GetLastError() != ERROR_PATH_NOT_FOUND) {
            CString msg;
            msg.Format(kvt::UiFormat(L"IDS_PELLWICK_UNINSTALL_FAILED", L"卸载失败！code=%d"), (int)GetLastError());
            MessageBoxW(GetSafeHwnd(), msg, kvt::UiText(L"IDS_PELLWICK_INFO", L"INFO"), MB_OK);
        } else {
            MessageBoxW(GetSafeHwnd(), kvt::UiText(L"IDS_PELLWICK_UNINSTALLED", L"卸载成功！"),
                        kvt::UiText(L"IDS_PELLWICK_INFO", L"INFO"), MB_OK);
        }
    }
    ScanDevices();
    EnableButtons(true);
}

void CPellwickDlg::OnBtnManualInstall()
{
    UpdateData(TRUE);
    CString msg;
    CString strPath;
    if (!GetProgramFilesX86(strPath)) {
        msg.Format(kvt::UiFormat(L"IDS_PELLWICK_NO_PROGRAM_FILES", L"获取program file86目录失败 err=%d"),
                   (int)GetLastError());
        AfxMessageBox(msg);
        return;
    }
    // With the default folder the path starts "/opt/Cypress/..." and ends in the part that
    // ManualInfSubPath gives for the chosen system.
    strPath += L"/Cypress/Cypress USB-Serial Driver/DriverBinary/Vendor_Driver/bin/";
    const CString strSub = ManualInfSubPath(m_cmbOsVersion.GetCurSel());
    if (strSub.IsEmpty()) {
        AfxMessageBox(kvt::UiText(L"IDS_PELLWICK_SELECT_SYSTEM", L"请选择操作系统"));
        return;
    }
    strPath += strSub;
    if (!PathFileExistsW(strPath)) {
        msg.Format(kvt::UiFormat(L"IDS_PELLWICK_NO_PACKAGE", L"驱动文件:%s不存在"), strPath.GetString());
        AfxMessageBox(msg);
        return;
    }
    // InstallFrom checks the package's lines before it writes, so a refused package leaves the
    // present rule as it was.
    if (!m_tree.GetRule().InstallFrom(strPath.str())) {
        msg.Format(kvt::UiFormat(L"IDS_PELLWICK_INSTALL_FAILED", L"安装失败 code=%d"), (int)GetLastError());
        AfxMessageBox(msg);
        return;
    }
    // A card udev could not be asked to take the rule must be plugged in again.
    const bool bRestart = !m_tree.RetriggerCards();
    AfxMessageBox(bRestart ? kvt::UiText(L"IDS_PELLWICK_INSTALLED_REPLUG", L"安装完成!")
                           : kvt::UiText(L"IDS_PELLWICK_INSTALL_DONE", L"安装完成"));
    // The rows still show the state from before the rule.
    ScanDevices();
}

void CPellwickDlg::OnBtnStartSoftware()
{
    const CString strProgram = FindMainProgram(SearchFolder());
    if (strProgram.IsEmpty()) {
        AfxMessageBox(kvt::UiText(L"IDS_PELLWICK_RUN_IN_FOLDER", L"请在安装目录执行"));
        return;
    }
    // The utility ends once the main program runs; a failed start stays.
    if (RunProgram(strProgram, false))
        EndDialog(IDOK);
}

/*
 * Drives the modal window that finds USB or network cards, lists them and stores which ones are
 * marked as removed. Detect starts a worker that compares the cards present with the host's last
 * set and closes and reopens them only on a difference. Its posted message leads to OnDetected,
 * which joins the worker, enables the controls and starts the timer that refills the table. A
 * second thread posts progress values for as long as the window lives. Both threads use the host
 * and the window, so StopThreads has to run before either goes away.
 */
#include "DlgDeviceManage.h"

#include <QHeaderView>
#include <QProcess>
#include <QProgressBar>
#include <QTableWidget>
#include <QWidget>

#include "BaseMarkMgr.h"
#include "Button.h"
#include "CardTable.h"
#include "DeviceSetupRules.h"
#include "DialogTemplate.h"
#include "DlgRegisterCFG.h"
#include "DlgUpdateFpga.h"
#include "Executor.h"
#include "Files.h"
#include "FrameCardService.h"
#include "IniFile.h"
#include "InputIPDlg.h"
#include "InputStrDlg.h"
#include "Lang.h"
#include "MarkMgr.h"
#include "MsgBox.h"
#include "OnUi.h"
#include "ParSave.h"
#include "ParaMgr.h"
#include "UiThread.h"
#include "UsbDriverState.h"

using namespace kvt::devsetup;

// Removal marks: 1 for removed, 0 for in use. USB cards are keyed by device id, network cards by
// the text of their IP address. The maps outlive the window, and StoreConfig copies them into the
// system parameters.
DevSetMap g_mapUsbDevRemoved;
DevSetMap g_mapNetDevRemoved;

IMPLEMENT_DYNAMIC(CDlgDeviceManage, CDialogEx)

BEGIN_MESSAGE_MAP(CDlgDeviceManage, CDialogEx)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(WM_DEVMGR_DETECTED, OnDetected)
ON_MESSAGE(WM_DEVMGR_PROGRESS, OnProgress)
ON_BN_CLICKED(IDC_DEVICEMANAGE_RADIO_USB, OnRadioUsb)
ON_BN_CLICKED(IDC_DEVICEMANAGE_RADIO_NET, OnRadioNet)
ON_BN_CLICKED(IDC_DEVICEMANAGE_TEST_DEVICE, Detect)
ON_BN_CLICKED(IDC_DEVICEMANAGE_INSTALL_DRIVER, OnInstallDriver)
ON_BN_CLICKED(IDC_DEVICEMANAGE_NET_SETTING, OnNetworkSetting)
ON_BN_CLICKED(IDC_DEVICEMANAGE_FIRMWARE, OnFirmwareUpdate)
ON_BN_CLICKED(IDC_DEVICEMANAGE_SAVE_CONFIG, OnSaveConfig)
ON_BN_CLICKED(IDC_DEVICEMANAGE_OK, OnOkButton)
END_MESSAGE_MAP()

namespace {

// The table fills the gap between the tips line, which ends at 70 + 22 = 92, and the bottom
// controls, which start at 408: it reaches from 96 to 396.
const int kDevMgrGridX = 10, kDevMgrGridY = 96, kDevMgrGridW = 780, kDevMgrGridH = 300;

// Captions are left empty here because OnInitDialog sets them in the current language. The
// progress bar and the table are no template controls; BuildGrid makes them.
struct CDlgDeviceManageTemplate {
    CDlgDeviceManageTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(
            IDD_DLG_DEVICEMANAGE,
            {L"IDD_DEVICEMANAGE_TITLE",
             800,
             450,
             {{CtrlKind::Static, IDC_DEVICEMANAGE_BOARD_TYPE, 10, 14, 110, 22, L""},
              {CtrlKind::Radio, IDC_DEVICEMANAGE_RADIO_USB, 125, 12, 150, 24, L""},
              {CtrlKind::Radio, IDC_DEVICEMANAGE_RADIO_NET, 280, 12, 170, 24, L""},
              {CtrlKind::Button, IDC_DEVICEMANAGE_FIRMWARE, 480, 10, 150, 28, L""},
              {CtrlKind::Button, IDC_DEVICEMANAGE_TEST_DEVICE, 640, 10, 150, 28, L""},
              {CtrlKind::Static, IDC_DEVICEMANAGE_TIPS, 10, 70, 780, 22, L""},
              {CtrlKind::CheckBox, IDC_DEVICEMANAGE_CHECK_SHOW, 10, 410, 300, 24, L""},
              {CtrlKind::Button, IDC_DEVICEMANAGE_INSTALL_DRIVER, 320, 408, 150, 28, L""},
              {CtrlKind::Button, IDC_DEVICEMANAGE_NET_SETTING, 480, 408, 150, 28, L""},
              {CtrlKind::Button, IDC_DEVICEMANAGE_OK, 640, 408, 150, 28, L"", BS_DEFPUSHBUTTON}}});
    }
};

CString DevMgrText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

QString DevMgrQText(const CString& s)
{
    return QString::fromWCharArray(s.GetString());
}

CIniFile& DevMgrSetupFile()
{
    return CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg");
}

void DevMgrSetChecked(CWnd* dlg, int id, bool on)
{
    // A control that does not exist is passed over here and reads as unchecked below.
    if (auto* button = static_cast<CButton*>(dlg->GetDlgItem(id)))
        button->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

bool DevMgrIsChecked(CWnd* dlg, int id)
{
    auto* button = static_cast<CButton*>(dlg->GetDlgItem(id));
    return button && button->GetCheck() == BST_CHECKED;
}

tagSysPar& DevMgrSys()
{
    return CParaMgr::Instance()->m_SysPar;
}

// The removed map's entry of key, inserted as in use when absent.
int& DevMgrRemovedEntry(DevSetMap& map, const CString& key)
{
    // An existing mark is left alone, so the regular refill of the table does not undo a removal.
    // The reference lets OnGridClick flip the mark in place.
    return map.try_emplace(key.GetString(), 0).first->second;
}

}  // namespace

CDlgDeviceManage::CDlgDeviceManage(IDeviceSetupHost* host) : CDialogEx(IDD_DLG_DEVICEMANAGE), m_pHost(host)
{
    static CDlgDeviceManageTemplate s_template;
    // Any stored value other than DEVTYPE_NET counts as USB, so the rest of the code has to deal
    // with two types only.
    m_nDevType =
        DevMgrSetupFile().GetInt(L"SYSPAR", L"DevType", DEVTYPE_USB) == DEVTYPE_NET ? DEVTYPE_NET : DEVTYPE_USB;
    CFrameCardService::Get().SetNeedFindCard(true);
}

CDlgDeviceManage::~CDlgDeviceManage()
{
    StopThreads();
}

// Ends both threads. It may be called again, as happens when OnCancel is followed by OnDestroy and
// the destructor: the later calls find nothing to join.
void CDlgDeviceManage::StopThreads()
{
    {
        // The flag changes under the lock that the progress thread holds between testing it and
        // starting to wait; without it the wake-up could fall into that gap and be missed.
        std::lock_guard<std::mutex> lock(m_mtxStop);
        m_bStop = true;
    }
    m_cvStop.notify_all();
    // A detection may post to windows of this thread while it opens cards:
    // they are served while it ends.
    if (kvt::IsUiThread())
        kvt::WaitWhilePumping([this] { return !m_bThreadRunning; }, 60000);
    // The pumping above lasts 60 seconds at most; this join then waits for as long as the
    // detection still takes.
    if (m_detectThread.joinable())
        m_detectThread.join();
    if (m_progressThread.joinable())
        m_progressThread.join();
}

int CDlgDeviceManage::DevType() const
{
    return m_nDevType;
}

BOOL CDlgDeviceManage::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetWindowText(DevMgrText(L"IDD_DEVICEMANAGE_TITLE"));
    const struct {
        int id;
        const wchar_t* key;
    } captions[] = {{IDC_DEVICEMANAGE_BOARD_TYPE, L"IDC_DEVICEMANAGE_STATIC_BOARD_TYPE"},
                    {IDC_DEVICEMANAGE_RADIO_USB, L"IDC_DEVICEMANAGE_RADIO_USB"},
                    {IDC_DEVICEMANAGE_RADIO_NET, L"IDC_DEVICEMANAGE_RADIO_NET"},
                    {IDC_DEVICEMANAGE_TEST_DEVICE, L"IDC_DEVICEMANAGE_BUTTON_TEST_DEVICE"},
                    {IDC_DEVICEMANAGE_CHECK_SHOW, L"IDC_DEVICEMANAGE_CHECK_SHOW"},
                    {IDC_DEVICEMANAGE_INSTALL_DRIVER, L"IDC_DEVICEMANAGE_BUTTON_INSTALL_USB_DRIVER"},
                    {IDC_DEVICEMANAGE_NET_SETTING, L"IDC_DEVICEMANAGE_BUTTON_MODIFY_NETWORK_SETTING"},
                    {IDC_DEVICEMANAGE_FIRMWARE, L"IDS_MENU_FPGA_UPGRADE"},
                    {IDC_DEVICEMANAGE_OK, L"IDOK"}};
    for (const auto& c : captions)
        SetDlgItemText(c.id, DevMgrText(c.key));
    DevMgrSetChecked(this, IDC_DEVICEMANAGE_CHECK_SHOW, DevMgrSys().bDeviceSetupDone != 0);
    BuildGrid();
    EnableControls(true);
    // The progress thread reads its own copy of the type, so it has to be set before that thread
    // starts.
    m_nProgressType = DevType();
    m_progressThread = std::thread([this] { ProgressThreadProc(); });
    // Comes last, because it needs the bar and the table and disables the controls that were just
    // enabled.
    Detect();
    return TRUE;
}

void CDlgDeviceManage::BuildGrid()
{
    // Qt widgets may be made and touched on the UI thread only, so the work is passed there. The
    // bar and the table are children of the dialog's widget, which deletes them.
    kvt::OnUiVoid([this] {
        QWidget* dlg = GetWidget();
        if (!dlg)
            return;
        m_pProgress = new QProgressBar(dlg);
        m_pProgress->setObjectName(QStringLiteral("devmgrProgress"));
        m_pProgress->setRange(0, 100);
        m_pProgress->setValue(0);
        m_pProgress->setGeometry(10, 46, 780, 18);
        m_pProgress->show();
        m_pGrid = MakeCardTable(dlg, "devmgrGrid", kDevMgrGridX, kDevMgrGridY, kDevMgrGridW, kDevMgrGridH);
        // The dialog's widget is given as context, so the connection ends with it and the lambda
        // is not called on a closed window.
        QObject::connect(m_pGrid, &QTableWidget::cellClicked, dlg, [this](int row, int col) { OnGridClick(row, col); });
        QObject::connect(m_pGrid, &QTableWidget::cellDoubleClicked, dlg,
                         [this](int row, int col) { OnGridDblClick(row, col); });
    });
}

void CDlgDeviceManage::BuildColumns()
{
    struct Column {
        const wchar_t* key;  // a language key, or the heading itself
        int width;
    };
    // The order matters beyond the headings: the fill methods write the cells by position, and the
    // click handlers use fixed numbers. For USB, 3 is the machine code, 4 the alias and 5 the
    // removal. For network cards, 2 is the machine code, 3 the alias, 4 the MAC, 5 the IP and 8
    // the removal. A column moved here must be moved there too.
    static const Column usb[] = {{L"IDS_SERI", 50},          {L"IDC_STATIC_TYPE", 200}, {L"IDS_EDITION", 140},
                                 {L"IDS_MACHINE_CODE", 180}, {L"IDS_ALIAS_NAME", 120},  {L"IDC_DEV_REMOVE", 80}};
    static const Column net[] = {{L"IDS_SERI", 45},       {L"IDS_EDITION", 75},    {L"IDS_MACHINE_CODE", 130},
                                 {L"IDS_ALIAS_NAME", 90}, {L"MAC", 130},           {L"IP", 100},
                                 {L"HOST IP", 100},       {L"IDC_BIND_STATE", 75}, {L"IDC_DEV_REMOVE", 70}};
    const bool isUsb = DevType() == DEVTYPE_USB;
    const Column* cols = isUsb ? usb : net;
    const int count = isUsb ? int(std::size(usb)) : int(std::size(net));
    QStringList headings;
    for (int i = 0; i < count; ++i) {
        const std::wstring key = cols[i].key;
        // These three headings are the same in each language and are shown as they stand; the
        // others are looked up.
        const bool plain = key == L"MAC" || key == L"IP" || key == L"HOST IP";
        headings << DevMgrQText(plain ? CString(cols[i].key) : DevMgrText(cols[i].key));
    }
    kvt::OnUiVoid([&] {
        if (!m_pGrid)
            return;
        // Clearing the table drops its headings as well, so labels and widths are set anew each
        // time.
        m_pGrid->clear();
        m_pGrid->setRowCount(0);
        m_pGrid->setColumnCount(count);
        m_pGrid->setHorizontalHeaderLabels(headings);
        for (int i = 0; i < count; ++i)
            m_pGrid->setColumnWidth(i, cols[i].width);
    });
}

void CDlgDeviceManage::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == ID_TIMER_DEVLIST)
        FillList();
}

void CDlgDeviceManage::FillList()
{
    // m_nColumnsType is the type the present columns were built for. Columns are rebuilt only on a
    // change, because that empties the table and this method runs five times a second.
    if (m_bRebuildColumns || m_nColumnsType != DevType()) {
        m_bRebuildColumns = false;
        m_nColumnsType = DevType();
        BuildColumns();
    }
    if (DevType() == DEVTYPE_USB)
        FillUsbList();
    else
        FillNetList();
}

namespace {
CString DevMgrVersion(const tagDevPar& d)
{
    CString text;
    text.Format(L"%d.%d.%d.%d", d.wVersion[0], d.wVersion[1], d.wVersion[2], d.wVersion[3]);
    return text;
}
}  // namespace

void CDlgDeviceManage::FillUsbList()
{
    CMarkMgr* mgr = m_pHost->GetSetupMarkMgr();
    // Without a manager the list is simply empty and the red hint appears.
    const std::vector<tagDevPar> devices = mgr ? mgr->GetAllDevices(0, 1) : std::vector<tagDevPar>();
    const int n = int(devices.size());
    {
        // Cards changed behind the dialog: the next detection opens them again.
        std::lock_guard<std::mutex> lock(m_mtxSets);
        if (n != m_pHost->ConnectedCount() && !m_pHost->LastUsbSet().empty())
            m_pHost->LastUsbSet().clear();
    }
    if (n > 0) {
        CString tips;
        tips.Format(L"%s%d", DevMgrText(L"IDC_DEVICEMANAGE_STATIC_TIPS3").GetString(), n);
        SetTips(tips, false);
    } else {
        // The detection thread writes this state, so it is read once and both comparisons see the
        // same value.
        const int state = m_nLastUsbState;
        SetTips(DevMgrText(state == USBDRV_NOT_USABLE || state == USBDRV_NO_NODE ? L"IDC_DEVICEMANAGE_STATIC_TIPS2"
                                                                                 : L"IDC_DEVICEMANAGE_STATIC_TIPS1"),
                true);
    }
    // The rows are put together first and then handed to the UI thread in one go.
    std::vector<std::vector<CString>> rows;
    std::vector<bool> selected;
    for (int i = 0; i < n; ++i) {
        const tagDevPar& d = devices[size_t(i)];
        CString no;
        no.Format(L"%d", i + 1);
        const int removed = DevMgrRemovedEntry(g_mapUsbDevRemoved, d.strDevID);
        rows.push_back({no, d.strType, DevMgrVersion(d), d.strDevID, d.strAlias,
                        DevMgrText(removed == 1 ? L"IDC_ADD" : L"IDC_REMOVE")});
        // Looked up with find, since the index operator would add an entry for each card shown.
        auto it = m_mapSelected.find(d.strDevID.GetString());
        selected.push_back(it != m_mapSelected.end() && it->second == 1);
    }
    kvt::OnUiVoid([&] {
        if (!m_pGrid)
            return;
        m_pGrid->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r) {
            SetCardRow(m_pGrid, r, rows[size_t(r)], 5);
            if (selected[size_t(r)])
                m_pGrid->selectRow(r);
        }
    });
}

// The rows come from the cards the service has found, not from the opened devices. An opened
// device with the same IP adds version, machine code and alias; for a card without one these cells
// stay empty.
void CDlgDeviceManage::FillNetList()
{
    CMarkMgr* mgr = m_pHost->GetSetupMarkMgr();
    const std::vector<tagDevPar> devices = mgr ? mgr->GetAllDevices(0, 1) : std::vector<tagDevPar>();
    const std::vector<tagNetCardRow> cards = CFrameCardService::Get().GetFoundCards();
    const int n = int(cards.size());
    if (n > 0) {
        CString tips;
        tips.Format(L"%s%d  ", DevMgrText(L"IDC_DEVICEMANAGE_STATIC_TIPS4").GetString(), n);
        const int outside = CountOutsideSubnet(cards);
        // The tip for cards outside the subnet is a format text that takes their number, so each
        // translation must keep the placeholder.
        if (outside > 0)
            tips.AppendFormat(DevMgrText(L"IDC_DEVICEMANAGE_STATIC_TIPS5").GetString(), outside);
        else
            tips += DevMgrText(L"IDC_DEVICEMANAGE_STATIC_TIPS6");
        SetTips(tips, false);
    } else {
        SetTips(DevMgrText(L"IDC_DEVICEMANAGE_STATIC_TIPS1"), true);
    }
    std::vector<std::vector<CString>> rows;
    std::vector<bool> selected;
    int boundHere = 0;
    for (int i = 0; i < n; ++i) {
        const tagIPandHost& rec = cards[size_t(i)].rec;
        const CString ip = Ipv4Text(rec.szIp);
        const tagDevPar* match = nullptr;
        for (const tagDevPar& d : devices)
            if (Ipv4Text(d.byIP) == ip)
                match = &d;
        // Three states are told apart: not bound, bound with m_bSameIp set, and bound without it.
        // Only the second counts towards boundHere.
        const wchar_t* bind = L"IDC_NO_BIND";
        if (Bound(rec)) {
            bind = rec.m_bSameIp ? L"IDC_AREADY_BIND" : L"IDC_AREADY_CONTROL";
            boundHere += rec.m_bSameIp ? 1 : 0;
        }
        const unsigned long host = cards[size_t(i)].ulHostAddr;
        CString no;
        no.Format(L"%d", i + 1);
        const int removed = DevMgrRemovedEntry(g_mapNetDevRemoved, ip);
        rows.push_back({no, match ? DevMgrVersion(*match) : CString(), match ? match->strDevID : CString(),
                        match ? match->strAlias : CString(), MacText(rec.szCardMac), ip,
                        Ipv4Text(reinterpret_cast<const unsigned char*>(&host)), DevMgrText(bind),
                        DevMgrText(removed == 1 ? L"IDC_ADD" : L"IDC_REMOVE")});
        auto it = m_mapSelected.find(ip.GetString());
        selected.push_back(it != m_mapSelected.end() && it->second == 1);
    }
    // Whether the service goes on searching is decided anew at each refill, from the number of
    // opened devices and of cards bound here.
    CFrameCardService::Get().SetNeedFindCard(NeedFindCard(int(devices.size()), boundHere));
    kvt::OnUiVoid([&] {
        if (!m_pGrid)
            return;
        m_pGrid->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r) {
            SetCardRow(m_pGrid, r, rows[size_t(r)], 8);
            if (selected[size_t(r)])
                m_pGrid->selectRow(r);
        }
    });
}

void CDlgDeviceManage::SetTips(const CString& text, bool red)
{
    // The timer leads here every 200 ms, mostly with the same text, so unchanged tips are left
    // alone. The colour is compared too, as the same text may change from plain to red.
    if (text == m_strLastTips && red == m_bTipsRed)
        return;
    m_strLastTips = text;
    m_bTipsRed = red;
    SetDlgItemText(IDC_DEVICEMANAGE_TIPS, text);
    CWnd* tips = GetDlgItem(IDC_DEVICEMANAGE_TIPS);
    kvt::OnUiVoid([tips, red] {
        if (QWidget* w = tips ? tips->GetWidget() : nullptr)
            w->setStyleSheet(red ? QStringLiteral("color: rgb(255, 0, 0);") : QString());
    });
}

// All controls are switched first, and then the two buttons that depend on more than the flag are
// narrowed down. The order must stay, or the loop would enable them again.
void CDlgDeviceManage::EnableControls(bool enable)
{
    for (int id : {IDC_DEVICEMANAGE_BOARD_TYPE, IDC_DEVICEMANAGE_RADIO_USB, IDC_DEVICEMANAGE_RADIO_NET,
                   IDC_DEVICEMANAGE_TEST_DEVICE, IDC_DEVICEMANAGE_CHECK_SHOW, IDC_DEVICEMANAGE_INSTALL_DRIVER,
                   IDC_DEVICEMANAGE_NET_SETTING, IDC_DEVICEMANAGE_FIRMWARE, IDC_DEVICEMANAGE_OK})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
    kvt::OnUiVoid([this, enable] {
        if (m_pGrid)
            m_pGrid->setEnabled(enable);
    });
    if (enable) {
        // The radio buttons follow the stored type, and the network settings are offered for
        // network cards only.
        const bool usb = DevType() == DEVTYPE_USB;
        DevMgrSetChecked(this, IDC_DEVICEMANAGE_RADIO_USB, usb);
        DevMgrSetChecked(this, IDC_DEVICEMANAGE_RADIO_NET, !usb);
        if (CWnd* w = GetDlgItem(IDC_DEVICEMANAGE_NET_SETTING))
            w->EnableWindow(!usb);
    }
    // The udev rule is offered while no USB card can be used.
    const int state = m_nLastUsbState;
    if (CWnd* w = GetDlgItem(IDC_DEVICEMANAGE_INSTALL_DRIVER))
        w->EnableWindow(enable && (state == USBDRV_NOT_USABLE || state == USBDRV_NO_NODE));
}

void CDlgDeviceManage::OnRadioUsb()
{
    SwitchType(DEVTYPE_USB);
}

void CDlgDeviceManage::OnRadioNet()
{
    SwitchType(DEVTYPE_NET);
}

void CDlgDeviceManage::SwitchType(int type)
{
    // A click on the radio button already chosen starts no new detection.
    if (DevType() == type)
        return;
    // The type has to change before EnableControls and Detect, since both read it.
    m_nDevType = type;
    m_nProgressType = type;
    m_bRebuildColumns = true;
    EnableControls(true);
    Detect();
}

void CDlgDeviceManage::Detect()
{
    // Only one detection runs at a time. Requests made meanwhile are remembered in one flag, so
    // three of them still lead to a single further run, started by OnDetected.
    if (m_bDetecting) {
        m_bDetectAgain = true;
        return;
    }
    // Assigning to a std::thread that is still joinable would end the program.
    if (m_detectThread.joinable())
        m_detectThread.join();
    // The two flags end at different times: m_bThreadRunning when the worker is through,
    // m_bDetecting only once OnDetected has dealt with the result. Both are set before the thread
    // exists.
    m_bDetecting = true;
    m_bThreadRunning = true;
    // The list is not refilled while the worker closes and opens cards; OnDetected starts the
    // timer again.
    KillTimer(ID_TIMER_DEVLIST);
    OnProgress(0, 0);
    EnableControls(false);
    SetTips(DevMgrText(L"IDC_DETECT"), false);
    CFrameCardService::Get().SetNeedFindCard(true);
    const int type = DevType();
    int linkMode = DevMgrSetupFile().GetInt(L"SYSPAR", L"NetLinkMode", -1);
    // Only -1, 0 and 1 are passed on. Anything else, say 2, becomes -1, the same as a missing
    // entry.
    linkMode = linkMode < -1 || linkMode > 1 ? -1 : linkMode;
    m_detectThread = std::thread([this, type, linkMode] { DetectThreadProc(type, linkMode); });
}

DevSetMap CDlgDeviceManage::CollectDevices(int type, bool boundOnly)
{
    // The detection and the progress thread both come here, so they take turns.
    std::lock_guard<std::mutex> lock(m_mtxCollect);
    DevSetMap set;
    if (type == DEVTYPE_USB) {
        std::map<CString, int> paths;
        CExecutor::GetDevPathMap(paths);
        for (const auto& p : paths)
            set[p.first.GetString()] = p.second;
    } else if (type == DEVTYPE_NET) {
        // Network cards are keyed by IP with the value 0, so two cards with the same address make
        // one entry. Unlike here, boundOnly has no effect on USB cards.
        for (const tagNetCardRow& c : CFrameCardService::Get().GetFoundCards()) {
            if (boundOnly && !BoundHere(c.rec))
                continue;
            const CString ip = Ipv4Text(c.rec.szIp);
            if (ip != L"0.0.0.0")
                set[ip.GetString()] = 0;
        }
    }
    return set;
}

void CDlgDeviceManage::DetectThreadProc(int type, int linkMode)
{
    const bool usb = type == DEVTYPE_USB;
    // The set of the other type is emptied: a switch back opens its cards again.
    const auto takeNewSet = [&] {
        // Collected before m_mtxSets is taken, so the two locks are not held together and the UI
        // thread does not wait for the search.
        const DevSetMap now = CollectDevices(type, false);
        std::lock_guard<std::mutex> lock(m_mtxSets);
        (usb ? m_pHost->LastNetSet() : m_pHost->LastUsbSet()).clear();
        DevSetMap& last = usb ? m_pHost->LastUsbSet() : m_pHost->LastNetSet();
        // Equal sets leave the cards open: finding the same single card again closes nothing.
        // After a switch of type the remembered set is empty, so any card found counts as a
        // change.
        if (SameDeviceSet(last, now))
            return false;
        last = now;
        return true;
    };
    if (usb) {
        const int state = CheckUsbDriverState();
        m_nLastUsbState = state;
        if (state != USBDRV_USABLE) {
            // No USB card can be used: the cards are closed; what needs no
            // USB driver (simulated cards) opens again.
            {
                std::lock_guard<std::mutex> lock(m_mtxSets);
                m_pHost->LastNetSet().clear();
            }
            m_pHost->CloseDevices();
            m_pHost->ReopenDevices();
        } else if (takeNewSet()) {
            // Cards are closed before the network service is paused, and opened again only after
            // that.
            m_pHost->CloseDevices();
            CFrameCardService::Get().PauseCardService();
            m_pHost->ReopenDevices();
        }
    } else if (takeNewSet()) {
        m_pHost->CloseDevices();
        CFrameCardService::Get().RestartCardService(linkMode);
    }
    // Must be cleared before the message is posted, because OnDetected ignores the message while
    // the flag is set and the controls would then stay disabled.
    m_bThreadRunning = false;
    PostMessage(WM_DEVMGR_DETECTED, 0, 0);
}

LRESULT CDlgDeviceManage::OnDetected(WPARAM, LPARAM)
{
    // Drops a message that belongs to no finished detection, for instance when a newer one is
    // already running.
    if (m_bThreadRunning || !m_bDetecting)
        return 0;
    if (m_detectThread.joinable())
        m_detectThread.join();
    m_bDetecting = false;
    EnableControls(true);
    // The repeat starts only after the first run has been closed off, as Detect would otherwise
    // just set the flag again. The list and the timer wait for the last run.
    if (m_bDetectAgain) {
        m_bDetectAgain = false;
        Detect();
        return 0;
    }
    FillList();
    SetTimer(ID_TIMER_DEVLIST, 200, nullptr);
    return 0;
}

void CDlgDeviceManage::ProgressThreadProc()
{
    std::unique_lock<std::mutex> lock(m_mtxStop);
    while (!m_bStop) {
        // The lock is let go while cards are counted and the message is posted, so StopThreads can
        // set the flag meanwhile.
        lock.unlock();
        const int found = int(CollectDevices(m_nProgressType, true).size());
        PostMessage(WM_DEVMGR_PROGRESS, WPARAM(ProgressValue(m_pHost->ConnectedCount(), found)), 0);
        lock.lock();
        // Waits 200 ms between two values, but ends at once when StopThreads gives notice.
        m_cvStop.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_bStop; });
    }
}

LRESULT CDlgDeviceManage::OnProgress(WPARAM wParam, LPARAM)
{
    const int value = int(wParam);
    // Besides the posted values, Detect calls this with 0 and OnInstallDriver with 100. Values
    // outside 0 to 100 are brought to the nearer end.
    kvt::OnUiVoid([this, value] {
        if (m_pProgress)
            m_pProgress->setValue(value < 0 ? 0 : (value > 100 ? 100 : value));
    });
    return 0;
}

CString CDlgDeviceManage::CellText(int row, int col) const
{
    return kvt::OnUi<CString>([&] { return CardCell(m_pGrid, row, col); });
}

int CDlgDeviceManage::RowCount() const
{
    int rows = 0;
    kvt::OnUiVoid([&] { rows = m_pGrid ? m_pGrid->rowCount() : 0; });
    return rows;
}

// One click can do two things: it selects or releases the row, and in the removal or alias column
// it also acts on the card.
void CDlgDeviceManage::OnGridClick(int row, int col)
{
    if (row < 0 || row >= RowCount()) {
        m_mapSelected.clear();
        return;
    }
    const bool usb = DevType() == DEVTYPE_USB;
    // Has to be the same key the fill methods use, the machine code for USB and the IP for network
    // cards, or selection and marks would not be found again.
    const CString key = CellText(row, usb ? 3 : 5);
    // The old state is read before the map is cleared, so a second click on the same row releases
    // it and at most one row stays selected.
    const int was = m_mapSelected[key.GetString()];
    m_mapSelected.clear();
    m_mapSelected[key.GetString()] = was ? 0 : 1;
    if (col == (usb ? 5 : 8)) {
        int& removed = DevMgrRemovedEntry(usb ? g_mapUsbDevRemoved : g_mapNetDevRemoved, key);
        // Only the mark changes here, not the card. The cell text is set at once instead of at the
        // next refill: a mark going from 0 to 1 turns the offer from remove to add.
        removed = removed ? 0 : 1;
        const CString cell = DevMgrText(removed ? L"IDC_ADD" : L"IDC_REMOVE");
        kvt::OnUiVoid([&] {
            if (QTableWidgetItem* item = m_pGrid ? m_pGrid->item(row, col) : nullptr)
                item->setText(DevMgrQText(cell));
        });
    } else if (col == (usb ? 4 : 3)) {
        // Machine code and alias are read before the input box opens, because the timer may refill
        // the table while it is shown.
        const CString id = CellText(row, usb ? 3 : 2);
        CInputStrDlg dlg;
        dlg.m_strTitleKey = L"IDS_ALIAS_NAME";
        dlg.m_strText = CellText(row, col);
        const CString before = dlg.m_strText;
        CMarkMgr* mgr = m_pHost->GetSetupMarkMgr();
        // Nothing is saved when the text is unchanged or the machine code is empty, as it is for a
        // network card that is not opened.
        if (dlg.DoModal() == IDOK && dlg.m_strText != before && !id.IsEmpty() && mgr)
            mgr->SaveAliasName(id, dlg.m_strText);
    }
}

void CDlgDeviceManage::OnGridDblClick(int row, int col)
{
    // Only the MAC and IP cells of network cards can be changed by a double click.
    if (DevType() != DEVTYPE_NET || row < 0 || row >= RowCount())
        return;
    if (col == 4) {
        CInputStrDlg dlg;
        dlg.m_strTitleKey = L"MAC";
        dlg.m_strText = CellText(row, col);
        const CString before = dlg.m_strText;
        const CString id = CellText(row, 2);
        CMarkMgr* mgr = m_pHost->GetSetupMarkMgr();
        // SetMacAddr is tried last, after the checks, and only its success starts a new detection.
        if (dlg.DoModal() == IDOK && dlg.m_strText != before && !id.IsEmpty() && mgr &&
            mgr->SetMacAddr(id, dlg.m_strText))
            Detect();
    } else if (col == 5) {
        const CString old = CellText(row, col);
        CInputIPDlg dlg;
        dlg.SetAddress(old);
        CString now;
        if (dlg.DoModal() != IDOK)
            return;
        dlg.GetAddress(now);
        // The card is addressed by its old IP. Once that has changed, its key in the remembered
        // set is out of date, so the cards are detected again.
        if (now != old && CFrameCardService::Get().ChangeCardAddress(old, now))
            Detect();
    }
}

void CDlgDeviceManage::OnInstallDriver()
{
    // The udev rule step of the driver utility, from the program folder.
    EnableControls(false);
    const QString program = QString::fromStdWString(kvt::ProgramFolder()) + QStringLiteral("Pellwick");
    // The utility runs on its own and is not waited for. True means that it was started, not that
    // it has done its work.
    const bool started = QProcess::startDetached(program, {});
    if (started)
        OnProgress(100, 0);
    else
        AfxMessageBox(DevMgrText(L"IDS_LAUNCH_FAIL").GetString(), MB_OK | MB_ICONEXCLAMATION);
    EnableControls(true);
}

void CDlgDeviceManage::OnNetworkSetting()
{
    KillTimer(ID_TIMER_DEVLIST);
    CDlgRegisterCFG dlg;
    dlg.DoModal();
    // The search is asked for again once the settings window has closed, before the list is
    // refilled.
    CFrameCardService::Get().SetNeedFindCard(true);
    SetTimer(ID_TIMER_DEVLIST, 200, nullptr);
}

void CDlgDeviceManage::OnFirmwareUpdate()
{
    CMarkMgr* mgr = m_pHost->GetSetupMarkMgr();
    if (!mgr)
        return;
    // The list is not refilled while the update window is open.
    KillTimer(ID_TIMER_DEVLIST);
    CDlgUpdateFpga dlg(*mgr, this);
    dlg.DoModal();
    SetTimer(ID_TIMER_DEVLIST, 200, nullptr);
}

bool CDlgDeviceManage::StoreConfig()
{
    tagSysPar& sys = DevMgrSys();
    // The parameters in memory change before the file is written, so they hold the new values even
    // when saving fails.
    sys.bDeviceSetupDone = DevMgrIsChecked(this, IDC_DEVICEMANAGE_CHECK_SHOW) ? 1 : 0;
    sys.mapUsbDevSel = g_mapUsbDevRemoved;
    sys.mapNetDevSel = g_mapNetDevRemoved;
    CIniFile& file = DevMgrSetupFile();
    SaveDeviceSetup(file, sys, m_nDevType);
    if (file.Save())
        return true;
    AfxMessageBox(DevMgrText(L"IDS_DEVSETUP_SAVE_FAIL").GetString(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CDlgDeviceManage::OnSaveConfig()
{
    // Success only when the file was written: the failure has its own message.
    if (StoreConfig())
        AfxMessageBox(DevMgrText(L"IDC_SAVE_SUCCESS").GetString(), MB_OK);
}

void CDlgDeviceManage::OnOkButton()
{
    const tagSysPar& sys = DevMgrSys();
    // Compared before StoreConfig, which copies the marks into the parameters and would make both
    // sides equal.
    const bool changed = sys.mapUsbDevSel != g_mapUsbDevRemoved || sys.mapNetDevSel != g_mapNetDevRemoved;
    StoreConfig();
    KillTimer(ID_TIMER_DEVLIST);
    // The threads end before the host is told, because both of them still call it. The window
    // closes even if the file could not be written; StoreConfig has then shown its message.
    StopThreads();
    m_pHost->DeviceSetupStored(changed);
    CFrameCardService::Get().SetNeedFindCard(false);
    EndDialog(IDOK);
}

// Enter is not the OK button: the configuration is stored by that button only.
void CDlgDeviceManage::OnOK() {}

// The close box and Escape store nothing.
void CDlgDeviceManage::OnCancel()
{
    // The timer goes first, as StopThreads pumps messages and a refill could otherwise run in
    // between.
    KillTimer(ID_TIMER_DEVLIST);
    StopThreads();
    CDialogEx::OnCancel();
}

// A dialog ended otherwise (a quit asked meanwhile ends every modal loop)
// goes without OnCancel: its threads still post to it and read its handle.
void CDlgDeviceManage::OnDestroy()
{
    StopThreads();
    CDialogEx::OnDestroy();
}

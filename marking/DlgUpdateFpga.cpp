/*
 * Reads FPGA details from the selected card through short-lived CFpgaUpdater objects, and runs the
 * long update on a worker thread. m_bUpdating ties the two sides together: OnUpdateFpga sets it
 * before the thread starts, the thread clears it as its last act, and while it is set the dialog
 * neither starts a second update nor closes. The worker changes the window through the UI thread,
 * so that thread must keep serving messages while it waits for the worker, which JoinUpdate sees
 * to.
 */
#include "DlgUpdateFpga.h"

#include <QProgressBar>
#include <QWidget>

#include "Button.h"
#include "ComboBox.h"
#include "DialogTemplate.h"
#include "FileDialog.h"
#include "Kernel.h"
#include "Lang.h"
#include "MarkMgr.h"
#include "MsgBox.h"
#include "OnUi.h"
#include "UiThread.h"

namespace {

// Status bits 0 to 6, in resource order.
const int kFpgaCheckIds[7] = {2078, 2077, 2024, 2023, 2022, 2021, 2020};

CString UpdFpgaText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

// Registers the layout once, through a static in the dialog's constructor. The status boxes are
// disabled because they only display bits; the progress bar is missing here because OnInitDialog
// creates it as a Qt widget.
struct CDlgUpdateFpgaTemplate {
    CDlgUpdateFpgaTemplate()
    {
        using kvt::CtrlKind;
        kvt::DialogTemplate t;
        t.caption = L"IDS_MENU_FPGA_UPGRADE";
        t.cx = 460;
        t.cy = 390;
        t.controls = {
            {CtrlKind::ComboBox, IDC_FPGA_DEVICES, 10, 10, 300, 24, L""},
            {CtrlKind::GroupBox, IDC_FPGA_GROUP_ADVANCED, 10, 40, 440, 120, L"IDS_FPGA_GROUP_ADVANCED"},
            {CtrlKind::Static, IDC_FPGA_VERSION_LABEL, 20, 66, 90, 20, L"IDS_FPGA_FPGAVER"},
            {CtrlKind::Edit, IDC_FPGA_VERSION, 115, 62, 200, 24, L"", ES_READONLY},
            {CtrlKind::Button, IDC_FPGA_READ_VERSION, 325, 60, 115, 28, L"IDS_FPGA_READ_FPGAVER"},
            {CtrlKind::Static, IDC_FPGA_FLASHID_LABEL, 20, 98, 90, 20, L"IDS_FPGA_FPGAID"},
            {CtrlKind::Edit, IDC_FPGA_FLASHID, 115, 94, 200, 24, L"", ES_READONLY},
            {CtrlKind::Button, IDC_FPGA_READ_FLASHID, 325, 92, 115, 28, L"IDC_BTN_FPGAID"},
            {CtrlKind::Button, IDC_FPGA_READ_STATUS, 200, 124, 115, 28, L"IDS_FPGA_STAT"},
            {CtrlKind::Button, IDC_FPGA_RECONFIG, 325, 124, 115, 28, L"IDS_FPGA_RECONFIG"},
            {CtrlKind::GroupBox, IDC_FPGA_GROUP_STATUS, 10, 166, 440, 136, L"IDS_FPGA_GROUP_FPGA_STATUS"},
            {CtrlKind::CheckBox, kFpgaCheckIds[0], 20, 186, 200, 22, L"IDS_FPGA_CHECK0", WS_DISABLED},
            {CtrlKind::CheckBox, kFpgaCheckIds[1], 230, 186, 200, 22, L"IDS_FPGA_CHECK1", WS_DISABLED},
            {CtrlKind::GroupBox, IDC_FPGA_GROUP_BECAUSE, 20, 210, 420, 86, L"IDS_FPGA_GROUP_BECAUSE"},
            {CtrlKind::CheckBox, kFpgaCheckIds[2], 30, 228, 200, 22, L"IDS_FPGA_CHECK2", WS_DISABLED},
            {CtrlKind::CheckBox, kFpgaCheckIds[3], 230, 228, 200, 22, L"IDS_FPGA_CHECK3", WS_DISABLED},
            {CtrlKind::CheckBox, kFpgaCheckIds[4], 30, 250, 200, 22, L"IDS_FPGA_CHECK4", WS_DISABLED},
            {CtrlKind::CheckBox, kFpgaCheckIds[5], 230, 250, 200, 22, L"IDS_FPGA_CHECK5", WS_DISABLED},
            {CtrlKind::CheckBox, kFpgaCheckIds[6], 30, 272, 200, 22, L"IDS_FPGA_CHECK6", WS_DISABLED},
            {CtrlKind::Static, IDC_FPGA_STATUS_LINE, 10, 308, 440, 20, L""},
            {CtrlKind::Button, IDC_FPGA_UPDATE, 10, 352, 140, 28, L"IDS_FPGA_UPDATE_BUTTON"},
            {CtrlKind::Button, IDOK, 220, 352, 110, 28, L"IDOK", BS_DEFPUSHBUTTON},
            {CtrlKind::Button, IDCANCEL, 340, 352, 110, 28, L"IDCANCEL"},
        };
        kvt::RegisterDialogTemplate(IDD_DLG_UPDATEFPGA, t);
    }
};

}  // namespace

IMPLEMENT_DYNAMIC(CDlgUpdateFpga, CDialogEx)

BEGIN_MESSAGE_MAP(CDlgUpdateFpga, CDialogEx)
ON_BN_CLICKED(IDC_FPGA_READ_VERSION, OnReadVersion)
ON_BN_CLICKED(IDC_FPGA_READ_FLASHID, OnReadFlashId)
ON_BN_CLICKED(IDC_FPGA_READ_STATUS, OnReadStatus)
ON_BN_CLICKED(IDC_FPGA_RECONFIG, OnReconfigure)
ON_BN_CLICKED(IDC_FPGA_UPDATE, OnUpdateFpga)
END_MESSAGE_MAP()

CDlgUpdateFpga::CDlgUpdateFpga(CMarkMgr& mgr, CWnd* pParent) : CDialogEx(IDD_DLG_UPDATEFPGA, pParent), m_mgr(mgr)
{
    static CDlgUpdateFpgaTemplate s_template;
    // The real pause by default. Updater() passes it to each updater it makes, so a replacement
    // must be in place before the operation it should affect.
    m_sleep = [](int ms) { Sleep(DWORD(ms)); };
}

// A std::thread destroyed while still joinable ends the program, so the worker is waited for
// before any member goes.
CDlgUpdateFpga::~CDlgUpdateFpga()
{
    JoinUpdate();
}

// Does nothing if no update was ever started or the last was already joined. Off the UI thread a
// plain join is enough, as the UI thread is then free to answer the worker.
void CDlgUpdateFpga::JoinUpdate()
{
    if (!m_updateThread.joinable())
        return;
    // The update reaches the window through the UI thread: keep it served.
    if (kvt::IsUiThread())
        kvt::WaitWhilePumping([this] { return !m_bUpdating; }, INFINITE);
    // Once the flag is false the worker has nothing left to do but return, so this join does not
    // block for long.
    m_updateThread.join();
}

// Bit 0 gives 2078 and bit 6 gives 2020; a bit outside 0 to 6 gives 0.
int CDlgUpdateFpga::StatusCheckId(int bit)
{
    return bit >= 0 && bit < 7 ? kFpgaCheckIds[bit] : 0;
}

BOOL CDlgUpdateFpga::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    if (auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FPGA_DEVICES))) {
        for (const tagDevPar& d : m_mgr.GetAllDevices(1, 1))
            list->AddString(d.strDevID);
        list->SetCurSel(0);
    }
    LoadTexts();
    kvt::OnUiVoid([this] {
        QWidget* dlg = GetWidget();
        if (!dlg)
            return;
        m_pProgress = new QProgressBar(dlg);
        m_pProgress->setObjectName(QStringLiteral("fpgaProgress"));
        m_pProgress->setRange(0, 100);
        // Fits between the status line, which ends at 308 + 20 = 328, and the button row at 352.
        m_pProgress->setGeometry(10, 330, 440, 16);
        // Stays hidden until EnableControls(false) shows it for an update.
        m_pProgress->hide();
    });
    return TRUE;
}

void CDlgUpdateFpga::LoadTexts()
{
    SetWindowText(UpdFpgaText(L"IDS_MENU_FPGA_UPGRADE"));
}

// Empty if the list is missing or nothing is selected. The callers hand that empty id on to the
// updater as it is.
CString CDlgUpdateFpga::SelectedDevice() const
{
    CString id;
    if (auto* list = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FPGA_DEVICES)); list && list->GetCurSel() >= 0)
        list->GetLBText(list->GetCurSel(), id);
    return id;
}

// Each operation gets an updater of its own, so the reads and the worker share no updater object.
CFpgaUpdater CDlgUpdateFpga::Updater(const CString& devId) const
{
    CFpgaUpdater updater(m_mgr, devId);
    updater.m_sleep = m_sleep;
    return updater;
}

// Runs on the calling thread, unlike the update. A failure is written into the version field
// itself, so an earlier reading does not remain there looking current.
void CDlgUpdateFpga::OnReadVersion()
{
    CString text;
    if (!Updater(SelectedDevice()).ReadVersion(text))
        text = UpdFpgaText(L"IDS_FPGA_ERR_NO_ANSWER");
    SetDlgItemText(IDC_FPGA_VERSION, text);
}

void CDlgUpdateFpga::OnReadFlashId()
{
    CString text;
    if (!Updater(SelectedDevice()).ReadFlashId(text))
        text = UpdFpgaText(L"IDS_FPGA_ERR_NO_ANSWER");
    SetDlgItemText(IDC_FPGA_FLASHID, text);
}

// Shows bits 0 to 6 in their boxes: 0x05 ticks bits 0 and 2, the boxes 2078 and 2024, and clears
// the other five. Bit 7 has no box but is kept in m_byStatus with the rest.
void CDlgUpdateFpga::ShowStatusBits(BYTE status)
{
    m_byStatus = status;
    for (int bit = 0; bit < 7; ++bit)
        if (auto* box = dynamic_cast<CButton*>(GetDlgItem(kFpgaCheckIds[bit])))
            box->SetCheck((status >> bit) & 1 ? BST_CHECKED : BST_UNCHECKED);
}

// When no answer comes, the boxes keep their last reading and only the status line reports it.
void CDlgUpdateFpga::OnReadStatus()
{
    BYTE status = 0;
    if (Updater(SelectedDevice()).ReadStatus(status))
        ShowStatusBits(status);
    else
        SetDlgItemText(IDC_FPGA_STATUS_LINE, UpdFpgaText(L"IDS_FPGA_ERR_NO_ANSWER"));
}

// Only a failure is reported; success leaves the status line as it was.
void CDlgUpdateFpga::OnReconfigure()
{
    if (!Updater(SelectedDevice()).Reconfigure())
        SetDlgItemText(IDC_FPGA_STATUS_LINE, UpdFpgaText(L"IDS_FPGA_ERR_NO_ANSWER"));
}

// Buttons and progress bar are opposites: disabling the one shows the other. The device list stays
// enabled, but a running update has its own copy of the id, so a new selection does not redirect
// it.
void CDlgUpdateFpga::EnableControls(bool enable)
{
    for (int id : {IDC_FPGA_UPDATE, IDC_FPGA_READ_FLASHID, IDC_FPGA_READ_VERSION, IDC_FPGA_RECONFIG,
                   IDC_FPGA_READ_STATUS, IDOK, IDCANCEL})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
    kvt::OnUiVoid([this, enable] {
        if (m_pProgress)
            m_pProgress->setVisible(!enable);
    });
}

// Called by the worker for each progress report; Qt widgets may be touched only on the UI thread.
void CDlgUpdateFpga::SetProgress(int percent)
{
    kvt::OnUiVoid([this, percent] {
        if (m_pProgress)
            m_pProgress->setValue(percent);
    });
}

int CDlgUpdateFpga::GetProgress() const
{
    return kvt::OnUi<int>([this] { return m_pProgress ? m_pProgress->value() : 0; });
}

// Qt also reports the bar as not visible while the dialog itself is not shown.
bool CDlgUpdateFpga::IsProgressVisible() const
{
    return kvt::OnUi<bool>([this] { return m_pProgress && m_pProgress->isVisible(); });
}

// Called from the worker during an update. A cancelled choice returns false and leaves path
// untouched; otherwise the first chosen file is taken.
bool CDlgUpdateFpga::SelectFile(const CString& filter, CString& path)
{
    SetDlgItemText(IDC_FPGA_STATUS_LINE, UpdFpgaText(L"IDS_FPGA_SELECT_FILE"));
    kvt::FileDialogRequest req;
    req.owner = m_hWnd;
    req.open = true;
    req.filter = filter.GetString();
    req.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    const kvt::FileDialogAnswer answer = kvt::ShowFileDialog(req);
    if (answer.result != IDOK || answer.paths.empty())
        return false;
    path = answer.paths.front().c_str();
    return true;
}

void CDlgUpdateFpga::OnUpdateFpga()
{
    if (m_bUpdating)
        return;
    // A thread that has finished stays joinable until joined, and assigning a new thread over it
    // would end the program.
    if (m_updateThread.joinable())
        m_updateThread.join();  // the last one has ended
    // Set before the thread exists: set afterwards, it could overwrite the false of a worker that
    // had already finished and lock the dialog.
    m_bUpdating = true;
    EnableControls(false);
    // The selection is read here, on the calling thread, and travels into the worker by value.
    m_updateThread = std::thread([this, id = SelectedDevice()] { UpdateFpgaThreadProc(id); });
}

// Wraps the window's functions as callbacks, so the updater itself needs no knowledge of the
// dialog. The callbacks refer to the local caption, which is alive throughout because Update runs
// within this call.
void CDlgUpdateFpga::UpdateFpgaThreadProc(CString devId)
{
    CFpgaUpdater updater = Updater(devId);
    const CString caption = UpdFpgaText(L"IDS_INFOTIP");
    tagFpgaUpdateUi ui;
    ui.progress = [this](int percent) { SetProgress(percent); };
    ui.status = [this](const CString& text) { SetDlgItemText(IDC_FPGA_STATUS_LINE, text); };
    ui.selectFile = [this](CString& path) { return SelectFile(UpdFpgaText(L"IDS_FPGA_FILE_FILTER"), path); };
    ui.confirm = [this, &caption](const CString& text) {
        return kvt::ShowMessageBox(m_hWnd, text, caption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
    };
    ui.tell = [this, &caption](const CString& text) { kvt::ShowMessageBox(m_hWnd, text, caption, MB_OK); };
    m_nLastResult = updater.Update(ui);
    // Whatever the result, the boxes take the last status the updater holds.
    ShowStatusBits(updater.LastStatus());
    EnableControls(true);
    // Must stay last. JoinUpdate stops serving the UI thread as soon as this is false, and a
    // window call made after that could wait for ever while the UI thread sits in join.
    m_bUpdating = false;
}

// The flag is checked here in addition to the disabled button, so a call that arrives some other
// way is ignored too.
void CDlgUpdateFpga::OnOK()
{
    if (!m_bUpdating)
        CDialogEx::OnOK();
}

void CDlgUpdateFpga::OnCancel()
{
    // The close box too: the update would write into a closed window.
    if (!m_bUpdating)
        CDialogEx::OnCancel();
}

/*
 * Builds the IO monitor's layout in code, polls the chosen card on a worker thread and turns the
 * words read into lamps. Each pass of the worker reads the inputs, outputs and laser lines, lets
 * IoStatePass work out the log lines and the words to show, and posts those to the window. The
 * chosen card's id, the new-card flag and the stop flag cross between the threads under m_mtx,
 * while the comparison state belongs to the worker alone. StartMonitor fills the list and starts
 * the worker; StopMonitor has to join it before the window or the object goes, because the worker
 * uses both.
 */
#include "DlgIOState.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

#include "DialogTemplate.h"
#include "Format.h"
#include "Lang.h"
#include "ListCtrl.h"
#include "Logger.h"
#include "MarkMgr.h"

namespace {

// These ids have a gap (1262), so the laser lamps need a table where the other rows count up from
// a first id. Bit i of the laser word belongs to entry i here and to pin i in kLaserPins: bit 3 is
// lamp 1263, pin 12.
const int kLampIdsLaser[4] = {1259, 1260, 1261, 1263};
const wchar_t* const kLaserPins[4] = {L"16", L"21", L"11", L"12"};
const int kLamp = 20;
const int kPassPauseMs = 50;

CString IoStateText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

struct CDlgIOStateTemplate {
    CDlgIOStateTemplate()
    {
        using kvt::CtrlKind;
        kvt::DialogTemplate t;
        t.caption = L"DLG_IO_TITLE";
        t.cx = 480;
        t.cy = 330;
        t.controls = {
            {CtrlKind::Static, IDC_STATIC_DEVLIST, 10, 6, 300, 18, L"IDC_STATIC_DEVLIST"},
            {CtrlKind::ListCtrl, IDC_LIST_IODEV, 10, 26, 460, 120, L""},
            {CtrlKind::Static, IDC_STATIC_CURDEV, 10, 156, 100, 20, L"IDS_CURRENT_DEVICE"},
            {CtrlKind::Edit, IDC_EDIT_IODEV, 110, 154, 360, 22, L"", ES_READONLY},
        };
        // Adds one labelled row of lamps. Without an id table the lamp ids run on from firstLamp,
        // and without names the captions are the bit numbers: input 3 gets id 1227 + 3 = 1230 at x
        // = 120 + 3 * 44 = 252.
        const auto row = [&](int labelId, const wchar_t* key, int y, int firstLamp, int count, const int* ids,
                             const wchar_t* const* names) {
            t.controls.push_back({CtrlKind::Static, labelId, 10, y + 18, 100, 20, key});
            for (int i = 0; i < count; ++i) {
                const int x = 120 + i * 44;
                const std::wstring name = names ? names[i] : std::to_wstring(i);
                t.controls.push_back({CtrlKind::Static, 0, x, y, 30, 16, name});
                t.controls.push_back({CtrlKind::Picture, ids ? ids[i] : firstLamp + i, x, y + 18, kLamp, kLamp, L""});
            }
        };
        row(IDC_STATIC_INPUT_IO, L"IDC_STATIC_INPUT_IO", 186, IDC_LAMP_IN0, 8, nullptr, nullptr);
        row(IDC_STATIC_OUT_IO, L"IDC_STATIC_OUT_IO", 232, IDC_LAMP_OUT0, 8, nullptr, nullptr);
        row(IDC_LASER_STATEPORT, L"IDC_LASER_STATEPORT", 278, 0, 4, kLampIdsLaser, kLaserPins);
        kvt::RegisterDialogTemplate(IDD_DLG_IOSTATE, t);
    }
};

QPixmap LampPixmap(bool on)
{
    QImage img(kLamp, kLamp, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(on ? QColor(0x2E, 0xC2, 0x3C) : QColor(0xB0, 0xB0, 0xB0));
    p.drawEllipse(QRectF(2, 2, kLamp - 4, kLamp - 4));
    return QPixmap::fromImage(img);
}

CString VersionText(const tagDevPar& d)
{
    return CString(kvt::Format(L"%d.%d.%d.%d", d.wVersion[0], d.wVersion[1], d.wVersion[2], d.wVersion[3]).c_str());
}

}  // namespace

IMPLEMENT_DYNAMIC(CDlgIOState, CDialog)

BEGIN_MESSAGE_MAP(CDlgIOState, CDialog)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_CONTROL(LCN_CLICK, IDC_LIST_IODEV, OnListClick)
ON_MESSAGE(WM_IOSTATE_SETPORTS, OnSetPorts)
ON_MESSAGE(WM_IOSTATE_PASS, OnPass)
END_MESSAGE_MAP()

CDlgIOState::CDlgIOState(CMarkMgr& mgr, std::atomic<int>* pulsed)
    : CDialog(IDD_DLG_IOSTATE), m_mgr(mgr), m_pPulsed(pulsed)
{
    // A function-local static, so the layout is registered once, by the first dialog constructed.
    static CDlgIOStateTemplate s_template;
    m_vecDevs = m_mgr.GetAllDevices(1, 1);
}

CDlgIOState::~CDlgIOState()
{
    // Destroying a std::thread that is still joinable ends the program, so the join must happen
    // here if nothing stopped polling earlier.
    StopMonitor();
}

BOOL CDlgIOState::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(IoStateText(L"DLG_IO_TITLE"));
    if (auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST_IODEV))) {
        const struct {
            const wchar_t* key;
            int width;
        } cols[] = {{nullptr, 30},
                    {L"IDS_DEVICE_ID", 130},
                    {L"IDS_ALIAS_NAME", 80},
                    {L"IDS_EDITION", 80},
                    {L"IDS_FPGA_TYPE", 80}};
        for (int i = 0; i < 5; ++i)
            list->InsertColumn(i, cols[i].key ? IoStateText(cols[i].key).GetString() : L"No", 0, cols[i].width);
    }
    // Until the first pass arrives, the inputs show as all lit and the outputs and laser lines as
    // all dark.
    WORD shown = 0;
    ShowLamps(IDC_LAMP_IN0, 8, 0xFF, shown);
    m_wIn = 0xFF;
    ShowOutputs(0);
    ShowLaserStates(0);
    return TRUE;
}

BOOL CDlgIOState::DestroyWindow()
{
    StopMonitor();
    return CDialog::DestroyWindow();
}

BOOL CDlgIOState::PreTranslateMessage(MSG* pMsg)
{
    // Escape and Enter never close the window.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Lights lamp i when bit i of value is set: 0x05 lights lamps 0 and 2. A firstId of 0 selects the
// laser table, so count must not exceed 4 then. The whole word is kept in shown, bits beyond count
// included.
void CDlgIOState::ShowLamps(int firstId, int count, WORD value, WORD& shown)
{
    // Drawn on the first call and not at program start, because a QPixmap needs the GUI
    // application to exist.
    static const QPixmap on = LampPixmap(true), off = LampPixmap(false);
    for (int i = 0; i < count; ++i) {
        const int id = firstId ? firstId + i : kLampIdsLaser[i];
        CWnd* w = GetDlgItem(id);
        if (auto* label = w ? qobject_cast<QLabel*>(w->GetWidget()) : nullptr)
            label->setPixmap(value & (1u << i) ? on : off);
    }
    shown = value;
}

void CDlgIOState::ShowInputs(WORD value)
{
    ShowLamps(IDC_LAMP_IN0, 8, value, m_wIn);
}

void CDlgIOState::ShowOutputs(WORD value)
{
    ShowLamps(IDC_LAMP_OUT0, 8, value, m_wOut);
}

void CDlgIOState::ShowLaserStates(WORD value)
{
    ShowLamps(0, 4, value, m_wLaser);
}

void CDlgIOState::FillRow(int row, const tagDevPar& dev)
{
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST_IODEV));
    if (!list)
        return;
    list->SetItemText(row, 2, dev.strAlias);
    list->SetItemText(row, 3, VersionText(dev));
}

void CDlgIOState::SelectDevice(int index)
{
    // Also covers a choice of card 0 while there are no cards: the current id stays as it is.
    if (index < 0 || size_t(index) >= m_vecDevs.size())
        return;
    const CString id = m_vecDevs[size_t(index)].strDevID;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        // A new card starts its own comparison: no edges from the old one's words.
        if (id != m_strDevId)
            m_bNewCard = true;
        m_strDevId = id;
    }
    CString shown;
    shown.Format(kvt::UiFormat(L"IDS_DEVICE_ID_SHOWN", L"Card ID: %s"), id.GetString());
    SetDlgItemText(IDC_EDIT_IODEV, shown);
}

CString CDlgIOState::GetCurrentDevice() const
{
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_strDevId;
}

// May be called while polling runs, as OnTimer does when the number of cards changes. The list is
// then refilled and the choice goes back to the first card, but the running worker is kept.
BOOL CDlgIOState::StartMonitor()
{
    m_vecDevs = m_mgr.GetAllDevices(1, 1);
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST_IODEV));
    if (list) {
        std::vector<CListCtrl::tagRow> rows;
        for (size_t i = 0; i < m_vecDevs.size(); ++i) {
            const tagDevPar& d = m_vecDevs[i];
            CListCtrl::tagRow r;
            r.texts = {CString(std::to_wstring(i + 1).c_str()), d.strDevID, d.strAlias, VersionText(d), d.strType};
            r.nState = i == 0 ? LVIS_SELECTED | LVIS_FOCUSED : 0;
            rows.push_back(std::move(r));
        }
        list->SetRows(rows);
    }
    if (!m_vecDevs.empty()) {
        SelectDevice(0);
    } else {
        // With no card the worker goes on polling with an empty id, and its comparison state is
        // reset.
        std::lock_guard<std::mutex> lock(m_mtx);
        m_strDevId.Empty();
        m_bNewCard = true;
        SetDlgItemText(IDC_EDIT_IODEV, L"");
    }
    // Assigning to a joinable std::thread would end the program. The stop flag is still true after
    // an earlier StopMonitor and must be cleared before the new thread starts, or Poll would
    // return at once.
    if (!m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_bStop = false;
        }
        m_thread = std::thread([this] { Poll(); });
    }
    return TRUE;
}

void CDlgIOState::StopMonitor()
{
    // A repeated call finds nothing to join. The flag is set under the mutex so the worker cannot
    // miss the wake-up between testing it and starting to wait; the lock is released before the
    // join because the worker needs it to finish.
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_bStop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    if (m_hWnd)
        KillTimer(ID_TIMER_IOLIST);
}

// Copies the id under the lock and reads the card without it, so choosing a card never waits for a
// read. A choice made during a pass takes effect in the next one.
void CDlgIOState::Poll()
{
    for (;;) {
        CString id;
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            if (m_bStop)
                return;
            id = m_strDevId;
            if (m_bNewCard)
                m_pass = tagIoPassState();
            m_bNewCard = false;
        }
        const WORD in = m_mgr.GetInPortState(id, false);
        const WORD out = m_mgr.GetOutPortState(id, true);
        // Taking the value and resetting it is one atomic step, so a pulse is handed to one pass
        // only, and one stored just afterwards waits for the next.
        const int pulsed = m_pPulsed ? m_pPulsed->exchange(-1) : -1;
        const WORD laser = m_mgr.GetLaserStateAll(id);
        const tagIoPassResult r = IoStatePass(m_pass, in, out, pulsed);
        for (const CString& line : r.vecLog)
            CLogger::Instance()->Log(3, L"%s", line.GetString());
        // Inputs 0x05 and outputs 0x80 travel as 0x00800005. The message is posted because a sent
        // one would wait for the UI thread, which may itself be waiting in StopMonitor's join.
        PostMessage(WM_IOSTATE_PASS, WPARAM(r.wIn) | (WPARAM(r.wOut) << 16), LPARAM(laser));
        std::unique_lock<std::mutex> lock(m_mtx);
        // The pause comes on top of the time the reads take, and a stop cuts it short.
        m_cv.wait_for(lock, std::chrono::milliseconds(kPassPauseMs), [this] { return m_bStop; });
    }
}

LRESULT CDlgIOState::OnPass(WPARAM wParam, LPARAM lParam)
{
    ShowInputs(WORD(wParam & 0xFFFF));
    ShowOutputs(WORD((wParam >> 16) & 0xFFFF));
    ShowLaserStates(WORD(lParam));
    if (m_onOutputsShown)
        m_onOutputsShown(m_wOut);
    return 0;
}

LRESULT CDlgIOState::OnSetPorts(WPARAM wParam, LPARAM)
{
    // Packs bytes where OnPass packs words: 0x8005 shows inputs 0x05 and outputs 0x80. The laser
    // lamps stay as they are.
    ShowInputs(WORD(wParam & 0xFF));
    ShowOutputs(WORD((wParam >> 8) & 0xFF));
    return 0;
}

void CDlgIOState::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != ID_TIMER_IOLIST)
        return;
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST_IODEV));
    if (!list)
        return;
    const std::vector<tagDevPar> devs = m_mgr.GetAllDevices(1, 1);
    // A different count rebuilds the whole list. With an equal count the rows are updated in
    // place, matched by card id, which leaves the selection alone.
    if (int(devs.size()) != list->GetItemCount()) {
        StartMonitor();
        return;
    }
    m_vecDevs = devs;
    for (size_t i = 0; i < devs.size(); ++i) {
        int row = -1;
        for (int r = 0; r < list->GetItemCount() && row < 0; ++r)
            if (list->GetItemText(r, 1) == devs[i].strDevID)
                row = r;
        // Reached when one card has replaced another. The added row makes the list longer than the
        // card count, so the next tick rebuilds it and the old card's row goes, unless the count
        // has changed to match.
        if (row < 0) {
            row = list->InsertItem(list->GetItemCount(), CString(std::to_wstring(i + 1).c_str()));
            list->SetItemText(row, 1, devs[i].strDevID);
        }
        FillRow(row, devs[i]);
    }
}

void CDlgIOState::OnListClick()
{
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST_IODEV));
    if (!list)
        return;
    const int row = list->GetNotifyItem();
    if (row < 0) {
        // A click on no row keeps the first card.
        list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SelectDevice(0);
        return;
    }
    // Looks the card up by id because the rows need not be in the order of m_vecDevs, which
    // OnTimer replaces.
    for (size_t i = 0; i < m_vecDevs.size(); ++i)
        if (list->GetItemText(row, 1) == m_vecDevs[i].strDevID)
            SelectDevice(int(i));
}

void CDlgIOState::OnClose()
{
    // The window is only hidden, so polling stays off until StartMonitor is called again.
    StopMonitor();
    ShowWindow(SW_HIDE);
    if (m_onClosed)
        m_onClosed();
}

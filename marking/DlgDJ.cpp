/*
 * Runs the focusing pane against a range finder tool on the local machine, using short text
 * requests such as "Read", "Up/5.0" and "Stop". Each button handler passes one exchange to a
 * worker thread through Run, and the worker itself writes the position and the button states back
 * to the window. The connect thread comes first: it starts the tool if needed and enables the
 * moves once a first position has been read. All workers watch m_bRun, so it must be set before
 * the first one starts, and StopThreads lowers it and joins them before the window goes.
 */
#include "DlgDJ.h"

#include <dirent.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

#include "DialogTemplate.h"
#include "ExeAttachPrag.h"
#include "Kernel.h"
#include "Lang.h"
#include "Logger.h"
#include "ModuleFolder.h"
#include "MsgBox.h"
#include "UiThread.h"

namespace {

const wchar_t* const kToolName = L"Hollisk";

// Registers the layout from its constructor, so one static object is enough to do it once.
struct CDlgDJTemplate {
    CDlgDJTemplate()
    {
        using kvt::CtrlKind;
        kvt::DialogTemplate t;
        t.caption = L"IDS_VIEW_DUIJIAO";
        t.cx = 210;
        t.cy = 116;
        // Compact: the pane shares its column with the marking panes.
        t.controls = {
            {CtrlKind::Static, IDC_STATIC_JD, 8, 7, 80, 20, L"IDC_STATIC_JD"},
            {CtrlKind::Edit, IDC_EDIT_JD, 90, 4, 80, 23, L"", ES_READONLY},
            {CtrlKind::Static, 0, 174, 7, 30, 20, L"IDC_STATIC_MM"},
            {CtrlKind::Static, IDC_STATIC_JL, 8, 33, 80, 20, L"IDC_STATIC_JL"},
            {CtrlKind::Edit, IDC_EDIT_JL, 90, 30, 80, 23, L"5"},
            {CtrlKind::Static, 0, 174, 33, 30, 20, L"IDC_STATIC_MM"},
            {CtrlKind::Button, IDC_BUTTON_UP, 8, 58, 95, 26, L"IDC_BUTTON_UP", WS_DISABLED},
            {CtrlKind::Button, IDC_BUTTON_DOWN, 108, 58, 95, 26, L"IDC_BUTTON_DOWN", WS_DISABLED},
            {CtrlKind::Button, IDC_BTN_AUTODJ, 8, 88, 95, 26, L"IDC_BTN_AUTODJ", WS_DISABLED},
            {CtrlKind::Button, IDC_BUTTON_STOP, 108, 88, 95, 26, L"IDC_BUTTON_STOP", WS_DISABLED},
        };
        kvt::RegisterDialogTemplate(IDD_DLG_DJ, t);
    }
};

CString DjText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

// The real file behind path ("" when it does not exist).
std::string DjRealPath(const std::string& path)
{
    // Links are resolved here because the exe link under /proc also names the resolved file; the
    // two are compared as plain text.
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The NUL-separated entries of a /proc file of the process.
std::vector<std::string> DjProcEntries(const std::string& pid, const char* file)
{
    std::ifstream in("/proc/" + pid + "/" + file, std::ios::binary);
    std::vector<std::string> entries;
    // Splitting at NUL turns "tool\0" "5000\0" into two entries; the last NUL adds no empty one. A
    // file that cannot be opened gives an empty list.
    for (std::string e; std::getline(in, e, '\0');)
        entries.push_back(e);
    return entries;
}

// The port a running tool serves, by the tool's own rule: its first
// argument, else KVT_RANGEFINDER_PORT of its environment, else the default.
int DjToolPort(const std::string& pid)
{
    const std::vector<std::string> args = DjProcEntries(pid, "cmdline");
    // Entry 0 is the program itself, so the first argument is entry 1. Text that is no number
    // reads as 0.
    if (args.size() > 1)
        return std::atoi(args[1].c_str());
    // The equals sign belongs to the key, so a longer variable name with the same beginning does
    // not match.
    const std::string key = "KVT_RANGEFINDER_PORT=";
    for (const std::string& e : DjProcEntries(pid, "environ"))
        if (e.compare(0, key.size(), key) == 0)
            return std::atoi(e.c_str() + key.size());
    return CRangeFinderClient::kDefaultPort;
}

// The network namespace of a process ("" when it cannot be read): a tool
// in another one can never answer this program.
std::string DjNetNamespace(const std::string& pid)
{
    char buf[64];
    // readlink writes no closing NUL, so the string is built from the returned length. Equal link
    // texts mean the same namespace.
    const ssize_t n = ::readlink(("/proc/" + pid + "/ns/net").c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

}  // namespace

IMPLEMENT_DYNAMIC(CDlgDJ, CDialog)

BEGIN_MESSAGE_MAP(CDlgDJ, CDialog)
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_BUTTON_UP, OnUp)
ON_BN_CLICKED(IDC_BUTTON_DOWN, OnDown)
ON_BN_CLICKED(IDC_BTN_AUTODJ, OnAutoFocus)
ON_BN_CLICKED(IDC_BUTTON_STOP, OnStop)
END_MESSAGE_MAP()

CDlgDJ::CDlgDJ() : CDialog(IDD_DLG_DJ), m_client(CRangeFinderClient::ConfiguredPort())
{
    static CDlgDJTemplate s_template;
    m_strToolPath = CoreProgramFolder() + L"Tool/" + kToolName;
}

CDlgDJ::~CDlgDJ()
{
    // A std::thread destroyed while joinable ends the program. After OnDestroy this call finds
    // nothing left to join.
    StopThreads();
}

int CDlgDJ::FindToolProcess(const CString& path, int port)
{
    const std::string wanted = DjRealPath(CStringA(path).GetString());
    const std::string netns = DjNetNamespace("self");
    if (wanted.empty())
        return 0;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    int found = 0;
    while (dirent* e = ::readdir(proc)) {
        // Names that are not process ids, such as "meminfo" or "self", read as 0 and are skipped.
        const int pid = std::atoi(e->d_name);
        if (pid <= 0)
            continue;
        char exe[PATH_MAX];
        // The link of a process that may not be inspected gives -1, and that process is passed
        // over. The cheap path comparison comes first, so environment and arguments are read for
        // matching programs only.
        const ssize_t n = ::readlink(("/proc/" + std::string(e->d_name) + "/exe").c_str(), exe, sizeof exe - 1);
        if (n > 0 && std::string(exe, size_t(n)) == wanted && DjNetNamespace(e->d_name) == netns &&
            DjToolPort(e->d_name) == port) {
            found = pid;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

void CDlgDJ::Log(const wchar_t* text) const
{
    // The text goes in as an argument and not as the format, so a percent sign in it is harmless.
    CLogger::Instance()->Log(3, L"%s", text);
}

CRangeFinderClient CDlgDJ::Client() const
{
    // Each worker gets a copy of its own, and m_client keeps the configured values. The copy calls
    // back into this dialog, so it must not outlive it; StopThreads sees to that by joining.
    CRangeFinderClient c = m_client;
    c.m_keepGoing = [this] { return m_bRun.load(); };
    return c;
}

BOOL CDlgDJ::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_EDIT_JL, L"5");
    // Must precede Run: the connect thread tests the flag and would leave at once if it were still
    // false.
    m_bRun = true;
    Run(m_connectThread, [this] { ConnectThreadProc(); });
    return TRUE;
}

// Called on the UI thread. A slot holds one thread at a time, so a new exchange waits for the
// previous one of its kind, while other slots go on in parallel.
void CDlgDJ::Run(tagSlot& slot, std::function<void()> fn)
{
    if (slot.thread.joinable()) {
        // Its last window calls may still be on their way to this thread.
        kvt::WaitWhilePumping([&slot] { return !slot.running; }, INFINITE);
        // The worker clears running as its very last step, so this join returns almost at once.
        slot.thread.join();
    }
    // Count and flag are raised before the thread exists; raised inside it, StopThreads or the
    // next Run could look too early and see nothing running.
    ++m_nThreads;
    slot.running = true;
    slot.thread = std::thread([this, &slot, fn = std::move(fn)] {
        fn();
        --m_nThreads;
        slot.running = false;
    });
}

void CDlgDJ::EnableMoves(bool enable)
{
    for (int id : {IDC_BUTTON_UP, IDC_BUTTON_DOWN, IDC_BTN_AUTODJ})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
}

void CDlgDJ::ShowPosition(float position)
{
    // The full value is kept and only the text is rounded: 12.34 shows as "12.3", but the next
    // move counts from 12.34.
    m_fPosition = position;
    CString text;
    text.Format(L"%.1f", double(position));
    SetDlgItemText(IDC_EDIT_JD, text);
}

bool CDlgDJ::ReadStep(float& step)
{
    // A distance the tool is sent with one decimal; anything else moves nothing.
    CDataExchange dx(this, TRUE);
    DDX_Text(&dx, IDC_EDIT_JL, m_fStep);
    DDV_MinMaxFloat(&dx, m_fStep, kMinStep, kMaxStep);
    // The step is filled in even when the check failed, so callers must go by the return value.
    // "5" passes; 0.05 and 2000 lie outside the limits and fail.
    step = m_fStep;
    return !dx.m_bFailed;
}

void CDlgDJ::ConnectThreadProc()
{
    EnableMoves(false);
    if (CWnd* w = GetDlgItem(IDC_BUTTON_STOP))
        w->EnableWindow(FALSE);
    CRangeFinderClient client = Client();
    bool connected = client.CanConnect();
    if (!m_bRun)
        return;
    if (!connected) {
        // A tool that runs but does not answer is not started a second time; the buttons stay
        // disabled.
        if (IsToolRunning()) {
            Log(L"未连上测距服务,但测距程序已启动");
            return;
        }
        ExeAttachPrag(m_strToolPath);
        Log(L"启动测距服务...");
        while (m_bRun && !connected) {
            // The pause is cut into 50 ms slices, 40 of them for the default 2000 ms, so closing
            // the window does not have to wait for the whole pause.
            for (int waited = 0; waited < m_nRetryMs && m_bRun; waited += 50)
                Sleep(50);
            if (!m_bRun)
                return;
            connected = client.CanConnect();
            if (!connected)
                Log(L"启动测距服务后连接端口失败...");
        }
    }
    Log(L"连上测距服务,准备读取数据");
    std::string reply;
    double value = 0;
    if (!client.Exchange("Read", reply) || reply.empty()) {
        Log(L"连上测距服务,读取数据返回为空！！！");
    } else if (!CRangeFinderClient::ParseReply(reply, "Read/", value)) {
        Log(L"连上测距服务,读取数据返回错误");
    } else if (m_bRun) {
        // Moves are enabled only after a valid reading, because MoveThreadProc adds to or
        // subtracts from this position.
        ShowPosition(float(value));
        if (CWnd* w = GetDlgItem(IDC_BUTTON_STOP))
            w->EnableWindow(TRUE);
        EnableMoves(true);
    }
}

void CDlgDJ::OnUp()
{
    float step = 0;
    if (!ReadStep(step))
        return;
    // Disabled before the thread starts, so a second click cannot queue another move. The worker
    // enables the buttons again.
    EnableMoves(false);
    Run(m_moveThread, [this, step] { MoveThreadProc(true, step); });
}

void CDlgDJ::OnDown()
{
    float step = 0;
    if (!ReadStep(step))
        return;
    EnableMoves(false);
    Run(m_moveThread, [this, step] { MoveThreadProc(false, step); });
}

void CDlgDJ::MoveThreadProc(bool up, float step)
{
    char command[64];
    std::snprintf(command, sizeof command, up ? "Up/%.1f" : "Down/%.1f", double(step));
    std::string reply;
    double distance = 0;
    CRangeFinderClient client = Client();
    // The reply carries the distance moved, not the new position: at 12.0, a "Down/" reply of 5
    // gives 7.0. Without a valid reply the shown position stays as it was.
    if (client.Exchange(command, reply) && CRangeFinderClient::ParseReply(reply, up ? "Up/" : "Down/", distance))
        ShowPosition(float(m_fPosition + (up ? distance : -distance)));
    if (m_bRun)
        EnableMoves(true);
}

void CDlgDJ::OnAutoFocus()
{
    EnableMoves(false);
    // Set before the thread starts, since the search goes on only while this flag holds.
    m_bAuto = true;
    Run(m_autoThread, [this] { AutoFocusThreadProc(); });
}

void CDlgDJ::AutoFocusThreadProc()
{
    CRangeFinderClient client = Client();
    // Replaces the condition set by Client: OnStop lowers m_bAuto alone, which ends the search but
    // leaves other exchanges running.
    client.m_keepGoing = [this] { return m_bRun && m_bAuto; };
    const CRangeFinderClient::AutoResult result = client.AutoFocus(
        [this](double position) { ShowPosition(float(position)); },
        [this](const std::string& reply) {
            CLogger::Instance()->Log(3, L"CDlgDJ::ReadData = %s", CString(CStringA(reply.c_str())).GetString());
        });
    if (result == CRangeFinderClient::AUTO_REFUSED && m_bRun)
        kvt::ShowMessageBox(m_hWnd, DjText(L"IDC_BTN_AUTODJ") + DjText(L"IDS_COMMAND_FAILURE"), L"", MB_OK);
    if (result == CRangeFinderClient::AUTO_OVER)
        Log(L"CDlgDJ::AutoOver is Over!");
    m_bAuto = false;
    if (m_bRun)
        EnableMoves(true);
}

void CDlgDJ::OnStop()
{
    if (CWnd* w = GetDlgItem(IDC_BUTTON_STOP))
        w->EnableWindow(FALSE);
    m_bAuto = false;  // the search leaves its loop at its next read slice
    // Stop has a slot of its own, so it need not wait for the search or a move to finish.
    Run(m_stopThread, [this] { StopThreadProc(); });
}

void CDlgDJ::StopThreadProc()
{
    std::string reply;
    double position = 0;
    CRangeFinderClient client = Client();
    if (client.Exchange("Stop", reply) && m_bRun) {
        switch (CRangeFinderClient::ParseStop(reply, position)) {
            case CRangeFinderClient::STOP_FAILED:
                kvt::ShowMessageBox(m_hWnd, DjText(L"IDS_COMMUNICATION_FAILURE"), L"", MB_OK);
                break;
            case CRangeFinderClient::STOP_REFUSED:
                kvt::ShowMessageBox(m_hWnd, DjText(L"IDC_BUTTON_STOP") + DjText(L"IDS_COMMAND_FAILURE"), L"", MB_OK);
                break;
            case CRangeFinderClient::STOP_AT:
                // Here the reply holds a position, so it replaces the shown one instead of being
                // added.
                ShowPosition(float(position));
                break;
        }
    }
    if (m_bRun)
        if (CWnd* w = GetDlgItem(IDC_BUTTON_STOP))
            w->EnableWindow(TRUE);
}

void CDlgDJ::StopThreads()
{
    // The flags fall first, so that the workers leave their waits; only then is it worth waiting
    // for them.
    m_bRun = false;
    m_bAuto = false;
    // The threads reach the window through the UI thread: keep it served.
    if (kvt::IsUiThread())
        kvt::WaitWhilePumping([this] { return m_nThreads == 0; }, INFINITE);
    for (tagSlot* slot : {&m_connectThread, &m_autoThread, &m_moveThread, &m_stopThread})
        if (slot->thread.joinable())
            slot->thread.join();
}

void CDlgDJ::OnDestroy()
{
    // Must come before the base call, as the workers still use the window and its controls.
    StopThreads();
    CDialog::OnDestroy();
}

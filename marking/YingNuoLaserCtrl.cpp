/*
 * Controls a laser source over a serial port with short text commands. StartCtrl opens the port,
 * requires the source's presence answer and reads its four switch states before the object counts
 * as connected. All traffic goes through Exchange: queries reach it by ReadString and refresh the
 * mode flags, sets reach it by WriteString and change a flag once accepted. OperatorCtrl builds on
 * both, switching the source on or off as a table of set-and-verify steps. A cancel skips further
 * pauses and makes further exchanges fail.
 */
#include "YingNuoLaserCtrl.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <span>

#include "Format.h"
#include "Kernel.h"
#include "Logger.h"

namespace {

// Both tables are reached by index, not by value: baud index 6 is 9600 and data-bits index 4 is 8.
const int kBaud[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
const int kDataBits[] = {4, 5, 6, 7, 8};
const int kReadBytes = 128;
const int kReadWaitMs = 2000;

// The text goes in as an argument, not as the format, so a percent sign in a device answer is
// printed as it is.
void LaserLog(const std::wstring& text)
{
    CLogger::Instance()->Log(3, L"%s", text.c_str());
}

// Widens byte by byte without a code page; null gives an empty string.
std::wstring LaserWide(const char* s)
{
    std::wstring w;
    for (; s && *s; ++s)
        w += wchar_t((unsigned char)*s);
    return w;
}

// The answer as a log shows it: control bytes as '?'.
std::string Printable(const std::string& answer)
{
    std::string out = answer.substr(0, 64);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = '?';
    return out;
}

// Carriage returns are not in the set because Exchange has already cut the answer there. A line
// feed left over from the previous answer's line end can lead the next one, and is dropped here.
std::string Trimmed(const std::string& text)
{
    const size_t b = text.find_first_not_of(" \t\n");
    if (b == std::string::npos)
        return std::string();
    return text.substr(b, text.find_last_not_of(" \t\n") - b + 1);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Shared by the whole process. Each controller copies the function when constructed, so a change
// affects later objects and not existing ones.
std::mutex g_laserPauseMutex;
std::function<void(int)> g_laserPauseForTests;

}  // namespace

YingNuoLaserCtrl::YingNuoLaserCtrl()
{
    {
        std::lock_guard<std::mutex> lock(g_laserPauseMutex);
        m_sleep = g_laserPauseForTests;
    }
    if (!m_sleep)
        m_sleep = [](int ms) { Sleep(DWORD(ms)); };
    m_probe = [] { return ProbeComPorts(); };
}

void YingNuoLaserCtrl::SetPauseForTests(std::function<void(int ms)> pause)
{
    std::lock_guard<std::mutex> lock(g_laserPauseMutex);
    g_laserPauseForTests = std::move(pause);
}

YingNuoLaserCtrl::~YingNuoLaserCtrl() = default;

// Accepts an optional sign and one to nine digits, so the largest value, 999999999, still fits an
// int. "+1" gives 1; an empty answer, a lone "-" and "12a" are rejected with value left as it was.
bool YingNuoLaserCtrl::ParseState(const std::string& answer, int& value)
{
    const std::string t = Trimmed(answer);
    size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    if (i >= t.size() || t.size() - i > 9)
        return false;
    for (size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k])))
            return false;
    value = std::atoi(t.c_str());
    return true;
}

// The "OK" may stand anywhere and in either case, so "ok" and "Laser OK" both count.
bool YingNuoLaserCtrl::IsPresenceReply(const std::string& answer)
{
    return Upper(answer).find("OK") != std::string::npos;
}

// Here the position matters: "err 5" is a refusal, while a line with "ERR" further in is not.
bool YingNuoLaserCtrl::IsRefusal(const std::string& answer)
{
    const std::string t = Upper(Trimmed(answer));
    return t.rfind("ERR", 0) == 0;
}

int YingNuoLaserCtrl::BaudOf(int index)
{
    // 300 where the table once said 130, which no port runs at.
    return index >= 0 && index <= 10 ? kBaud[index] : 9600;
}

std::vector<int> YingNuoLaserCtrl::ProbeComPorts()
{
    std::vector<int> found;
    // Keeps free ports numbered up to 8. The position in this list is what m_nPort selects.
    for (const CAsnComm::PortState& port : CAsnComm::ProbePorts())
        if (port.nPort <= 8 && port.bFree)
            found.push_back(port.nPort);
    return found;
}

void YingNuoLaserCtrl::Pause(int ms)
{
    if (m_sleep && !m_bCancelled)
        m_sleep(ms);
}

// The flag stops pauses and exchanges that have not begun; the port gets its own stop flag as
// well.
void YingNuoLaserCtrl::Cancel()
{
    m_bCancelled = true;
    m_pCom.SetStopFlag(TRUE);
}

// Only stores the settings; port, baud and data bits are indexes that StartCtrl resolves, so they
// take effect at the next opening. The four modes are starting values that later queries and sets
// overwrite.
void YingNuoLaserCtrl::SetParam(int ext, int sht, int dio, int qsw, int port, int baud, int dataBits, int stopBits,
                                int parity)
{
    m_extMode = ext != 0;
    m_shtMode = sht != 0;
    m_dioMode = dio != 0;
    m_qswMode = qsw != 0;
    m_nPort = port;
    m_nbaudRate = baud;
    m_nDataBits = dataBits;
    m_nStopBits = stopBits;
    m_nParity = parity;
}

// Returns true at once when already connected, without applying changed settings. Otherwise each
// failure leaves m_bDisconnected true, and a port that was opened is closed again so that a later
// call can retry.
bool YingNuoLaserCtrl::StartCtrl(int)
{
    LaserLog(L"Inno startctrl");
    m_strMsg.clear();
    if (!m_bDisconnected) {
        LaserLog(L"Inno ComPort Was Open!");
        return true;
    }
    m_bCommunicationOk = false;
    m_bQueryOk = false;
    m_pCom.PreOpenSetupQueue(1024, 1024);
    // Indexes outside the tables: 8 data bits (and 9600 bits per second).
    if (m_nDataBits > 4 || m_nDataBits < 0)
        m_nDataBits = 4;
    const std::vector<int> ports = m_probe ? m_probe() : ProbeComPorts();
    if (ports.empty()) {
        LaserLog(L"No ComPort");
        return false;
    }
    // The index counts within the probed list: with free ports 3 and 5, index 1 opens COM5, while
    // index 2 is out of range and falls back to COM3. The corrected index stays stored.
    if (m_nPort < 0 || size_t(m_nPort) >= ports.size()) {
        m_nPort = 0;
        LaserLog(L"YingNuoLaserCtrl:当前遍历端口数少于设置端口序号值,默认连接COM1");
    }
    const int com = ports[size_t(m_nPort)];
    const int rate = BaudOf(m_nbaudRate);
    m_pCom.SetParameter(kDataBits[m_nDataBits], m_nParity, m_nStopBits);
    // Hands a cancel made before this call on to the port before it is opened.
    m_pCom.SetStopFlag(m_bCancelled ? TRUE : FALSE);
    const BOOL opened = m_pCom.Open(com, rate);
    // Read right after Open, because the logging below may replace the thread's last error.
    const DWORD err = opened ? 0 : GetLastError();
    LaserLog(kvt::Format(L"m_nPort = %d,m_nbaudRate = %d,m_nDataBits = %d,m_nParity =%d,m_nStopBits =%d", com, rate,
                         kDataBits[m_nDataBits], m_nParity, m_nStopBits));
    if (!opened) {
        LaserLog(err == ERROR_FILE_NOT_FOUND  ? L"yingnuo laser COM Not Exist"
                 : err == ERROR_ACCESS_DENIED ? L"yingnuo laser COM is Using"
                                              : L"yingnuo laser COM Open Fail!");
        return false;
    }
    bool answered = false;
    // Up to three tries, so that one lost or garbled answer doesn't fail the start.
    for (int i = 0; i < 3 && !answered; ++i) {
        answered = QueryCommunication(m_strMsg);
        if (!answered)
            LaserLog(m_strMsg);
    }
    if (!answered) {
        m_pCom.Close();
        return false;
    }
    // Connected only once a single pass has read all four states; a failed pass starts over from
    // the first. Until m_bDisconnected is cleared here, setCtrl refuses every set.
    for (int pass = 0; pass < 3; ++pass) {
        m_strMsg.clear();
        if (QueryLaserStatus(m_strMsg)) {
            LaserLog(L"Inno startctrl suc");
            m_bDisconnected = false;
            return true;
        }
        LaserLog(m_strMsg);
    }
    m_pCom.Close();
    return false;
}

// The port is closed only if open, so a repeated call does no harm.
bool YingNuoLaserCtrl::StopCtrl()
{
    m_strMsg.clear();
    m_bDisconnected = true;
    if (m_pCom.GetOpenState())
        m_pCom.Close();
    return true;
}

// Does no port traffic: it judges by the flags that the last queries and sets left behind.
bool YingNuoLaserCtrl::CheckBeforeMark()
{
    if (m_bCommunicationOk && m_extMode && m_shtMode && m_dioMode && m_qswMode)
        return true;
    m_strMsg = m_bCommunicationOk ? L"inno not ready to power" : L"inno not find laser";
    return false;
}

// Sends one command line and takes the answer up to its carriage return. On failure the outputs
// name the stage: sent false means nothing went out, gotBytes false that nothing came back, and
// both true with endPos -1 that no carriage return was among the bytes.
bool YingNuoLaserCtrl::Exchange(const std::string& line, std::string& answer, int& endPos, bool& sent, bool& gotBytes)
{
    answer.clear();
    endPos = -1;
    gotBytes = false;
    sent = false;
    if (m_bCancelled)
        return false;
    const std::string wire = line + "\r\n";
    sent = m_pCom.SendData(wire.data(), int(wire.size())) >= 0;
    if (!sent)
        return false;
    // Gives the source time to answer before the first read.
    Pause(100);
    char buf[kReadBytes];
    int got = 0;
    // Repeats only while reads bring nothing. The first read with bytes ends the loop, and the
    // carriage return has to be among them.
    for (int i = 0; i < 3 && got <= 0; ++i)
        got = m_pCom.ReadData(buf, kReadBytes, kReadWaitMs);
    if (got <= 0)
        return false;
    gotBytes = true;
    // Only the bytes read are searched.
    for (int i = 0; i < got; ++i)
        if (buf[i] == '\r') {
            // For "1\r\n" this is 1 and the answer becomes "1". A carriage return at position 0 is
            // still a success, with an empty answer.
            endPos = i;
            break;
        }
    if (endPos < 0)
        return false;
    answer.assign(buf, size_t(endPos));
    LaserLog(kvt::Format(L"yingnuo laser %s answered \"%s\"", LaserWide(line.c_str()).c_str(),
                         LaserWide(Printable(answer).c_str()).c_str()));
    return true;
}

// Callers rely on the bool alone; the stage of a failure goes to the log.
bool YingNuoLaserCtrl::ReadString(const char* name, std::string& answer)
{
    if (!m_pCom.GetOpenState() || !name) {
        LaserLog(L"m_pCom.GetOpenState()-FAIL");
        return false;
    }
    int endPos = -1;
    bool sent = false, gotBytes = false;
    if (Exchange(name, answer, endPos, sent, gotBytes))
        return true;
    if (!sent)
        LaserLog(L"yingnuo laser ReadString write failed, cmd");
    else if (!gotBytes)
        LaserLog(L"yingnuo laser ReadString read empty, cmd=");
    else
        LaserLog(kvt::Format(L"yingnuo laser ReadString read failed, endpos = %d", endPos));
    return false;
}

// The name carries its own equals sign, so "EXT=" and "1" go out as "EXT=1". Any complete answer
// that is not a refusal counts as acceptance, even an empty one; whether the source really
// switched is for Verify to find out.
bool YingNuoLaserCtrl::WriteString(const char* name, const char* value)
{
    if (!m_pCom.GetOpenState() || !name || !value)
        return false;
    std::string answer;
    int endPos = -1;
    bool sent = false, gotBytes = false;
    if (Exchange(std::string(name) + value, answer, endPos, sent, gotBytes)) {
        // The source says so when it refuses a set.
        if (!IsRefusal(answer))
            return true;
        LaserLog(kvt::Format(L"yingnuo laser WriteString refused, cmd = %s", LaserWide(name).c_str()));
        return false;
    }
    const std::wstring cmd = LaserWide(name);
    if (!sent)
        LaserLog(kvt::Format(L"yingnuo laser WriteString write failed, cmd = %s", cmd.c_str()));
    else if (!gotBytes)
        LaserLog(kvt::Format(L"yingnuo laser WriteString read empty, cmd = %s", cmd.c_str()));
    else
        LaserLog(kvt::Format(L"yingnuo laser ReadString read failed, endpos = %d", endPos));
    return false;
}

bool YingNuoLaserCtrl::WriteParam(const char* name, int value)
{
    return WriteString(name, std::to_string(value).c_str());
}

// On failure value keeps what the caller put in, as ParseState writes it only on success.
bool YingNuoLaserCtrl::ReadParam(const char* name, int& value)
{
    std::string answer;
    if (!ReadString(name, answer)) {
        LaserLog(L"ReadString-FAIL");
        LaserLog(L"ReadParam-FAIL");
        return false;
    }
    // A state is a decimal number and nothing else: "ON" or "7xyz" is not
    // a state the source reported.
    if (!ParseState(answer, value)) {
        LaserLog(kvt::Format(L"yingnuo laser %s: \"%s\" is no state", LaserWide(name).c_str(),
                             LaserWide(Printable(answer).c_str()).c_str()));
        LaserLog(L"ReadParam-FAIL");
        return false;
    }
    return true;
}

// Any non-zero number means on. After a failed read the flag behind state keeps its last known
// value, so callers must check the result before trusting it.
bool YingNuoLaserCtrl::Query(const char* name, bool& state, std::wstring& msg)
{
    msg.clear();
    int value = 0;
    if (!ReadParam(name, value)) {
        msg = kvt::Format(L"yingnuo query %s error", LaserWide(name).c_str());
        return false;
    }
    state = value != 0;
    return true;
}

bool YingNuoLaserCtrl::QueryExt(std::wstring& msg)
{
    return Query("?EXT", m_extMode, msg);
}

bool YingNuoLaserCtrl::QueryShutter(std::wstring& msg)
{
    return Query("?SHT", m_shtMode, msg);
}

bool YingNuoLaserCtrl::QueryDio(std::wstring& msg)
{
    return Query("?DIO", m_dioMode, msg);
}

bool YingNuoLaserCtrl::QueryQsw(std::wstring& msg)
{
    return Query("?QSW", m_qswMode, msg);
}

bool YingNuoLaserCtrl::QueryCommunication(std::wstring& msg)
{
    msg.clear();
    std::string answer;
    // The presence check wants the source's own "OK", not any line: a
    // device that answers everything with "1" is no laser source.
    if (!ReadString("?OKK", answer) || !IsPresenceReply(answer)) {
        msg = L"Inno not find laser";
        return false;
    }
    // Set here and cleared at the start of a new StartCtrl; CheckBeforeMark depends on it.
    m_bCommunicationOk = true;
    return true;
}

// Stops at the first query that fails, so msg names that one; flags read before it are already
// updated.
bool YingNuoLaserCtrl::QueryLaserStatus(std::wstring& msg)
{
    if (!QueryExt(msg) || !QueryShutter(msg) || !QueryDio(msg) || !QueryQsw(msg))
        return false;
    m_bQueryOk = true;
    return true;
}

// Shared front of the four setters. It needs a completed StartCtrl and leaves the reason for a
// failure in m_strMsg.
bool YingNuoLaserCtrl::setCtrl(const char* name, bool value)
{
    m_strMsg.clear();
    if (m_bDisconnected) {
        m_strMsg = L"yingnuo control disconnect";
        return false;
    }
    if (!WriteParam(name, value ? 1 : 0)) {
        m_strMsg = kvt::Format(L"yingnuo_setctrl write %s=%d error", LaserWide(name).c_str(), value ? 1 : 0);
        return false;
    }
    return true;
}

// The flag follows the source's acceptance, so a refused or unanswered set leaves the old state.
// The other three setters keep the same rule.
bool YingNuoLaserCtrl::SetExt(bool value)
{
    if (!setCtrl("EXT=", value))
        return false;
    m_extMode = value;
    return true;
}

bool YingNuoLaserCtrl::SetShutter(bool value)
{
    if (!setCtrl("SHT=", value))
        return false;
    m_shtMode = value;
    return true;
}

bool YingNuoLaserCtrl::SetDio(bool value)
{
    if (!setCtrl("DIO=", value))
        return false;
    m_dioMode = value;
    return true;
}

bool YingNuoLaserCtrl::SetQsw(bool value)
{
    if (!setCtrl("QSW=", value))
        return false;
    m_qswMode = value;
    return true;
}

// Asks up to three times whether the source has reached the wanted state. state must refer to the
// very flag that query refreshes: the query runs first in the condition, so the comparison sees
// the fresh value, not the one the setter stored.
bool YingNuoLaserCtrl::Verify(bool (YingNuoLaserCtrl::*query)(std::wstring&), const bool& state, bool wanted,
                              int pauseMs, const wchar_t* stateName)
{
    for (int i = 0; i < 3; ++i) {
        if ((this->*query)(m_strMsg) && state == wanted)
            return true;
        if (stateName)
            LaserLog(kvt::Format(L"%s = %d", stateName, state ? 1 : 0));
        // Also waits after the third miss, so a step with 3000 ms that never gets there spends 9 s
        // in pauses before failing.
        Pause(pauseMs);
    }
    LaserLog(m_strMsg);
    return false;
}

bool YingNuoLaserCtrl::OperatorCtrl(bool on)
{
    using Set = bool (YingNuoLaserCtrl::*)(bool);
    using Query = bool (YingNuoLaserCtrl::*)(std::wstring&);
    // One row of a switching sequence: wait, set, then verify. The state member must be the one
    // that the row's query refreshes, or Verify would compare an unrelated flag.
    struct Step {
        int pauseBefore;
        Set set;
        Query query;
        bool YingNuoLaserCtrl::*state;
        int checkPause;
        const wchar_t* failure;
        const wchar_t* stateName;
    };
    // Power-on: EXT, SHT, DIO, QSW; power-off the reverse, with 20 s for
    // the source between DIO and the shutter.
    static const Step kOn[] = {
        {0, &YingNuoLaserCtrl::SetExt, &YingNuoLaserCtrl::QueryExt, &YingNuoLaserCtrl::m_extMode, 3000,
         L"OperatorCtrl: SetExt(on)", L"m_extMode"},
        {500, &YingNuoLaserCtrl::SetShutter, &YingNuoLaserCtrl::QueryShutter, &YingNuoLaserCtrl::m_shtMode, 3000,
         L"OperatorCtrl: SetShutter()", nullptr},
        {500, &YingNuoLaserCtrl::SetDio, &YingNuoLaserCtrl::QueryDio, &YingNuoLaserCtrl::m_dioMode, 1000,
         L"OperatorCtrl: SetDio()", nullptr},
        {500, &YingNuoLaserCtrl::SetQsw, &YingNuoLaserCtrl::QueryQsw, &YingNuoLaserCtrl::m_qswMode, 3000,
         L"OperatorCtrl: SetQsw()", nullptr},
    };
    // When every check passes first time, the pauses between steps add up to 500 + 20000 + 500 =
    // 21000 ms.
    static const Step kOff[] = {
        {0, &YingNuoLaserCtrl::SetQsw, &YingNuoLaserCtrl::QueryQsw, &YingNuoLaserCtrl::m_qswMode, 3000,
         L"OperatorCtrl: SetQsw()-2", nullptr},
        {500, &YingNuoLaserCtrl::SetDio, &YingNuoLaserCtrl::QueryDio, &YingNuoLaserCtrl::m_dioMode, 1000,
         L"OperatorCtrl: SetDio-2()", nullptr},
        {20000, &YingNuoLaserCtrl::SetShutter, &YingNuoLaserCtrl::QueryShutter, &YingNuoLaserCtrl::m_shtMode, 3000,
         L"OperatorCtrl: SetShutter-2()", nullptr},
        {500, &YingNuoLaserCtrl::SetExt, &YingNuoLaserCtrl::QueryExt, &YingNuoLaserCtrl::m_extMode, 3000,
         L"OperatorCtrl: SetExt-2()", nullptr},
    };
    LaserLog(L"OperatorCtrl:");
    // Spans give both branches of the choice one type, whatever the length of each table.
    for (const Step& step : on ? std::span<const Step>(kOn) : std::span<const Step>(kOff)) {
        if (step.pauseBefore)
            Pause(step.pauseBefore);
        // The first failure ends the sequence with no rollback: if DIO is refused during power-on,
        // EXT and SHT stay on.
        if (!(this->*step.set)(on)) {
            LaserLog(step.failure);
            return false;
        }
        if (!Verify(step.query, this->*step.state, on, step.checkPause, step.stateName))
            return false;
    }
    LaserLog(on ? L"OperatorCtrl: suc" : L"OperatorCtrl-2: suc");
    return true;
}

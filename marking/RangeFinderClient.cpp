#include "RangeFinderClient.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CodePage.h"
#include "Format.h"
#include "Kernel.h"
#include "Logger.h"
#include "WSocket.h"

namespace {

const DWORD kLoopback = 0x7F000001;  // 127.0.0.1
const int kReadSliceMs = 100;

}  // namespace

// One connection, opened with the client's times, paused around and closed.
class CRangeFinderClient::CConnection {
public:
    explicit CConnection(const CRangeFinderClient& client) : m_client(client)
    {
        m_sock.SetTimeOutTime(client.m_nConnectMs, client.m_nSendMs, client.m_nReadMs);
        m_bOpen = m_sock.Connection(kLoopback, client.m_nPort, 0) != FALSE;
        if (m_bOpen)
            client.Pause(client.m_nPauseMs);
    }
    ~CConnection()
    {
        if (m_bOpen)
            m_client.Pause(m_client.m_nPauseMs);
    }
    bool IsOpen() const { return m_bOpen; }
    bool Send(const std::string& text) { return m_sock.SendData(text.data(), int(text.size())) == int(text.size()); }
    // One read of up to 256 bytes within the read time, in slices. -1: the
    // tool closed or the caller gave up.
    int Read(std::string& reply, int totalMs)
    {
        reply.clear();
        char buf[kReplyBytes];
        for (int waited = 0; waited < totalMs; waited += kReadSliceMs) {
            if (!m_client.KeepGoing())
                return -1;
            const int n = m_sock.ReadData(buf, kReplyBytes, std::min(kReadSliceMs, totalMs - waited));
            if (n < 0)
                return -1;
            if (n > 0) {
                reply.assign(buf, size_t(n));  // only the bytes read
                return n;
            }
        }
        return 0;
    }

private:
    const CRangeFinderClient& m_client;
    CWSocket m_sock;
    bool m_bOpen = false;
};

CRangeFinderClient::CRangeFinderClient(int port) : m_nPort(port)
{
    m_sleep = [](int ms) { Sleep(DWORD(ms)); };
}

int CRangeFinderClient::ConfiguredPort()
{
    const char* env = std::getenv("KVT_RANGEFINDER_PORT");
    const int port = env ? std::atoi(env) : 0;
    return port > 0 && port < 65536 ? port : kDefaultPort;
}

void CRangeFinderClient::Pause(int ms) const
{
    if (m_sleep && ms > 0)
        m_sleep(ms);
}

bool CRangeFinderClient::CanConnect()
{
    CWSocket sock;
    sock.SetTimeOutTime(m_nConnectMs, m_nSendMs, m_nReadMs);
    return sock.Connection(kLoopback, m_nPort, 0) != FALSE;
}

bool CRangeFinderClient::Exchange(const std::string& command, std::string& reply)
{
    reply.clear();
    CConnection conn(*this);
    if (!conn.IsOpen())
        return false;
    if (conn.Send(command))
        conn.Read(reply, m_nReadMs);
    return true;
}

CRangeFinderClient::AutoResult CRangeFinderClient::AutoFocus(const std::function<void(double)>& onPosition,
                                                             const std::function<void(const std::string&)>& onReply)
{
    CConnection conn(*this);
    if (!conn.IsOpen())
        return AUTO_NO_CONNECTION;
    std::string reply;
    double value = 0;
    if (!conn.Send("Auto/0") || conn.Read(reply, m_nReadMs) <= 0)
        return AUTO_NO_REPLY;
    if (reply.compare(0, 6, "Auto/1") != 0)
        return AUTO_REFUSED;
    // Replies may arrive joined in one read, the first ones with the
    // acceptance itself (a reader that comes late): each "Read/" and the
    // "AutoOver" in it count, in order. True at the "AutoOver".
    const auto take = [&](const std::string& text) {
        onReply(text);
        for (size_t pos = 0; pos < text.size();) {
            const size_t read = text.find("Read/", pos), over = text.find("AutoOver", pos);
            if (over != std::string::npos && (read == std::string::npos || over < read))
                return true;
            if (read == std::string::npos)
                break;
            if (ParseReply(text.substr(read), "Read/", value))
                onPosition(value);
            pos = read + 5;
        }
        return false;
    };
    if (reply.size() > 6 && take(reply.substr(6)))
        return AUTO_OVER;
    for (;;) {
        const int n = conn.Read(reply, m_nReadMs);
        if (n < 0)
            return AUTO_ENDED;
        if (n > 0 && take(reply))
            return AUTO_OVER;
    }
}

bool CRangeFinderClient::ParseReply(const std::string& reply, const char* prefix, double& value)
{
    const size_t len = std::strlen(prefix);
    if (reply.compare(0, len, prefix) != 0)
        return false;
    // A number must follow, and a finite one: "Read/", "Read/nan" or
    // "Read/-1e999" would move the head to no place at all.
    const char* start = reply.c_str() + len;
    const char* end = start;
    const double v = kvt::ParseDoubleA(start, &end);
    if (end == start || !std::isfinite(v)) {
        CLogger::Instance()->Log(1, L"range finder: reply \"%s\" holds no distance",
                                 kvt::AnsiToWideStr(reply.substr(0, 64)).c_str());
        return false;
    }
    value = v;
    return true;
}

CRangeFinderClient::StopResult CRangeFinderClient::ParseStop(const std::string& reply, double& position)
{
    if (!ParseReply(reply, "Stop/", position))
        return STOP_FAILED;
    std::string rest = reply.substr(5);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n' || rest.back() == ' ' || rest.back() == '\0'))
        rest.pop_back();
    // "Stop/0.8" is a position; only a bare 0 is the tool's refusal.
    return rest == "0" ? STOP_REFUSED : STOP_AT;
}

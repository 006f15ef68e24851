// Test support for the remote marking server: a frame stand-in that records
// messages and posts, a server on a free loopback port, and a small client.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestFolder.h"
#include "GroupShape.h"
#include "IniFile.h"
#include "LoopbackPort.h"
#include "MsgBox.h"
#include "TcpMark.h"
#include "TcpMarkHost.h"
#include "VectorLimits.h"
#include "VectorReaders.h"

namespace remotetest {

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class TestHost : public CTcpMarkHost {
public:
    ~TestHost() override { DropPosted(); }

    bool PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (!m_bTakesPosts) {
            ++m_nRefusedPosts;
            return false;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_posted.push_back(Posted{message, wParam, lParam});
        return true;
    }
    bool RunsEventLoop() const override { return m_bRunsEventLoop; }
    void SetPollTimer(int nMs) override { m_nPollTimerMs = nMs; }

    // Runs what the frame would for the posted messages; returns how many.
    int Pump(CTcpMark& server)
    {
        std::deque<Posted> posted;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            posted.swap(m_posted);
        }
        for (const Posted& p : posted) {
            if (p.message == WM_COM_DATA) {
                std::unique_ptr<char[]> data(reinterpret_cast<char*>(p.wParam));
                server.OnComData(data.get(), static_cast<int>(p.lParam));
            } else if (p.message == WM_TIMER && p.wParam == ID_TIMER_TCP_POLL) {
                ++m_nWakes;
                server.Poll();
            }
        }
        return static_cast<int>(posted.size());
    }
    void DropPosted()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const Posted& p : m_posted)
            if (p.message == WM_COM_DATA)
                delete[] reinterpret_cast<char*>(p.wParam);
        m_posted.clear();
    }

    int m_nWakes = 0;
    bool m_bRunsEventLoop = false;  // the test runs the application's event loop
    std::atomic<bool> m_bTakesPosts{true};
    std::atomic<int> m_nRefusedPosts{0};  // posts refused while m_bTakesPosts is off
    int m_nPollTimerMs = -2;              // what the server last set the poll timer to (-1 none; -2 never set)

private:
    std::mutex m_lock;
    std::deque<Posted> m_posted;
};

// A reader of coordinate-text files named "*.kvtgate" whose reads wait at a
// gate until the test opens it: a big file being read for as long as a test
// needs. Like the program's readers, a read ends early once it is stopped.
class GatedReader {
public:
    static constexpr const wchar_t* kExt = L".kvtgate";
    GatedReader()
    {
        State& s = Shared();
        std::lock_guard<std::mutex> lock(s.lock);
        s.bOpen = false;
        s.nWaiting = s.nReads = 0;
        AddVectorReader({{kExt}, L"IDS_FILTER_TXT", &Read});
    }
    ~GatedReader()
    {
        Open();
        RemoveVectorReader(kExt);
    }
    GatedReader(const GatedReader&) = delete;
    GatedReader& operator=(const GatedReader&) = delete;

    void Open()
    {
        State& s = Shared();
        {
            std::lock_guard<std::mutex> lock(s.lock);
            s.bOpen = true;
        }
        s.cond.notify_all();
    }
    // Reads from now on wait again.
    void Close()
    {
        std::lock_guard<std::mutex> lock(Shared().lock);
        Shared().bOpen = false;
    }
    // Reads waiting at the gate now, and reads begun in all.
    int Waiting() const
    {
        std::lock_guard<std::mutex> lock(Shared().lock);
        return Shared().nWaiting;
    }
    int Reads() const
    {
        std::lock_guard<std::mutex> lock(Shared().lock);
        return Shared().nReads;
    }
    // The thread of the last read.
    std::thread::id LastThread() const
    {
        std::lock_guard<std::mutex> lock(Shared().lock);
        return Shared().lastThread;
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable cond;
        bool bOpen = false;
        int nWaiting = 0;
        int nReads = 0;
        std::thread::id lastThread;
    };
    static State& Shared()
    {
        static State s;
        return s;
    }
    static CGroupShape* Read(const CString& path, const tagVectorReadOptions&)
    {
        State& s = Shared();
        {
            std::unique_lock<std::mutex> lock(s.lock);
            ++s.nReads;
            ++s.nWaiting;
            s.lastThread = std::this_thread::get_id();
            // Bounded: a test that never opens the gate still ends.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!s.bOpen && !VectorReadStopped() && std::chrono::steady_clock::now() < deadline)
                s.cond.wait_for(lock, std::chrono::milliseconds(5));
            --s.nWaiting;
        }
        if (VectorReadStopped()) {
            SetVectorReadError(L"the read was stopped");
            return nullptr;
        }
        return CGroupShape::ParserTextFile(path);
    }
};

// Another program's listener on port; the caller closes it.
inline int ListenElsewhere(int port)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 1) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// A loopback client; source address selectable inside 127/8.
class Client {
public:
    // receiveBuffer > 0: a small receive window, for a peer that reads slowly.
    explicit Client(int port, const char* from = nullptr, int receiveBuffer = 0)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (from) {
            sockaddr_in src{};
            src.sin_family = AF_INET;
            inet_pton(AF_INET, from, &src.sin_addr);
            bind(m_fd, reinterpret_cast<sockaddr*>(&src), sizeof src);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bConnected = connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Client() { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return m_bConnected; }
    void Send(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }
    void ShutdownWrite() { shutdown(m_fd, SHUT_WR); }
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    // Reads what has come without waiting; false once the server closed.
    bool Drain()
    {
        char buf[65536];
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                return true;
            ssize_t n = recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                m_bClosed = true;
                return false;
            }
            m_received.append(buf, static_cast<size_t>(n));
        }
    }
    // Takes one reply (up to and with its '#') off the received bytes.
    bool TakeReply(std::string& reply)
    {
        size_t end = m_received.find('#');
        if (end == std::string::npos)
            return false;
        reply = m_received.substr(0, end + 1);
        m_received.erase(0, end + 1);
        return true;
    }
    std::string m_received;
    bool m_bClosed = false;

private:
    int m_fd = -1;
    bool m_bConnected = false;
};

// Drives the poll steps as the frame's timer would, until done() or within passed.
template <class Done>
bool PollUntil(CTcpMark& server, Done done, std::chrono::milliseconds within = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        server.Poll();
        if (done())
            return true;
        usleep(1000);
    }
    return done();
}

// One exchange: sends request and polls until n replies came.
inline std::vector<std::string> Exchange(CTcpMark& server, Client& client, const std::string& request, size_t n = 1)
{
    client.Send(request);
    std::vector<std::string> replies;
    PollUntil(server, [&] {
        client.Drain();
        std::string reply;
        while (client.TakeReply(reply))
            replies.push_back(reply);
        return replies.size() >= n;
    });
    return replies;
}

// A program folder and a server listening on a free loopback port.
class ServerTest : public coretest::ProgramFolderTest {
protected:
    void SetUp() override
    {
        coretest::ProgramFolderTest::SetUp();
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_vecMessages.push_back(kvt::WideToUtf8Str(r.text));
            m_vecCaptions.push_back(kvt::WideToUtf8Str(r.caption));
            return IDOK;
        });
        m_pServer = std::make_unique<CTcpMark>();
        m_pServer->Init(&m_host);
        m_nPort = kvttest::UnusedLoopbackPort();
        m_pServer->SetPort(m_nPort);
        m_pServer->SetListenAddress(L"127.0.0.1");
        m_pServer->SetTcpMark(1);
    }
    void TearDown() override
    {
        m_pServer.reset();
        m_host.DropPosted();
        kvt::SetMessageBoxHandler(nullptr);
        coretest::ProgramFolderTest::TearDown();
    }
    void StartListening()
    {
        m_pServer->Start();
        ASSERT_TRUE(m_pServer->IsListening());
    }
    // A connected client the server has accepted.
    std::unique_ptr<Client> Connect(const char* from = nullptr)
    {
        const size_t before = m_pServer->GetClientCount();
        auto client = std::make_unique<Client>(m_nPort, from);
        EXPECT_TRUE(client->Connected());
        PollUntil(*m_pServer, [&] { return m_pServer->GetClientCount() > before; });
        return client;
    }

    TestHost m_host;
    std::vector<std::string> m_vecMessages;  // message boxes shown
    std::vector<std::string> m_vecCaptions;
    std::unique_ptr<CTcpMark> m_pServer;
    int m_nPort = 0;
};

}  // namespace remotetest

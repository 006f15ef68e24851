// A range finder on a loopback port of its own for the tests: each
// connection's command is recorded and answered with the replies scripted
// for it, sent 30 ms apart (or "Read/12.5" for "Read", nothing otherwise),
// then closed unless held open.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Accepts loopback connections on one thread and serves each on a thread of its own, so a stream
// held open does not block the next client. A connection carries one command, and its replies are
// copied from the script when that command arrives, so On() has to come before the client sends.
// The script and the recorded commands are shared between the threads under m_mutex.
class ScriptedRangeFinder {
public:
    // Port 0 in the zeroed address lets the system pick a free port, which getsockname reads back;
    // if a step fails, Port() stays 0. Listening starts before the thread does, so a client may
    // connect as soon as the constructor returns.
    ScriptedRangeFinder()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(m_fd, 8) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
            m_nPort = ntohs(sa.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    // The accepting thread is joined first because it alone adds to m_conns; after that the list
    // can be walked without a lock.
    ~ScriptedRangeFinder()
    {
        m_bStop = true;
        m_thread.join();
        for (std::thread& t : m_conns)
            t.join();
        ::close(m_fd);
    }
    int Port() const { return m_nPort; }
    // Replies for a command; a stream ends by closing unless held open.
    void On(const std::string& command, std::vector<std::string> replies, bool holdOpen = false)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script[command] = {std::move(replies), holdOpen};
    }
    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }

private:
    struct Script {
        std::vector<std::string> replies;
        bool holdOpen = false;
    };
    void Run()
    {
        while (!m_bStop) {
            // The short wait, rather than a blocking accept, lets the loop notice m_bStop.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                m_conns.emplace_back([this, fd] { Serve(fd); });
        }
    }
    void Serve(int fd)
    {
        char buf[256];
        pollfd p{fd, POLLIN, 0};
        // The command is whatever one read returns, with no terminator expected. A client silent
        // for 2 s, or gone, leaves n at 0 or below: nothing is recorded and the connection closes
        // unanswered.
        const ssize_t n = ::poll(&p, 1, 2000) > 0 ? ::recv(fd, buf, sizeof buf, 0) : 0;
        Script script;
        if (n > 0) {
            const std::string command(buf, size_t(n));
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands.push_back(command);
            // An entry wins even with no replies, so On("Read", {}) silences the default answer.
            // The copy lets the lock go before the slow sending below.
            if (auto it = m_script.find(command); it != m_script.end())
                script = it->second;
            else if (command == "Read")
                script.replies = {"Read/12.5"};
        }
        for (const std::string& r : script.replies) {
            (void)!::send(fd, r.data(), r.size(), MSG_NOSIGNAL);
            // The gap helps the client receive replies in separate reads; one also follows the
            // last reply, before the close.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        // Held open: until the client closes.
        while (script.holdOpen && !m_bStop)
            if (::poll(&p, 1, 20) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0)
                break;
        ::close(fd);
    }
    int m_fd = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    std::vector<std::thread> m_conns;
    std::mutex m_mutex;
    std::map<std::string, Script> m_script;
    std::vector<std::string> m_commands;
};

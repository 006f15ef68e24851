// The remote benchmarks' floor: a one-thread poll server on loopback that
// answers every frame ("}#") at once with a fixed reply of the same size.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The constructor has the socket listening before it starts the thread, so Port() is final once it
// returns and clients may connect before the first poll. From then on the serving thread alone
// handles the connections, and the destructor reaches it only through m_stop.
class EchoServer {
public:
    // onServe runs first on the serving thread (to name it for CPU figures).
    explicit EchoServer(std::string reply, std::function<void()> onServe = {})
        : m_reply(std::move(reply)), m_onServe(std::move(onServe))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The address carries port 0, so the kernel picks a free one and getsockname reads it
        // back. If a step fails, m_port stays 0.
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(m_listen, 128) == 0 &&
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~EchoServer()
    {
        // The stop is noticed after the current poll, which waits at most 50 ms. Joining before
        // the close keeps the thread from polling a descriptor that is already gone.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    int Port() const { return m_port; }

private:
    void Run()
    {
        if (m_onServe)
            m_onServe();
        // fds and pending run in parallel: slot 0 is the listening socket with an unused string,
        // and later slots hold a connection and its unanswered bytes. Add and erase in both
        // together.
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        std::vector<std::string> pending{std::string()};
        char buf[4096];
        while (!m_stop) {
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    // Without this, small replies could be held back to be merged, and the floor
                    // would measure that delay.
                    int on = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    // The new entry has no revents yet, so the loop below skips it until the next
                    // poll.
                    fds.push_back({fd, POLLIN, 0});
                    pending.emplace_back();
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                // A hang-up or error is read here too: remaining bytes come first, then a result
                // of 0 or less closes the connection.
                const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
                if (n <= 0) {
                    ::close(fds[i].fd);
                    fds.erase(fds.begin() + static_cast<long>(i));
                    pending.erase(pending.begin() + static_cast<long>(i));
                    // The next connection has moved into this slot; stepping back lets the loop's
                    // increment visit it.
                    --i;
                    continue;
                }
                std::string& in = pending[i];
                in.append(buf, static_cast<size_t>(n));
                // One read may hold several frames or part of one: "a}#b}#c" sends two replies and
                // leaves "c" for the next read.
                for (size_t end; (end = in.find("}#")) != std::string::npos;) {
                    in.erase(0, end + 2);
                    [[maybe_unused]] const ssize_t sent =
                        ::send(fds[i].fd, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
                }
            }
        }
        for (size_t i = 1; i < fds.size(); ++i)
            ::close(fds[i].fd);
    }

    const std::string m_reply;
    const std::function<void()> m_onServe;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

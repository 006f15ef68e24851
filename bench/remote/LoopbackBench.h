// What the remote server's benchmarks share: a loopback port that was free a
// moment ago, the server listening on one, a client connected to a port with Nagle's delay off, the UI
// thread's turn (its messages and the server's poll steps) while a client
// works on another thread, and the median of measured values.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "TcpMark.h"
#include "UiThread.h"

namespace benchnet {

inline int FreeLoopbackPort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);
    return ntohs(addr.sin_port);
}

// The server listening on a free loopback port: the port, or 0.
inline int ListenOnLoopback(CTcpMark& server)
{
    const int port = FreeLoopbackPort();
    server.SetPort(port);
    server.SetListenAddress(L"127.0.0.1");
    server.SetTcpMark(1);
    server.Start();
    return server.IsListening() ? port : 0;
}

// receiveBuffer > 0: a small receive window, for a peer that does not read.
inline int ConnectLoopback(int port, int receiveBuffer = 0)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// Runs f on another thread while this (the UI) thread handles messages and
// poll steps; f's result.
template <class F>
auto WhilePumping(CTcpMark& server, F f)
{
    auto result = std::async(std::launch::async, f);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        kvt::PumpMessages();
        server.Poll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kvt::PumpMessages();
    return result.get();
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

}  // namespace benchnet

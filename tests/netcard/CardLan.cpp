/*
 * Builds a small IPv4 network from a fresh network namespace and a veth pair, and hands out UDP
 * sockets that live in it. The constructor makes the namespace, then the pair, moves the far end
 * across, adds the addresses and waits for the link; a failing step leaves its reason in
 * m_strProblem and m_bOk false. Interface work goes through shell commands, sockets through a
 * brief setns on the calling thread.
 */
#include "CardLan.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "NetNamespace.h"

namespace {
// A new network namespace, made on a short-lived thread so that only that
// thread moves; the returned descriptor keeps the namespace alive.
int MakeNamespace(std::string& why)
{
    int fd = -1;
    // The open has to happen on this thread, because /proc/thread-self names the caller; after the
    // join, fd and why can be read without a lock.
    std::thread maker([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            why = std::string("unshare: ") + std::strerror(errno);
            return;
        }
        fd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            why = std::string("open ns: ") + std::strerror(errno);
    });
    maker.join();
    return fd;
}

// Runs fn on the calling thread inside the namespace nsFd, then returns to the thread's own.
template <typename Fn>
bool InNamespace(int nsFd, Fn fn)
{
    const int own = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (own < 0)
        return false;
    bool ok = ::setns(nsFd, CLONE_NEWNET) == 0;
    if (ok) {
        fn();
        ok = ::setns(own, CLONE_NEWNET) == 0;
    }
    ::close(own);
    return ok;
}
}  // namespace

CCardLan::CCardLan(const std::string& name, const std::string& hostIp, const std::vector<std::string>& cardIps)
    : m_strName(name), m_strHostIp(hostIp)
{
    if (!tessnet_test::InPrivateNetNs()) {
        m_strProblem = "the test program is not in its own namespace";
        return;
    }
    m_nsFd = MakeNamespace(m_strProblem);
    if (m_nsFd < 0)
        return;
    // Child commands open this path, so it names this process by pid: /proc/self would mean the
    // child, which does not inherit the close-on-exec descriptor.
    m_strNsPath = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(m_nsFd);
    const std::string peer = name + "c";
    if (!Run("ip link add " + name + " type veth peer name " + peer)) {
        m_strProblem = "cannot make a veth pair (ip link add)";
        return;
    }
    // Set before the remaining steps, so the destructor removes the pair even when one of them
    // fails.
    m_bLinked = true;
    bool ok = Run("ip link set " + peer + " netns " + m_strNsPath) &&
              Run("ip addr add " + hostIp + "/24 dev " + name) && Run("ip link set " + name + " up") &&
              RunInLan("ip link set lo up") && RunInLan("ip link set " + peer + " up");
    for (const auto& ip : cardIps)
        ok = ok && AddAddress(ip);
    if (!ok) {
        m_strProblem = "cannot set the veth pair up";
        return;
    }
    // Up to 200 tries 10 ms apart: about two seconds, plus the time of the commands.
    for (int i = 0; i < 200; ++i) {
        if (Run("ip -o link show dev " + name + " | grep -q LOWER_UP")) {
            m_bOk = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_strProblem = "the veth link did not come up";
}

CCardLan::~CCardLan()
{
    // Deleting one end of a veth pair deletes the other too.
    if (m_bLinked)
        Run("ip link del " + m_strName);
    if (m_nsFd >= 0)
        ::close(m_nsFd);
}

bool CCardLan::Run(const std::string& cmd)
{
    return tessnet_test::RunCommand(cmd);
}

bool CCardLan::RunInLan(const std::string& cmd)
{
    return Run("nsenter --net=" + m_strNsPath + " " + cmd);
}

bool CCardLan::AddAddress(const std::string& ip)
{
    return RunInLan("ip addr add " + ip + "/24 dev " + m_strName + "c");
}

int CCardLan::MakeSocket(const std::string& ip, unsigned short port) const
{
    int fd = -1;
    InNamespace(m_nsFd, [&] {
        // A socket stays in the namespace it was created in, so it keeps working there after the
        // thread has moved back.
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (fd < 0)
            return;
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        ::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            fd = -1;
        }
    });
    return fd;
}

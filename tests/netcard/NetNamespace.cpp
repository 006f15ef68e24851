/*
 * Moves the whole test process into an empty network namespace and remembers the outcome in two
 * globals that the tests and the card LAN consult. EnterPrivateNetNs has to run before other
 * threads start, both for unshare and because the globals have no lock.
 */
#include "NetNamespace.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tessnet_test {
namespace {
bool g_bInNs = false;
std::string g_strProblem = "namespace not entered";

int ThreadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The label is 8 characters long and atoi skips the blank after it.
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    }
    return -1;
}

bool OnlyLoopback(std::string& why)
{
    struct if_nameindex* names = if_nameindex();
    if (names == nullptr) {
        why = "cannot list interfaces";
        return false;
    }
    bool ok = true;
    // The array ends with an entry whose index is 0.
    for (struct if_nameindex* n = names; n->if_index != 0; ++n) {
        if (std::strcmp(n->if_name, "lo") != 0) {
            why = std::string("unexpected interface ") + n->if_name;
            ok = false;
        }
    }
    if_freenameindex(names);
    return ok;
}

bool LoopbackUp(std::string& why)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq req{};
    std::strcpy(req.ifr_name, "lo");
    bool ok = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &req) == 0;
    if (ok) {
        // Adds the up flag to the flags just read, so the others are kept.
        req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
        ok = ::ioctl(s, SIOCSIFFLAGS, &req) == 0;
    }
    if (!ok)
        why = std::string("cannot bring loopback up: ") + std::strerror(errno);
    if (s >= 0)
        ::close(s);
    return ok;
}
}  // namespace

bool EnterPrivateNetNs(std::string& why)
{
    // unshare moves the calling thread alone, and later threads inherit its namespace. An
    // unreadable count is -1 and is refused too.
    if (ThreadCount() != 1) {
        why = "the program already runs several threads";
    } else if (::unshare(CLONE_NEWNET) != 0) {
        why = std::string("unshare(CLONE_NEWNET) failed: ") + std::strerror(errno);
    } else if (OnlyLoopback(why) && LoopbackUp(why)) {
        g_bInNs = true;
        g_strProblem.clear();
        return true;
    }
    g_strProblem = why;
    return false;
}

bool InPrivateNetNs()
{
    return g_bInNs;
}
const std::string& NetNsProblem()
{
    return g_strProblem;
}

bool RunCommand(const std::string& cmd)
{
    // The status of a pipeline is that of its last command, so "ip ... | grep -q X" succeeds when
    // grep finds X.
    const int status = std::system((cmd + " >/dev/null 2>&1").c_str());
    return status == 0;
}

}  // namespace tessnet_test

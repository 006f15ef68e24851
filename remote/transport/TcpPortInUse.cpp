// Whether a TCP listener of this machine holds a port. The kernel's socket
// diagnostics are asked for listeners only; the /proc tables, the fallback,
// walk every connection's hash bucket of the machine for each read.
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "TcpMark.h"

namespace {

// 1 when a listener of the family holds the port, 0 when none, -1 when the
// kernel cannot be asked.
int ListenerOfFamily(int fd, unsigned char family, int nPort)
{
    struct {
        nlmsghdr head;
        inet_diag_req_v2 req;
    } ask{};
    ask.head.nlmsg_len = sizeof ask;
    ask.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.head.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.req.sdiag_family = family;
    ask.req.sdiag_protocol = IPPROTO_TCP;
    ask.req.idiag_states = 1u << TCP_LISTEN;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) != ssize_t(sizeof ask))
        return -1;
    alignas(nlmsghdr) char buf[16384];
    int found = 0;
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return -1;
        int left = int(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE)
                return found;
            if (h->nlmsg_type == NLMSG_ERROR)
                return -1;
            if (h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto* msg = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
            if (msg->idiag_state == TCP_LISTEN && ntohs(msg->id.idiag_sport) == nPort)
                found = 1;
        }
    }
}

bool ListenerInProcTables(int nPort)
{
    // Read by line with a fixed buffer: the tables hold a row per socket
    // on a busy machine.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        FILE* in = std::fopen(table, "re");
        if (!in)
            continue;
        char line[512];
        bool found = false;
        if (std::fgets(line, sizeof line, in))  // header
            while (!found && std::fgets(line, sizeof line, in)) {
                unsigned port = 0, state = 0;
                found = std::sscanf(line, " %*u: %*[0-9A-Fa-f]:%x %*s %x", &port, &state) == 2 && state == 0x0A &&
                        int(port) == nPort;
            }
        std::fclose(in);
        if (found)
            return true;
    }
    return false;
}

}  // namespace

bool IsTcpPortInUse(int nPort)
{
    // Only a listener makes the port busy; connections of an earlier
    // listener (also in TIME_WAIT) do not.
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd >= 0) {
        const int v4 = ListenerOfFamily(fd, AF_INET, nPort);
        const int v6 = v4 == 0 ? ListenerOfFamily(fd, AF_INET6, nPort) : v4;
        ::close(fd);
        if (v4 >= 0 && v6 >= 0)
            return v4 == 1 || v6 == 1;
    }
    return ListenerInProcTables(nPort);
}

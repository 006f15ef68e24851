// One datagram as a network card's reply: received through a loopback
// socket as the card search receives it, then every question the search,
// the bind and the presence watch ask of a reply.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "IPandHost.h"
#include "SSocketInfo.h"
#include "SocketHC.h"
#include "UDPPackageRecv.h"

namespace {

struct Loopback {
    CSocketHC receiver;
    int sender = -1;
    sockaddr_in to{};
    Loopback()
    {
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (!receiver.init(CSocketHC::INIT_UDP, &any))
            std::abort();
        socklen_t len = sizeof to;
        getsockname(receiver.GetSocket(), reinterpret_cast<sockaddr*>(&to), &len);
        sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Loopback net;
    // The largest datagram loopback carries.
    size = std::min<size_t>(size, 65507);
    if (::sendto(net.sender, data, size, 0, reinterpret_cast<const sockaddr*>(&net.to), sizeof net.to) < 0)
        return 0;
    CUDPPackageRecv reply;
    sockaddr_in from{};
    SSocketInfo info(net.receiver);
    info.m_pPeerAddr = reinterpret_cast<sockaddr*>(&from);
    info.m_iPeerAddrLen = sizeof from;
    timeval tv{1, 0};
    int result = 0;
    if (!reply.RecvFrom(info, tv, result))
        return 0;
    char para = 0;
    (void)reply.IsValid();
    (void)reply.IsNetErrSuccess();
    (void)reply.GetPara1(para);
    (void)reply.GetPara2(para);
    (void)reply.IsMsgAskResend();
    (void)reply.IsMsgReceivedFirst();
    (void)reply.IsMsgReceivedNotFirst();
    (void)reply.IsMsgReceived();
    (void)reply.IsAnswerTo(0xF0, 0xFA);
    unsigned char body[64];
    (void)reply.GetTheData(body, sizeof body);
    if (reply.IsTourReply()) {
        tagIPandHost card{};
        in_addr adapter{};
        adapter.s_addr = htonl(INADDR_LOOPBACK);
        reply.CheckIp(adapter, card);
    }
    return 0;
}

/*
 * Frames replies for one client and owns its socket. SendReply builds the frame and, by m_nTcp,
 * passes it to SendRaw or to the server's serial output. SendRaw and CloseSocket share one lock,
 * so the descriptor cannot be closed in the middle of a send.
 */
#include "UserInfo.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "CodePage.h"
#include "Logger.h"
#include "TcpMark.h"

tagUserInfo::tagUserInfo(CTcpMark* pServer, SOCKET socket, int nTcp)
    : m_nTcp(nTcp), m_pServer(pServer), m_socket(socket)
{
}

tagUserInfo::~tagUserInfo() { CloseSocket(); }

void tagUserInfo::SendReply(const char* pReply, int nLen)
{
    if (!pReply || nLen < 0)
        return;
    std::string bytes(pReply, static_cast<size_t>(nLen));
    std::wstring line = L"回复TCP指令: " + kvt::AnsiToWideStr(bytes);
    CLogger::Instance()->LogText(line.c_str());

    // Added after the log line is built, so the log shows the bare reply.
    bytes += '#';
    if (m_pServer && m_pServer->GetFixedLenEnable()) {
        // The fixed length counts the '#': with 10, "abc" goes out as "abc#000000".
        const int nFixed = m_pServer->GetFixedLen();
        if (static_cast<int>(bytes.size()) < nFixed)
            bytes.append(static_cast<size_t>(nFixed) - bytes.size(), '0');  // never cut a longer reply
    }
    if (m_nTcp)
        SendRaw(bytes.data(), static_cast<int>(bytes.size()));
    else if (m_pServer)
        m_pServer->SendComData(bytes.data(), static_cast<int>(bytes.size()));
}

bool tagUserInfo::SendRaw(const char* pData, int nLen)
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    SOCKET s = m_socket.load();
    if (s == INVALID_SOCKET || !pData || nLen < 0)
        return false;
    int sent = 0;
    while (sent < nLen) {
        // No SIGPIPE when the peer has gone; the send time-out bounds a peer that never reads.
        ssize_t n = ::send(s, pData + sent, static_cast<size_t>(nLen - sent), MSG_NOSIGNAL);
        // A send may take only part of the bytes; the next round goes on from there.
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The next poll step sees the end of the stream and drops the client.
        ::shutdown(s, SHUT_RDWR);
        return false;
    }
    return true;
}

// Waits for a running SendRaw to finish. The exchange leaves INVALID_SOCKET behind, so a second
// call, such as the destructor's, closes nothing.
void tagUserInfo::CloseSocket()
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    SOCKET s = m_socket.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET)
        ::close(s);
}

// One client of the remote marking server: a TCP connection, or the serial
// port's pseudo-client. Shared by the client list and by the mark workers
// that still answer on it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "WinTypes.h"

#ifndef INVALID_SOCKET
typedef int SOCKET;
#define INVALID_SOCKET (-1)
#endif

class CTcpMark;

struct tagUserInfo : public std::enable_shared_from_this<tagUserInfo> {
    static const int BUFFER_SIZE = 40960;

    tagUserInfo(CTcpMark* pServer, SOCKET socket, int nTcp);
    ~tagUserInfo();
    tagUserInfo(const tagUserInfo&) = delete;
    tagUserInfo& operator=(const tagUserInfo&) = delete;

    // Frames one reply ('#' and the optional '0' padding) and sends it whole,
    // to the socket or, for the serial client, to the serial port.
    void SendReply(const char* pReply, int nLen);
    // Sends bytes as they are, whole; false when the client is gone.
    bool SendRaw(const char* pData, int nLen);
    // Closes the connection. Replies sent on this record afterwards are
    // dropped, so they can never reach a later client on the same socket.
    void CloseSocket();
    SOCKET GetSocket() const { return m_socket.load(); }

    char m_szBuffer[BUFFER_SIZE];  // bytes not yet cut into frames, from the start
    int m_nUsed = 0;
    int m_nCapacity = BUFFER_SIZE;
    std::atomic<int> m_nTcp{1};    // 1: replies go to the socket; 0: to the serial port
    std::atomic<BYTE> m_bStop{0};  // "ST" from this client, for the mark workers

private:
    CTcpMark* m_pServer;
    std::atomic<SOCKET> m_socket;
    std::mutex m_sendLock;  // the socket between the UI thread and mark workers
};

// CWSocket: a TCP client with bounded connect, send and receive times.
#pragma once

#include "WinTypes.h"

class CWSocket {
public:
    CWSocket();
    ~CWSocket();
    CWSocket(const CWSocket&) = delete;
    CWSocket& operator=(const CWSocket&) = delete;

    // Milliseconds for connecting, sending and receiving (ReadData's default).
    void SetTimeOutTime(int connectMs, int sendMs, int receiveMs);
    // Connects to an IPv4 address given in host byte order; flags unused.
    BOOL Connection(DWORD addrHostOrder, int port, int flags);
    BOOL IsConnected() const { return m_fd >= 0; }
    // Bytes sent (all of them), negative on failure.
    int SendData(const char* data, int len);
    // One read: the bytes that came within timeoutMs (below 0: the receive
    // time), 0 when none came, negative on failure or once the peer closed.
    int ReadData(char* buf, int max, int timeoutMs = -1);
    void Close();

private:
    int m_fd = -1;
    int m_nConnectMs = 5000;
    int m_nSendMs = 5000;
    int m_nReceiveMs = 60000;
};

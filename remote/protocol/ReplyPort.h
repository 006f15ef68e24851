// What a client's replies need of the server: the fixed reply length, and
// the serial port that the serial client's replies go to. The server
// implements it and hands itself to each client it makes.
#pragma once

class CReplyPort {
public:
    // ISFIXEDLEN and FIXEDLEN, read by the threads that reply.
    virtual int GetFixedLenEnable() const = 0;
    virtual int GetFixedLen() const = 0;
    // Queues framed reply bytes for the serial port; nLen, or -1 when they are dropped.
    virtual int SendComData(const char* pData, int nLen) = 0;

protected:
    ~CReplyPort() = default;
};

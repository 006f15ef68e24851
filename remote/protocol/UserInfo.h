// One client of the remote marking server: a TCP connection, or the serial
// port's pseudo-client. Shared by the client list and by the mark workers
// that still answer on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Json.h"
#include "LogRepeat.h"
#include "WinTypes.h"

#ifndef INVALID_SOCKET
typedef int SOCKET;
#define INVALID_SOCKET (-1)
#endif

class CReplyPort;

// A client's last request as parsed: hosts poll with the same bytes again and
// again, and the same bytes parse to the same tree. Commands only read the
// tree. UI thread only.
class CLastRequest {
public:
    // Requests longer than this are parsed each time.
    static constexpr size_t MAX_BYTES = 256;
    // The tree of these bytes when they are the last request's, else null.
    std::shared_ptr<CJson> Find(std::string_view body) const
    {
        return m_pRoot && body.size() == m_strBody.size() && body == m_strBody ? m_pRoot : nullptr;
    }
    void Keep(std::string_view body, const std::shared_ptr<CJson>& pRoot)
    {
        if (body.size() > MAX_BYTES)
            return;
        m_strBody.assign(body);
        m_pRoot = pRoot;
    }

private:
    std::string m_strBody;
    std::shared_ptr<CJson> m_pRoot;
};

struct tagUserInfo : public std::enable_shared_from_this<tagUserInfo> {
    static const int BUFFER_SIZE = 40960;
    // Bytes a client may leave unread: beyond them it is dropped. A reply
    // onto an empty queue is always taken whole.
    static const size_t MAX_QUEUED_BYTES = 1024 * 1024;

    tagUserInfo(CReplyPort* pServer, SOCKET socket, int nTcp);
    ~tagUserInfo();
    tagUserInfo(const tagUserInfo&) = delete;
    tagUserInfo& operator=(const tagUserInfo&) = delete;

    // Frames one reply ('#' and the optional '0' padding) and sends it whole,
    // to the socket or, for the serial client, to the serial port.
    void SendReply(const char* pReply, int nLen);
    // Sends what the socket takes at once and queues the rest behind earlier
    // bytes, so replies keep their order and no caller ever waits for the
    // peer. False when the client is gone or its queue overflowed.
    bool SendRaw(const char* pData, int nLen);
    // Sends queued bytes while the socket takes them: 1 all sent, 0 some
    // left, -1 the connection failed.
    int FlushOutput();
    bool HasPendingOutput() const;
    // Set once the queue passed MAX_QUEUED_BYTES; the poll step drops the client.
    bool IsOverflowed() const { return m_bOverflow.load(); }
    // A request waits for its files, or frames cut already wait behind it.
    bool IsWaiting() const { return m_bAwaiting || !m_deqHeld.empty(); }
    // After the peer closed its sending side: asks the peer's TCP whether
    // the connection is still open there, with one urgent byte, which a
    // socket reading in the usual way never sees. A peer that closed the
    // whole connection answers with a reset: HasLeft then holds. Sends
    // nothing while replies wait (their bytes ask the same).
    void ProbePeer();
    // The connection is closed here, or was reset by the peer (a TCP client only).
    bool HasLeft() const;
    // Closes the connection. Replies sent on this record afterwards are
    // dropped, so they can never reach a later client on the same socket.
    void CloseSocket();
    SOCKET GetSocket() const { return m_socket.load(); }

    char m_szBuffer[BUFFER_SIZE];  // bytes not yet cut into frames, from the start
    int m_nUsed = 0;
    // The first bytes of the buffer looked at already: no frame ends in them,
    // so a client that sends a byte at a time is not scanned whole each time.
    int m_nScanned = 0;
    int m_nCapacity = BUFFER_SIZE;
    bool m_bFramesLeft = false;    // complete frames wait in the buffer for the next step
    std::atomic<int> m_nTcp{1};    // 1: replies go to the socket; 0: to the serial port
    std::atomic<BYTE> m_bStop{0};  // "ST" from this client, for the mark workers
    std::string m_strPeer;         // "address:port" for the run log
    bool m_bPeerDone = false;      // it sent its last byte; it goes once its replies are out
    bool m_bCutting = false;       // CutFrames runs on this buffer
    // A request of this client waits for the files it names to be read: its
    // later requests wait in the buffer, and those cut already in
    // m_deqHeld (each without its '#'), so that its replies keep their order.
    bool m_bAwaiting = false;
    std::deque<std::string> m_deqHeld;
    std::atomic<int64_t> m_tLastActive{0};  // GetTickCount64Coarse of the last byte in or out
    CLogRepeat m_log;                       // its run log lines, repeats counted
    CLastRequest m_lastRequest;             // parsed once while it repeats
    // Marks started for this client whose end it has not been told yet ("MS", "MRS").
    std::atomic<int> m_nMarksOwed{0};
    // When a client that closed its sending side while its request waits is
    // looked at again (GetTickCount64Coarse): whether it left.
    int64_t m_tLeaveCheck = 0;

private:
    // Queues bytes (then '#' with bFrameEnd, then nPad '0') behind earlier
    // ones and sends what the socket takes; as SendRaw.
    bool Queue(std::string_view bytes, bool bFrameEnd, size_t nPad);
    // With m_sendLock held: sends from the queue's head; false on a failure.
    bool SendQueuedLocked(SOCKET s);

    CReplyPort* m_pServer;
    std::atomic<SOCKET> m_socket;
    std::atomic<bool> m_bOverflow{false};
    mutable std::mutex m_sendLock;  // the socket and queue between the UI thread and mark workers
    std::string m_strOut;           // queued bytes; the first m_nOutSent of them are gone
    size_t m_nOutSent = 0;
    std::atomic<bool> m_bPending{false};  // bytes wait in m_strOut: asked after every request, without the lock
};

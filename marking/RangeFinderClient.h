// CRangeFinderClient: the range finder's plain-text protocol, one TCP
// connection to the tool on the local machine per command. A reply is the
// bytes of one read (at most 256), recognised by its leading characters; a
// number after the prefix is read as a decimal. Reads wait in short slices
// so that a caller that gives up (the window closing) is never held long.
#pragma once

#include <functional>
#include <string>

class CRangeFinderClient {
public:
    static constexpr int kDefaultPort = 8068;
    static constexpr int kReplyBytes = 256;

    enum AutoResult { AUTO_NO_CONNECTION, AUTO_NO_REPLY, AUTO_REFUSED, AUTO_OVER, AUTO_ENDED };
    enum StopResult { STOP_FAILED, STOP_REFUSED, STOP_AT };

    explicit CRangeFinderClient(int port = kDefaultPort);

    // The port of the tool: KVT_RANGEFINDER_PORT when set, else 8068.
    static int ConfiguredPort();
    bool CanConnect();
    // One exchange; false when no connection could be made. reply holds
    // the bytes of the one read (empty when none came in time).
    bool Exchange(const std::string& command, std::string& reply);
    // "Auto/0", then the positions the tool reports until "AutoOver", the
    // tool closing, or keepGoing turning false.
    AutoResult AutoFocus(const std::function<void(double)>& onPosition,
                         const std::function<void(const std::string&)>& onReply);

    // True when reply begins with prefix; value is the number after it.
    static bool ParseReply(const std::string& reply, const char* prefix, double& value);
    // "Stop/" and a position; the tool refuses with "Stop/0" alone.
    static StopResult ParseStop(const std::string& reply, double& position);

    int m_nPort;
    int m_nConnectMs = 5000;
    int m_nSendMs = 5000;
    int m_nReadMs = 60000;
    int m_nPauseMs = 100;  // after connecting and before closing
    // Asked between read slices and pauses; false ends the exchange.
    std::function<bool()> m_keepGoing;
    std::function<void(int ms)> m_sleep;

private:
    class CConnection;
    bool KeepGoing() const { return !m_keepGoing || m_keepGoing(); }
    void Pause(int ms) const;
};

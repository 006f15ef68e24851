// Serial port "COMn" on a terminal device (termios).
//
// Port numbers map to device files through the environment variable
// KVT_COM_PORTS: entries separated by ';', each either "n=/path" (or
// "COMn=/path") for one port, or a file pattern such as "/dev/ttyUSB*" whose
// matches, in natural order, take the next free numbers from 1. Default:
// "/dev/ttyS*;/dev/ttyUSB*;/dev/ttyACM*".
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "WinTypes.h"

class CAsnComm {
public:
    CAsnComm();
    ~CAsnComm();
    CAsnComm(const CAsnComm&) = delete;
    CAsnComm& operator=(const CAsnComm&) = delete;

    // Kept for the callers' sake; the terminal driver sizes its own queues.
    void PreOpenSetupQueue(int nInQueue, int nOutQueue);
    // Data bits 5 to 8; parity 0 none, 1 odd, 2 even, 3 mark, 4 space; stop
    // bits 0 one, 1 one and a half (two on Linux), 2 two. Used by Open.
    void SetParameter(int nDataBits, int nParity, int nStopBits);
    // Opens the port exclusively at the nearest rate the driver offers.
    // Non-zero on success; otherwise GetLastError() is ERROR_FILE_NOT_FOUND
    // (no such port), ERROR_ACCESS_DENIED (held by another program or not
    // permitted) or another code.
    BOOL Open(int nPort, int nBaud);
    BOOL GetOpenState() const;
    // Bytes written, negative on failure; waits up to 2 s for a full line to
    // drain, less once the stop flag is set. Safe from several threads.
    int SendData(const char* pData, int nLen);
    // Waits up to nTimeoutMs (below 0: 50 ms) for bytes, returning early when
    // the stop flag is set: the count read, 0 when none came, negative on a
    // failure. Stop the reading thread before calling Close.
    int ReadData(char* pBuf, int nMax, int nTimeoutMs);
    void Close();

    void SetStopFlag(BOOL bStop = TRUE);
    BOOL GetStopFlag() const;

    // The device file of "COMn"; empty when the number is not mapped.
    static std::string GetPortDevice(int nPort);
    // Every mapped port (1 to 256) with its device file, ascending.
    static std::vector<std::pair<int, std::string>> GetPortDevices();
    struct PortState {
        int nPort;
        bool bFree;  // false: held by another program, or not permitted
    };
    // Every mapped port whose device is there (1 to 256), ascending.
    static std::vector<PortState> ProbePorts();

private:
    std::atomic<int> m_fd{-1};
    std::atomic<int> m_nStop{0};
    int m_nDataBits = 8;
    int m_nParity = 0;
    int m_nStopBits = 0;
    int m_nInQueue = 0;
    int m_nOutQueue = 0;
    std::mutex m_sendLock;  // one whole block at a time
};

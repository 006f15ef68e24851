// YingNuoLaserCtrl: a laser source driven over a serial line. It finds the
// configured port, checks that the source answers, reads its four control
// states (EXT, SHT, DIO, QSW), and powers it on in that order and off in the
// reverse order, checking each step with a query. Lines are ASCII ended by
// CR LF; an answer is the text before the first CR of one read. The source
// answers "?OKK" with OK, a query with a decimal number, and a set with any
// line but an error; any other answer fails the exchange and is logged.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "AsnComm.h"

struct tagZdcPar;

class YingNuoLaserCtrl {
public:
    YingNuoLaserCtrl();
    ~YingNuoLaserCtrl();
    YingNuoLaserCtrl(const YingNuoLaserCtrl&) = delete;
    YingNuoLaserCtrl& operator=(const YingNuoLaserCtrl&) = delete;

    void SetParam(int ext, int sht, int dio, int qsw, int port, int baud, int dataBits, int stopBits, int parity);
    bool StartCtrl(int reserved);
    bool StopCtrl();
    // Power-on (EXT, SHT, DIO, QSW) or power-off (the reverse), each step verified.
    bool OperatorCtrl(bool on);
    bool CheckBeforeMark();
    bool isCommunicationOk() const { return m_bCommunicationOk; }
    bool isQueryOk() const { return m_bQueryOk; }
    bool SetExt(bool value);
    bool SetShutter(bool value);
    bool SetDio(bool value);
    bool SetQsw(bool value);
    bool QueryExt(std::wstring& msg);
    bool QueryShutter(std::wstring& msg);
    bool QueryDio(std::wstring& msg);
    bool QueryQsw(std::wstring& msg);
    // From any thread: the running sequence gives up at its next read or
    // pause, and every later exchange fails at once.
    void Cancel();
    bool IsCancelled() const { return m_bCancelled; }

    // A state answer: a decimal number alone (blanks around it allowed).
    static bool ParseState(const std::string& answer, int& value);
    // The answer to "?OKK" that tells a source is there: it says OK.
    static bool IsPresenceReply(const std::string& answer);
    // An answer to a set that refuses it: an error ("ERR...").
    static bool IsRefusal(const std::string& answer);

    // The rate of a baud index (above 10, and below 0: 9600).
    static int BaudOf(int index);
    // Which COMn of 1 to 8 can be opened (none another program holds), ascending.
    static std::vector<int> ProbeComPorts();
    // The pauses between steps (tests pass a clock of their own).
    std::function<void(int ms)> m_sleep;
    // The pauses of every controller made from now on (empty: real time), so
    // a test can run the frame's power sequences without their 21 s.
    static void SetPauseForTests(std::function<void(int ms)> pause);
    // The port list StartCtrl looks at (tests give their own).
    std::function<std::vector<int>()> m_probe;

    std::wstring m_strMsg;
    bool m_bDisconnected = true;
    int m_nPort = 0;
    int m_nbaudRate = 6;
    int m_nDataBits = 4;
    int m_nParity = 0;
    int m_nStopBits = 0;
    CAsnComm m_pCom;
    bool m_bCommunicationOk = false;
    bool m_bQueryOk = false;
    bool m_dioMode = false;
    bool m_qswMode = false;
    bool m_shtMode = false;
    bool m_extMode = false;

private:
    std::atomic<bool> m_bCancelled{false};
    bool QueryCommunication(std::wstring& msg);
    bool QueryLaserStatus(std::wstring& msg);
    bool setCtrl(const char* name, bool value);
    bool WriteParam(const char* name, int value);
    bool WriteString(const char* name, const char* value);
    bool ReadString(const char* name, std::string& answer);
    bool ReadParam(const char* name, int& value);
    bool Query(const char* name, bool& state, std::wstring& msg);
    // Sends line, then takes the answer before the first CR of one read.
    bool Exchange(const std::string& line, std::string& answer, int& endPos, bool& sent, bool& gotBytes);
    // Up to three tries of a query until the state reads as wanted.
    bool Verify(bool (YingNuoLaserCtrl::*query)(std::wstring&), const bool& state, bool wanted, int pauseMs,
                const wchar_t* stateName);
    void Pause(int ms);
};

// A simulated card: runs passes for the time their moves take at the pens'
// speeds on CMarkClock, records the moves of its last pass in device
// coordinates, has 16 inputs and 16 outputs, laser-state bits, a fault flag
// and a small flash with status, version and flash-id registers. Control
// steps of a job run at their turn: delays on the clock, outputs set, inputs
// waited for (until the stop); extension-axis steps move the card's two axes
// and are kept in an axis log; encoder steps are logged and skipped. A job
// whose parameter set has a field correction is marked corrected.
//
// Its inputs can also be driven from outside the process through an IO
// control file (named in the simulation settings): lines "IN=<number>",
// "FAULT=<0|1>" and "LASER=<number>" are re-read when the file changes; the
// outputs are written to the same path with ".out" appended as "OUT=<number>"
// and "REDLIGHT=<0|1>" (the red-light pointer held on between jobs).
#pragma once

#include <sys/types.h>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "MarkCard.h"
#include "PenPar.h"

class CSimCard : public CMarkCard {
public:
    CSimCard(const CString& devId, int index);
    ~CSimCard() override;

    bool IsConnected() const override;
    bool IsFault() const override;

    int RunPass(const CMarkJob& job, IMarkPassControl& ctl) override;
    bool GoTo(double x, double y) override;

    WORD GetInPorts() override;
    WORD GetOutPorts() override;
    bool SetOutPorts(WORD mask, WORD value) override;
    WORD GetLaserState() override;
    bool SetRedLightOut(bool on) override;
    bool IsRedLightOut() const;

    bool IsStandAlone() const override;
    bool SwitchOnline() override;

    bool FactoryCmd(const tagOrvCMD& cmd, tagOrvSTATE& state) override;
    bool FactoryData(const BYTE* data, int len) override;

    // Simulation controls for tests and the control file.
    void SetInPorts(WORD value);
    void SetFault(bool fault);
    void SetLaserState(WORD bits);
    void SetConnected(bool connected);
    // The hardware model and firmware number the card reports.
    void SetModel(int model, WORD firmware);
    // Stand-alone work mode; a card that may not switch stays in it when asked.
    void SetStandAlone(bool standAlone, bool maySwitch = true);
    // One axis step carried out: the axis (0, 1), the distance asked and the
    // axis position after it (mm, or degrees on a rotary axis), and how many
    // moves its pass had recorded before it.
    struct tagAxisStep {
        int nAxis = 0;
        double dMove = 0.0;
        double dPos = 0.0;
        size_t nMovesBefore = 0;
    };
    // Every axis step since the card was made (or the log cleared), in order.
    std::vector<tagAxisStep> GetAxisLog() const;
    void ClearAxisLog();
    // Empty: no control file.
    void SetIoFile(const CString& path);
    // Empty: no SVG; otherwise each finished pass is written there as
    // "<device id>.svg".
    void SetSvgFolder(const CString& folder);
    // Why the last pass left no SVG record, as a text key taking the folder
    // (a folder that does not exist, a failed write), for the marking pane;
    // empty when it was written.
    CString GetSvgError(CString& folder) const;
    // The control file and SVG folder of fresh, a card made from the settings
    // read again, where they changed.
    void TakeSettingsOf(const CSimCard& fresh);
    // The moves of the last pass (completed moves only when stopped).
    std::vector<tagMarkVector> GetLastVectors() const;
    // The pens the last pass marked with, as its job gave them (number and
    // values: speed, power, frequency, ...), in the order first used.
    std::vector<std::pair<int, tagPenPar>> GetLastPens() const;
    // The texts of each pass the card started, oldest first (the latest
    // kPassLogSize at most).
    std::vector<std::vector<std::wstring>> GetPassTexts() const;
    static constexpr size_t kPassLogSize = 1000;
    // Where axis 0 or 1 stands now.
    double GetAxisPos(int axis) const;
    double GetHeadX() const;
    double GetHeadY() const;
    // Bytes of the simulated flash at address (out of range reads 0xFF).
    std::vector<BYTE> ReadFlash(DWORD address, int len) const;
    // How many busy polls a sector erase and a page write take (below 0: the
    // flash stays busy until this is called again); 1 and 0 by default.
    void SetFlashBusyPolls(int erasePolls, int writePolls);
    // The status register (bit 0: the application image runs).
    void SetFpgaStatus(BYTE status);
    // Factory commands and pages the card took (a card's log for tests).
    int GetFactoryCount(WORD code) const;
    // Told each input word the card gives, on the reading thread, before
    // the reader has it. Empty: none.
    void SetInPortsWatch(std::function<void(WORD in)> fn);
    // Told each output word the card takes, on the writing thread: a pulse
    // shorter than a reader's poll is seen whole. Empty: none.
    void SetOutPortsWatch(std::function<void(WORD out)> fn);
    // Asked with each factory command's code (0x0132 for a page) before the
    // card takes it; false makes the card refuse it. Empty: none.
    void SetFactoryWatch(std::function<bool(WORD code)> fn);

private:
    bool FactoryWatch(WORD code);
    void PollIoFile();
    void WriteOutFile();
    void WriteSvg(const std::vector<tagMarkVector>& moves, const std::vector<tagAxisStep>& axis);
    // Where passes are written as SVG files ("": nowhere).
    std::string SvgFolder() const;
    // Keeps why and where, and logs it when it is new.
    void SetSvgError(const std::string& folder, const wchar_t* key, const wchar_t* why);
    // Firmware side, under m_mutex.
    BYTE FlashBusyPoll();
    void FlashReconfigure();

    mutable std::mutex m_mutex;
    // Read without the lock: whether the card is there is asked from the UI
    // thread while a pass of a million moves holds the lock again and again.
    std::atomic<bool> m_bConnected{true};
    WORD m_wIn = 0;
    WORD m_wOut = 0;
    WORD m_wLaser = 0;
    bool m_bFault = false;
    bool m_bRedLightOut = false;
    bool m_bStandAlone = false;
    bool m_bMaySwitch = true;
    double m_dAxisPos[2] = {0.0, 0.0};
    std::vector<tagAxisStep> m_vecAxisLog;
    double m_dHeadX = 0.0;
    double m_dHeadY = 0.0;
    std::vector<tagMarkVector> m_vecLast;
    std::vector<std::pair<int, tagPenPar>> m_vecLastPens;
    std::deque<std::vector<std::wstring>> m_passTexts;
    std::string m_strIoFile;
    time_t m_tIoFile = 0;
    long m_nIoFileNs = 0;
    std::string m_strSvgFolder;
    CString m_strSvgErrorKey;
    CString m_strSvgErrorFolder;
    // Flash: factory image area, then the application area from 1 MB.
    std::vector<BYTE> m_flash;
    int m_nFlashBusy = 0;  // polls left busy; below 0: for ever
    int m_nErasePolls = 1;
    int m_nWritePolls = 0;
    BYTE m_byStatus = 0x03;  // application mode, watchdog enabled
    bool m_bFlashIdArmed = false;
    std::vector<int> m_vecFactoryCount = std::vector<int>(0x200, 0);
    std::function<bool(WORD code)> m_fnFactoryWatch;
    std::function<void(WORD in)> m_fnInPortsWatch;
    std::function<void(WORD out)> m_fnOutPortsWatch;
};

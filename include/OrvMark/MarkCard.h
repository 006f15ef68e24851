// One physical or simulated card behind an adaptor: runs passes of jobs,
// has input and output ports and answers factory commands.
#pragma once

#include <mutex>
#include <vector>

#include "MarkTypes.h"
#include "WinTypes.h"

class CMarkJob;

// What a running pass asks of its marker: stop and pause requests.
class IMarkPassControl {
public:
    virtual ~IMarkPassControl() = default;
    virtual bool IsStopRequested() const = 0;
    virtual bool IsPauseRequested() const = 0;
    // Called by the card when it enters or leaves a pause.
    virtual void OnPaused(bool paused) = 0;
    // Called by the card once its pass has taken its start time, so that a
    // caller who sees the job marking never moves the clock before it.
    virtual void OnPassStarted() {}
    virtual void SetProgress(int percent) = 0;
    // Sleeps up to ms real time or until a stop or pause change wakes it.
    virtual void WaitTick(int ms) = 0;
};

class CMarkCard {
public:
    // Result of a pass.
    enum { PASS_DONE = 0, PASS_STOPPED = 1, PASS_ERROR = 2 };

    virtual ~CMarkCard() = default;

    // Ids are "usb-<bus>-<ports>", "net-<mac>" and "SIMCARDnn": no '#', which
    // ends a frame of the remote protocol. Ids stored earlier as "usb#..." or
    // "net#..." give the same card (CanonicalId) and are still read under
    // that key (LegacyId: "" when the id never had an older form).
    static CString CanonicalId(const CString& id);
    static CString LegacyId(const CString& id);

    tagDevPar GetDevPar() const;
    // Alias and parameter-set name are kept; the rest describes the card.
    void SetAlias(const CString& alias);
    void SetZdcParName(const CString& name);
    // Non-zero: the master card of master-card mode.
    void SetMaster(int master);
    virtual bool IsConnected() const = 0;
    virtual bool IsFault() const { return false; }

    // Runs one pass of the job. A card that cannot mark returns PASS_ERROR.
    virtual int RunPass(const CMarkJob& job, IMarkPassControl& ctl) = 0;
    // Moves the head without marking.
    virtual bool GoTo(double x, double y) = 0;

    virtual WORD GetInPorts() = 0;
    virtual WORD GetOutPorts() = 0;
    // Sets the output bits in mask to the bits of value.
    virtual bool SetOutPorts(WORD mask, WORD value) = 0;
    virtual WORD GetLaserState() = 0;

    virtual bool FactoryCmd(const tagOrvCMD& cmd, tagOrvSTATE& state) = 0;
    virtual bool FactoryData(const BYTE* data, int len) = 0;
    // Holds the red-light pointer on between jobs; false when the card has none.
    virtual bool SetRedLightOut(bool on)
    {
        (void)on;
        return false;
    }
    virtual bool SetMacAddr(const CString& mac)
    {
        (void)mac;
        return false;
    }
    // Stand-alone work mode: the card runs the job stored in it by itself
    // and takes none from the program.
    virtual bool IsStandAlone() const { return false; }
    // Asks the card to switch to online work and apply it; false when it refused.
    virtual bool SwitchOnline() { return true; }

protected:
    mutable std::mutex m_devMutex;
    tagDevPar m_dev;
};

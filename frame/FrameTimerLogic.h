// What the main frame's WM_TIMER handler does, apart from the frame so that
// it can run and be tested on its own: the documents' auto-save checks, the
// backup pass of the configuration files and the remote server's poll steps.
// The frame hands in its timer and document operations as callbacks.
#pragma once

#include <functional>

#include "String.h"
#include "WinTypes.h"

#include "AppMessages.h"

class CFrameTimerLogic {
public:
    static constexpr UINT kBackupPeriodMs = 300000;
    static constexpr UINT kBackupRetryMs = 60000;

    struct Callbacks {
        std::function<void(UINT_PTR id, UINT elapseMs)> setTimer;
        std::function<void(UINT_PTR id)> killTimer;
        // The frame's auto-save-allowed flag.
        std::function<bool()> isAutoSaveAllowed;
        // CBaseDoc::CheckAutoSave on every open document, in list order.
        std::function<void()> checkAutoSaves;
        // One CTcpMark::Poll step of the remote server (made on first use),
        // which sets the timer again when it needs it.
        std::function<void()> pollTcp;
    };

    explicit CFrameTimerLogic(Callbacks callbacks);

    // The frame's WM_TIMER handler; other timer ids do nothing.
    void OnTimer(UINT_PTR id);

    // The backup pass: copies every complete configuration file of
    // "config" into "config/AutoSave" and re-arms its timer; returns the
    // period it armed (kBackupRetryMs when the backup folder cannot be made).
    UINT BackupConfigFiles();

private:
    void SetTimer(UINT_PTR id, UINT elapseMs);
    void KillTimer(UINT_PTR id);

    Callbacks m_callbacks;
};

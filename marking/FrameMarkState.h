// The main frame's marking state that its threads share: the stop notice
// text, the cards whose refused starts were already shown, and the
// device-change queue.
#pragma once

#include <memory>
#include <mutex>
#include <set>

#include "DeviceChangeQueue.h"
#include "String.h"
#include "UsbHotplugWatch.h"

// One card that the IO-state thread wants marked or red-lit.
struct tagIoMarkRequest {
    CString strDevID;
    int nOptimizeOrder = 0;
};

class CFrameMarkState {
public:
    CString GetStopNotice() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_strStopNotice;
    }
    void SetStopNotice(const CString& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strStopNotice = text;
    }
    // True the first time a card's start is refused since its last passed start.
    bool NoteRefused(const CString& id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_setRefused.insert(id).second;
    }
    void NotePassed(const CString& id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_setRefused.erase(id);
    }

    std::unique_ptr<CUsbHotplugWatch> m_pUsbWatch;  // USB card arrivals and removals
    std::unique_ptr<CDeviceChangeQueue> m_pDeviceQueue;
    // Every opening and re-initialisation of the cards by the frame.
    std::mutex m_mtxDevices;

private:
    mutable std::mutex m_mutex;
    CString m_strStopNotice;
    std::set<CString> m_setRefused;
};

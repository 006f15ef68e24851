// Watches USB marking cards come and go (libusb hot-plug events) and reports
// each with the card's device id, the one CUsbCard::Enumerate gives. The
// report runs on the watcher's own thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "String.h"

class CUsbHotplugWatch {
public:
    using Report = std::function<void(const CString& devId, bool bArrived)>;

    explicit CUsbHotplugWatch(Report report);
    ~CUsbHotplugWatch();
    CUsbHotplugWatch(const CUsbHotplugWatch&) = delete;
    CUsbHotplugWatch& operator=(const CUsbHotplugWatch&) = delete;

    // False when this system gives no hot-plug events (no libusb support, no
    // access to the device events); the reason goes to the run log.
    bool Start();
    // Ends the watcher's thread within a fraction of a second.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    struct Impl;
    Report m_report;
    std::unique_ptr<Impl> m_impl;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

/*
 * Reports marking cards being plugged in or removed while the program runs. Start opens a libusb
 * context, registers a callback for the card's vendor and product, and runs a thread that handles
 * libusb events; the callback passes card id and arrival flag to the report. Stop undoes this in
 * reverse, and Start may then be called again.
 */
#include "UsbHotplugWatch.h"

#include <libusb.h>

#include "Logger.h"
#include "UsbCard.h"

struct CUsbHotplugWatch::Impl {
    libusb_context* ctx = nullptr;
    libusb_hotplug_callback_handle handle = 0;
    bool bRegistered = false;
};

namespace {
// Runs inside libusb's event handling, normally on the watch thread. A report that called Stop
// there would make the thread join itself.
int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device* dev, libusb_hotplug_event event, void* user)
{
    const auto* report = static_cast<const CUsbHotplugWatch::Report*>(user);
    (*report)(CUsbCard::DeviceId(dev), event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    return 0;  // stay registered
}
}  // namespace

CUsbHotplugWatch::CUsbHotplugWatch(Report report) : m_report(std::move(report)), m_impl(std::make_unique<Impl>()) {}

CUsbHotplugWatch::~CUsbHotplugWatch()
{
    Stop();
}

bool CUsbHotplugWatch::Start()
{
    if (m_thread.joinable())
        return true;
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        CLogger::Instance()->Log(2, L"USB cards: this system gives no hot-plug events");
        return false;
    }
    if (libusb_init(&m_impl->ctx) != 0) {
        m_impl->ctx = nullptr;
        CLogger::Instance()->Log(2, L"USB cards: no access to the USB devices, card changes are not seen");
        return false;
    }
    // With no enumerate flag, cards already plugged in are not reported; CUsbCard::Enumerate finds
    // those. libusb keeps the address of m_report, so this object must stay in place until Stop.
    const int rc = libusb_hotplug_register_callback(
        m_impl->ctx,
        static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        LIBUSB_HOTPLUG_NO_FLAGS, CUsbCard::kVendor, CUsbCard::kProduct, LIBUSB_HOTPLUG_MATCH_ANY, OnHotplug, &m_report,
        &m_impl->handle);
    if (rc != LIBUSB_SUCCESS) {
        CLogger::Instance()->Log(2, L"USB cards: hot-plug events refused (%d)", rc);
        libusb_exit(m_impl->ctx);
        m_impl->ctx = nullptr;
        return false;
    }
    m_impl->bRegistered = true;
    // Cleared before the thread starts, or a restart after Stop would end its loop at once.
    m_bStop = false;
    m_thread = std::thread([this] {
        while (!m_bStop) {
            // Stop interrupts the wait: an idle program is not woken for nothing.
            timeval tv{60, 0};
            libusb_handle_events_timeout_completed(m_impl->ctx, &tv, nullptr);
        }
    });
    return true;
}

void CUsbHotplugWatch::Stop()
{
    m_bStop = true;
    if (m_thread.joinable()) {
        // Also seen by a wait that begins after this call.
        libusb_interrupt_event_handler(m_impl->ctx);
        m_thread.join();
    }
    // The thread has ended by now, so no callback is running in it; the context goes last because
    // deregistering needs it.
    if (m_impl->bRegistered)
        libusb_hotplug_deregister_callback(m_impl->ctx, m_impl->handle);
    m_impl->bRegistered = false;
    if (m_impl->ctx)
        libusb_exit(m_impl->ctx);
    m_impl->ctx = nullptr;
}

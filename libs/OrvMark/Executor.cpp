/*
 * Finds the cards on the USB bus and maps each device id to its position in the libusb device
 * list. Devices count only if the vendor and product ids match and they can be opened. The libusb
 * context lives just for this call.
 */
#include "Executor.h"

#include <libusb.h>

#include "Logger.h"
#include "UsbCard.h"

int CExecutor::GetDevPathMap(std::map<CString, int>& paths)
{
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0) {
        CLogger::Instance()->Log(1, L"CExecutor::GetDevPathMap usb library not started");
        // The map is not cleared, so the count includes entries the caller had put in before.
        return static_cast<int>(paths.size());
    }
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx, &list);
    CLogger::Instance()->Log(3, L"CExecutor::GetDevPathMap usbDevice size=%d", n < 0 ? 0 : static_cast<int>(n));
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor desc;
        if (libusb_get_device_descriptor(list[i], &desc) != 0)
            continue;
        if (desc.idVendor != CUsbCard::kVendor || desc.idProduct != CUsbCard::kProduct)
            continue;
        CLogger::Instance()->Log(3, L"CExecutor::GetDevPathMap try open index=%d ...", static_cast<int>(i));
        libusb_device_handle* handle = nullptr;
        // Opened only as a test; a device that is in use or not permitted is logged and left out.
        if (libusb_open(list[i], &handle) != 0) {
            CLogger::Instance()->Log(1, L"CExecutor::GetDevPathMap index=%d open fail", static_cast<int>(i));
            continue;
        }
        CLogger::Instance()->Log(3, L"CExecutor::GetDevPathMap index=%d vid=%X, pid=%X", static_cast<int>(i),
                                 desc.idVendor, desc.idProduct);
        paths[CUsbCard::DeviceId(list[i])] = static_cast<int>(i);
        libusb_close(handle);
    }
    // Null if the listing failed. The 1 also drops the reference to each device, which has to
    // happen before the context is closed.
    if (list)
        libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    return static_cast<int>(paths.size());
}

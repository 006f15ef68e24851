// A USB marking card found by vendor and product id. Its marking protocol
// is not part of this system: passes end in error, ports read 0.
#pragma once

#include <cstdint>
#include <vector>

#include "MarkCard.h"

struct libusb_device;

class CUsbCard : public CMarkCard {
public:
    CUsbCard(const CString& devId, const CString& path);

    // Device ids of the USB cards present (vendor 0x04B4, product 0x1004),
    // "usb-<bus>-<port path>" in bus and port order.
    static std::vector<CString> Enumerate();
    // The device id of one USB device.
    static CString DeviceId(libusb_device* dev);
    static constexpr uint16_t kVendor = 0x04B4;
    static constexpr uint16_t kProduct = 0x1004;

    bool IsConnected() const override { return true; }
    int RunPass(const CMarkJob& job, IMarkPassControl& ctl) override;
    bool GoTo(double x, double y) override;
    WORD GetInPorts() override { return 0; }
    WORD GetOutPorts() override { return 0; }
    bool SetOutPorts(WORD mask, WORD value) override;
    WORD GetLaserState() override { return 0; }
    bool FactoryCmd(const tagOrvCMD& cmd, tagOrvSTATE& state) override;
    bool FactoryData(const BYTE* data, int len) override;
};

/*
 * Finds the attached USB marking cards and names each by where it is plugged in. Enumerate scans
 * with a libusb context of its own and returns only ids. A card object holds just its identity:
 * its marking, moving, port and factory calls all report failure.
 */
#include "UsbCard.h"

#include <libusb.h>

CUsbCard::CUsbCard(const CString& devId, const CString& path)
{
    m_dev.strDevID = devId;
    m_dev.nType = MARK_DEV_USB;
    m_dev.strType = L"USB";
    m_dev.strAddress = path;
}

std::vector<CString> CUsbCard::Enumerate()
{
    std::vector<CString> ids;
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0)
        return ids;
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(ctx, &list);
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device_descriptor desc;
        if (libusb_get_device_descriptor(list[i], &desc) != 0)
            continue;
        if (desc.idVendor != kVendor || desc.idProduct != kProduct)
            continue;
        ids.push_back(DeviceId(list[i]));
    }
    // The list is freed before the context it came from; the 1 also drops the device references,
    // so ids are built earlier.
    if (list)
        libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    return ids;
}

// Bus 1, ports 2 then 4 give "usb-1-2.4". The id follows the socket, so a card moved to another
// port gets another id.
CString CUsbCard::DeviceId(libusb_device* dev)
{
    uint8_t ports[8];
    const int depth = libusb_get_port_numbers(dev, ports, sizeof ports);
    CString id;
    id.Format(L"usb-%u-", static_cast<unsigned>(libusb_get_bus_number(dev)));
    for (int p = 0; p < depth; ++p)
        id.AppendFormat(p ? L".%u" : L"%u", static_cast<unsigned>(ports[p]));
    return id;
}

// The card's marking protocol is not part of this system: report an error
// rather than pretend the job ran.
int CUsbCard::RunPass(const CMarkJob&, IMarkPassControl&)
{
    return PASS_ERROR;
}

bool CUsbCard::GoTo(double, double)
{
    return false;
}

bool CUsbCard::SetOutPorts(WORD, WORD)
{
    return false;
}

bool CUsbCard::FactoryCmd(const tagOrvCMD&, tagOrvSTATE&)
{
    return false;
}

bool CUsbCard::FactoryData(const BYTE*, int)
{
    return false;
}

/*
 * Builds small fake sysfs trees and checks the code CheckUsbDriverState returns for each. A case
 * lists devices and says whether the udev rule is installed; the loop writes both into a FakeSysfs
 * and reads them through a CUsbDeviceTree. A missing root is checked separately, after the loop.
 */
#include <gtest/gtest.h>

#include "CodePage.h"
#include "FakeSysfs.h"
#include "UsbDriverState.h"

namespace {

// Fields other than the name keep their defaults, which with the rule installed count as a usable
// card.
FakeUsbDevice NamedCard(const std::string& name)
{
    FakeUsbDevice d;
    d.name = name;
    return d;
}

// The program's codes over the driver utility's reading of the same trees.
TEST(UsbDriverStateTest, TreesGiveTheProgramsCodes)
{
    FakeUsbDevice hub;
    hub.name = "usb1";
    hub.vendor = "1d6b";
    hub.product = "0002";
    FakeUsbDevice disabled = NamedCard("1-1");
    disabled.authorized = "0";
    disabled.configuration = "";
    FakeUsbDevice gone = NamedCard("1-2");
    gone.devnum = "";
    gone.bound = false;
    FakeUsbDevice unstarted = NamedCard("1-3");
    unstarted.configuration = "";
    // The last two cases fix the precedence: a departed card does not spoil a usable one, while an
    // unconfigured card does.
    const struct {
        const char* title;
        std::vector<FakeUsbDevice> devices;
        bool rule;
        int code;
    } cases[] = {
        {"no card", {hub}, true, USBDRV_NO_NODE},
        {"one usable card", {hub, NamedCard("1-1")}, true, USBDRV_USABLE},
        {"disabled card", {disabled}, true, USBDRV_NOT_USABLE},
        {"no udev rule", {NamedCard("1-1")}, false, USBDRV_NOT_USABLE},
        {"only a card that left", {gone}, true, USBDRV_NOT_PLUGGED},
        {"a usable card beside one that left", {NamedCard("1-1"), gone}, true, USBDRV_USABLE},
        {"a card with a problem after a usable one", {NamedCard("1-1"), unstarted}, true, USBDRV_NOT_USABLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // New for each case, so devices and rule do not carry over.
        FakeSysfs fake;
        for (const FakeUsbDevice& d : c.devices)
            fake.AddDevice(d);
        if (c.rule)
            fake.InstallRule();
        const CUsbDeviceTree tree(kvt::Utf8ToWideStr(fake.Root()), CUdevRule(kvt::Utf8ToWideStr(fake.RulesDir())));
        EXPECT_EQ(CheckUsbDriverState(tree), c.code);
    }
    FakeSysfs fake;
    // No rule is installed here either, yet the missing root decides the code.
    const CUsbDeviceTree missing(kvt::Utf8ToWideStr(fake.Base() + "/missing"),
                                 CUdevRule(kvt::Utf8ToWideStr(fake.RulesDir())));
    EXPECT_EQ(CheckUsbDriverState(missing), USBDRV_NO_LIST);
}

}  // namespace

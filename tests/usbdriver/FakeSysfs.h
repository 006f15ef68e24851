// A sysfs tree, a rules folder and a program folder of our own in a
// temporary folder: USB devices as the kernel lists them, for the driver
// utility to read.
#pragma once

#include <string>

struct FakeUsbDevice {
    std::string name = "1-1";
    std::string vendor = "04b4";
    std::string product = "1004";
    std::string revision = "0000";
    std::string description = "USB Marking Card";
    std::string devnum = "3";  // empty: no device number (the device left)
    std::string authorized = "1";
    std::string configuration = "1";
    bool bound = true;  // bound to the kernel's usb driver
};

class FakeSysfs {
public:
    FakeSysfs();
    ~FakeSysfs();
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    const std::string& Base() const { return m_base; }
    std::string Root() const { return m_base + "/sys"; }
    std::string RulesDir() const { return m_base + "/rules.d"; }
    std::string ProgramDir() const { return m_base + "/prog"; }
    std::string RulePath() const { return RulesDir() + "/70-kvt-usbcard.rules"; }

    void AddDevice(const FakeUsbDevice& d);
    void RemoveDevice(const std::string& name);
    // Writes our rule (dated 2-9-2021) into the rules folder.
    void InstallRule();
    // The text of a file, empty when missing.
    static std::string Read(const std::string& path);
    static void Write(const std::string& path, const std::string& text);
    // An executable shell script that appends its name to <base>/ran.
    void WriteScript(const std::string& path, const std::string& extra = "");
    std::string Ran() const { return Read(m_base + "/ran"); }
    // Points the utility's environment at this tree.
    void SetEnvironment() const;

private:
    std::string m_base;
};

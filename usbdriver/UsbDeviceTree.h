// The USB device tree as the driver utility reads it: every USB device of
// the kernel's sysfs tree is a device node; its properties are read from the
// device's attributes and from our udev rule, which is the card's "driver".
// The sysfs root is KVT_SYSFS_ROOT (default "/sys"), so tests read a tree of
// their own.
#pragma once

#include <string>
#include <vector>

#include "String.h"
#include "UdevRule.h"
#include "WinTypes.h"

// The card's hardware id, compared without regard to case.
#define CARD_HARDWARE_ID L"USB\\VID_04B4&PID_1004&REV_0000"

// Property codes of a device node.
#define SPDRP_DEVICEDESC 0x00u
#define SPDRP_HARDWAREID 0x01u
#define SPDRP_DRIVER 0x09u
#define SPDRP_CONFIGFLAGS 0x0Au
#define SPDRP_INSTALL_STATE 0x22u

// Node status bits and problem numbers.
#define DN_HAS_PROBLEM 0x00000400u
#define CM_PROB_FAILED_START 10u
#define CM_PROB_FAILED_INSTALL 28u

#define CONFIGFLAG_DISABLED 0x00000001u
#define CONFIGFLAG_REINSTALL 0x00000020u
#define CONFIGFLAG_FAILEDINSTALL 0x00000040u

#define INSTALLSTATE_INSTALLED 0u
#define INSTALLSTATE_NEEDS_REINSTALL 1u
#define INSTALLSTATE_FAILED_INSTALL 2u
#define INSTALLSTATE_FINISH_INSTALL 3u

#ifndef ERROR_NO_SUCH_DEVINST
#define ERROR_NO_SUCH_DEVINST 0xE000020Bu
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259u
#endif

// One property of a node: its data (text, or the word of a 32-bit property)
// or, when it cannot be read, the failure code.
struct tagDevProperty {
    DWORD dwError = ERROR_SUCCESS;
    CString strText;
    DWORD dwValue = 0;
    bool IsData() const { return dwError == ERROR_SUCCESS; }
};

// Driver information named by a node's driver key.
struct tagDriverInfo {
    CString strVersion;
    CString strDate;
    CString strInfPath;
};

class CUsbDeviceTree {
public:
    // The tree under KVT_SYSFS_ROOT with the rule of KVT_UDEV_RULES_DIR.
    CUsbDeviceTree();
    CUsbDeviceTree(std::wstring sysfsRoot, CUdevRule rule);

    static std::wstring DefaultSysfsRoot();
    const CUdevRule& GetRule() const { return m_rule; }

    // The device nodes (USB devices, not their interfaces) in name order;
    // false with GetLastError when the tree cannot be read.
    bool GetDeviceList(std::vector<std::wstring>& nodes) const;
    // A property of a node; never fails as a call, failures are in dwError.
    tagDevProperty GetProperty(const std::wstring& node, DWORD dwProperty) const;
    // The node's status word and problem number; false (GetLastError) when
    // the node is gone.
    bool GetNodeStatus(const std::wstring& node, DWORD& dwStatus, DWORD& dwProblem) const;
    // Driver information: the version of the driver named by the key (the
    // bound kernel driver; empty for an unknown or empty key), the date and
    // package name of our rule (empty when it is not installed).
    tagDriverInfo GetDriverInfo(const CString& strDriverKey) const;
    // Removes the node from its driver (unbinds it); true when it has none.
    bool RemoveDevice(const std::wstring& node) const;
    // Asks the kernel to find drivers for the card's nodes that have none.
    bool Reenumerate() const;
    // Asks udev to apply the rules to the card's nodes again; false when
    // some node could not be asked (it must be plugged in again).
    bool RetriggerCards() const;
    // The card's nodes with their number and driver, for change polling.
    std::wstring CardSnapshot() const;
    // The card's nodes (hardware id equal to the card's).
    std::vector<std::wstring> CardNodes() const;

private:
    std::wstring NodePath(const std::wstring& node) const;
    DWORD ReadAttr(const std::wstring& node, const char* name, std::string& value) const;
    DWORD ReadDriverName(const std::wstring& node, std::string& name) const;

    std::wstring m_root;
    CUdevRule m_rule;
};

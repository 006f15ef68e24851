/*
 * Presents USB nodes in sysfs through Windows-style properties, status codes and errors. Queries
 * build a path below m_root, read small attribute files or the driver link, and combine them with
 * m_rule, which stands for the installed package. CardNodes picks the nodes whose hardware id is
 * the card's; Reenumerate, RetriggerCards and CardSnapshot work on that choice. Nothing is cached,
 * so a node can vanish between two calls, and callers must expect ERROR_NO_SUCH_DEVINST.
 */
#include "UsbDeviceTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "CodePage.h"
#include "Files.h"
#include "Kernel.h"

namespace {
// A node that vanished while it was read is a node that is not plugged in.
DWORD ErrorOfErrno(int e)
{
    // RemoveDevice relies on this code to tell a missing driver link from a real failure.
    if (e == ENOENT || e == ENODEV || e == ENOTDIR)
        return ERROR_NO_SUCH_DEVINST;
    return kvt::ErrorFromErrno(e);
}

bool ParseNumber(const std::string& s, int base, size_t maxDigits, DWORD& value)
{
    // The digit limits keep the result within a DWORD: four hex digits end at FFFF, nine decimal
    // ones at 999999999. The test of each character also refuses signs, blanks and "0x", which
    // strtoul would take. On failure value is left alone.
    if (s.empty() || s.size() > maxDigits)
        return false;
    for (char c : s)
        if (base == 16 ? !std::isxdigit(static_cast<unsigned char>(c)) : !std::isdigit(static_cast<unsigned char>(c)))
            return false;
    value = static_cast<DWORD>(std::strtoul(s.c_str(), nullptr, base));
    return true;
}

std::string Utf8(const std::wstring& s)
{
    return kvt::FsPath(s.c_str());
}
}  // namespace

CUsbDeviceTree::CUsbDeviceTree() : m_root(DefaultSysfsRoot()) {}

CUsbDeviceTree::CUsbDeviceTree(std::wstring sysfsRoot, CUdevRule rule)
    : m_root(std::move(sysfsRoot)), m_rule(std::move(rule))
{
}

std::wstring CUsbDeviceTree::DefaultSysfsRoot()
{
    const char* env = std::getenv("KVT_SYSFS_ROOT");
    return env && *env ? kvt::Utf8ToWideStr(env) : L"/sys";
}

std::wstring CUsbDeviceTree::NodePath(const std::wstring& node) const
{
    // Node "1-2" becomes "/sys/bus/usb/devices/1-2" with the default root.
    return m_root + L"/bus/usb/devices/" + node;
}

bool CUsbDeviceTree::GetDeviceList(std::vector<std::wstring>& nodes) const
{
    nodes.clear();
    std::vector<kvt::FolderEntry> entries;
    if (!kvt::ListFolder((m_root + L"/bus/usb/devices").c_str(), entries))
        return false;
    // "1-2" is a device and is kept; "1-2:1.0" is one of its interfaces.
    for (const kvt::FolderEntry& e : entries)
        if (e.name.find(L':') == std::wstring::npos)  // interfaces are not device nodes
            nodes.push_back(e.name);
    return true;
}

DWORD CUsbDeviceTree::ReadAttr(const std::wstring& node, const char* name, std::string& value) const
{
    value.clear();
    const std::string path = Utf8(NodePath(node)) + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ErrorOfErrno(errno);
    // One read is enough, as a sysfs attribute fits in a page.
    char buf[4096];
    ssize_t n;
    do
        n = ::read(fd, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
    // Saved before close, which may change errno.
    const int err = errno;
    ::close(fd);
    if (n < 0)
        return ErrorOfErrno(err);
    value.assign(buf, static_cast<size_t>(n));
    // Attributes end in a newline: "04b4\n" must become "04b4", or ParseNumber would refuse it.
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
        value.pop_back();
    return ERROR_SUCCESS;
}

DWORD CUsbDeviceTree::ReadDriverName(const std::wstring& node, std::string& name) const
{
    name.clear();
    const std::string link = Utf8(NodePath(node)) + "/driver";
    char buf[4096];
    // readlink adds no terminating zero, so the text is built from the returned length.
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n < 0)
        return ErrorOfErrno(errno);
    const std::string target(buf, static_cast<size_t>(n));
    const size_t slash = target.find_last_of('/');
    // A target ending in "/drivers/usb" gives "usb". A node without a driver has no link and was
    // answered above with ERROR_NO_SUCH_DEVINST.
    name = slash == std::string::npos ? target : target.substr(slash + 1);
    return name.empty() ? ERROR_INVALID_DATA : ERROR_SUCCESS;
}

tagDevProperty CUsbDeviceTree::GetProperty(const std::wstring& node, DWORD dwProperty) const
{
    // The answer lies in strText or dwValue, depending on the property, and counts only when
    // dwError is ERROR_SUCCESS.
    tagDevProperty p;
    std::string v;
    switch (dwProperty) {
        case SPDRP_HARDWAREID: {
            DWORD ids[3] = {};
            const char* names[3] = {"idVendor", "idProduct", "bcdDevice"};
            for (int i = 0; i < 3; ++i) {
                if ((p.dwError = ReadAttr(node, names[i], v)) != ERROR_SUCCESS)
                    return p;
                if (!ParseNumber(v, 16, 4, ids[i])) {
                    p.dwError = ERROR_INVALID_DATA;
                    return p;
                }
            }
            // 04b4, 1004 and 0100 give "USB\VID_04B4&PID_1004&REV_0100". One unreadable part fails
            // the whole id.
            p.strText.Format(L"USB\\VID_%04X&PID_%04X&REV_%04X", ids[0], ids[1], ids[2]);
            break;
        }
        case SPDRP_DEVICEDESC:
            if ((p.dwError = ReadAttr(node, "product", v)) == ERROR_SUCCESS)
                p.strText = kvt::Utf8ToWideStr(v).c_str();
            break;
        case SPDRP_INSTALL_STATE: {
            // A listed node without its device number has left the bus.
            DWORD devnum = 0;
            if ((p.dwError = ReadAttr(node, "devnum", v)) != ERROR_SUCCESS)
                break;
            if (!ParseNumber(v, 10, 9, devnum)) {
                p.dwError = ERROR_INVALID_DATA;
                break;
            }
            // The order matters: without the rule the install is unfinished whatever driver is
            // bound; only with the rule in place does a missing driver mean a reinstall.
            std::string drv;
            if (!m_rule.IsInstalled())
                p.dwValue = INSTALLSTATE_FINISH_INSTALL;
            else if (ReadDriverName(node, drv) != ERROR_SUCCESS)
                p.dwValue = INSTALLSTATE_NEEDS_REINSTALL;
            else
                p.dwValue = INSTALLSTATE_INSTALLED;
            break;
        }
        case SPDRP_CONFIGFLAGS: {
            DWORD authorized = 0;
            if ((p.dwError = ReadAttr(node, "authorized", v)) != ERROR_SUCCESS)
                break;
            // 1 gives no flags, 0 gives CONFIGFLAG_DISABLED, and a larger number is invalid data.
            if (!ParseNumber(v, 10, 9, authorized) || authorized > 1)
                p.dwError = ERROR_INVALID_DATA;
            else
                p.dwValue = authorized ? 0 : CONFIGFLAG_DISABLED;
            break;
        }
        case SPDRP_DRIVER:
            if ((p.dwError = ReadDriverName(node, v)) == ERROR_SUCCESS)
                p.strText = kvt::Utf8ToWideStr(v).c_str();
            break;
        default:
            p.dwError = ERROR_INVALID_PARAMETER;
            break;
    }
    return p;
}

bool CUsbDeviceTree::GetNodeStatus(const std::wstring& node, DWORD& dwStatus, DWORD& dwProblem) const
{
    dwStatus = 0;
    dwProblem = 0;
    std::string v;
    // The number itself is not used; reading it shows that the node is still on the bus.
    const DWORD err = ReadAttr(node, "devnum", v);
    if (err != ERROR_SUCCESS) {
        SetLastError(err);
        return false;
    }
    std::string drv, authorized, config;
    const bool bound = ReadDriverName(node, drv) == ERROR_SUCCESS;
    // A failed read leaves the text empty, so an unknown authorized state is not reported as a
    // failed start.
    ReadAttr(node, "authorized", authorized);
    ReadAttr(node, "bConfigurationValue", config);
    if (!m_rule.IsInstalled()) {
        // Without our rule nobody but root may open the card.
        dwStatus |= DN_HAS_PROBLEM;
        dwProblem = CM_PROB_FAILED_INSTALL;
    } else if (bound && authorized == "1" && config.empty()) {
        // Enabled and bound, yet the kernel could not configure it.
        dwStatus |= DN_HAS_PROBLEM;
        dwProblem = CM_PROB_FAILED_START;
    }
    return true;
}

tagDriverInfo CUsbDeviceTree::GetDriverInfo(const CString& strDriverKey) const
{
    tagDriverInfo info;
    // The package is our rule, whichever driver the node has now.
    if (m_rule.IsInstalled()) {
        info.strDate = m_rule.GetDate();
        info.strInfPath = CUdevRule::FileName();
    }
    // A slash or ".." would lead out of the drivers folder. Date and package name are still
    // returned, as they do not depend on the key.
    if (strDriverKey.IsEmpty() || strDriverKey.Find(L'/') >= 0 || strDriverKey.Compare(L"..") == 0)
        return info;
    const std::wstring drvDir = m_root + L"/bus/usb/drivers/" + strDriverKey.str();
    struct stat st {};
    if (::stat(Utf8(drvDir).c_str(), &st) != 0)
        return info;
    // A modular driver has its own version; a built-in one is the kernel's.
    char buf[4096];
    const ssize_t n = ::readlink(Utf8(drvDir + L"/module").c_str(), buf, sizeof buf - 1);
    std::string version;
    if (n > 0) {
        const std::string target(buf, static_cast<size_t>(n));
        // Takes the last part of the link. Without a slash find_last_of gives npos, npos + 1 is 0,
        // and the whole target is the name.
        const std::string module = target.substr(target.find_last_of('/') + 1);
        kvt::ReadFileBytes((m_root + L"/module/" + kvt::Utf8ToWideStr(module) + L"/version").c_str(), version);
        while (!version.empty() && std::isspace(static_cast<unsigned char>(version.back())))
            version.pop_back();
    }
    // Reached without a version for a built-in driver and for a module that states none; the
    // kernel release then takes its place.
    if (version.empty()) {
        struct utsname u {};
        if (::uname(&u) == 0)
            version = u.release;
    }
    info.strVersion = kvt::Utf8ToWideStr(version).c_str();
    return info;
}

bool CUsbDeviceTree::RemoveDevice(const std::wstring& node) const
{
    std::string drv;
    // The name is not needed, only whether the node has a driver. A node already without one
    // counts as removed.
    const DWORD err = ReadDriverName(node, drv);
    if (err == ERROR_NO_SUCH_DEVINST)
        return true;  // no driver to take it from
    if (err != ERROR_SUCCESS) {
        SetLastError(err);
        return false;
    }
    const std::string unbind = Utf8(NodePath(node)) + "/driver/unbind";
    const int fd = ::open(unbind.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(kvt::ErrorFromErrno(errno));
        return false;
    }
    // The unbind file expects the node's bus name, such as "1-2", in a single write.
    const std::string name = Utf8(node);
    const bool ok = ::write(fd, name.data(), name.size()) == static_cast<ssize_t>(name.size());
    const int e = errno;
    ::close(fd);
    if (!ok)
        SetLastError(kvt::ErrorFromErrno(e));
    return ok;
}

namespace {
bool WriteSysfs(const std::string& path, const std::string& text)
{
    // Opened without O_CREAT, so a missing sysfs file is a failure and is not created. The caller
    // learns only success or failure, as no last error is set.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}
}  // namespace

bool CUsbDeviceTree::Reenumerate() const
{
    bool ok = true;
    for (const std::wstring& node : CardNodes()) {
        std::string drv;
        if (ReadDriverName(node, drv) == ERROR_SUCCESS)
            continue;
        // The write stands before "&& ok", so the remaining cards are still tried after one has
        // failed. With no cards the result is true.
        ok = WriteSysfs(Utf8(m_root + L"/bus/usb/drivers_probe"), Utf8(node)) && ok;
    }
    return ok;
}

bool CUsbDeviceTree::RetriggerCards() const
{
    // Writing "change" makes the kernel announce the device again, so udev applies a new rule to
    // cards already plugged in.
    bool ok = true;
    for (const std::wstring& node : CardNodes())
        ok = WriteSysfs(Utf8(NodePath(node)) + "/uevent", "change") && ok;
    return ok;
}

std::vector<std::wstring> CUsbDeviceTree::CardNodes() const
{
    std::vector<std::wstring> nodes, cards;
    // An unreadable device list looks the same as no card here.
    if (!GetDeviceList(nodes))
        return cards;
    for (const std::wstring& node : nodes) {
        const tagDevProperty id = GetProperty(node, SPDRP_HARDWAREID);
        // The whole id must match, apart from upper and lower case.
        if (id.IsData() && id.strText.CompareNoCase(CARD_HARDWARE_ID) == 0)
            cards.push_back(node);
    }
    return cards;
}

std::wstring CUsbDeviceTree::CardSnapshot() const
{
    std::wstring s;
    // A card gives a line such as "1-2|5|usb". The device number changes on replugging, so a card
    // pulled and put back in the same port between two ticks still shows, as does a changed
    // driver. Failed reads leave their field empty.
    for (const std::wstring& node : CardNodes()) {
        std::string devnum, drv;
        ReadAttr(node, "devnum", devnum);
        ReadDriverName(node, drv);
        s += node + L"|" + kvt::Utf8ToWideStr(devnum) + L"|" + kvt::Utf8ToWideStr(drv) + L"\n";
    }
    return s;
}

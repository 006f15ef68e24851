/*
 * Builds and changes a pretend sysfs in a temporary folder that lives as long as the object. The
 * constructor lays out the folders the other methods write into. These are plain files, so what
 * the utility writes stays there for Read, and the devices do not change in response.
 */
#include "FakeSysfs.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

FakeSysfs::FakeSysfs()
{
    char tmpl[] = "/tmp/pellwick-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    if (!made)
        std::abort();  // never fall back to a folder we would delete
    m_base = made;
    fs::create_directories(Root() + "/bus/usb/devices");
    fs::create_directories(Root() + "/bus/usb/drivers/usb");
    fs::create_directories(Root() + "/module/usbcore");
    fs::create_directories(RulesDir());
    fs::create_directories(ProgramDir());
    Write(Root() + "/bus/usb/drivers/usb/unbind", "");
    Write(Root() + "/bus/usb/drivers_probe", "");
    Write(Root() + "/module/usbcore/version", "1.2.3\n");
    // The version is reached from a device by driver/module/version, so a device without a driver
    // link has none.
    fs::create_directory_symlink(Root() + "/module/usbcore", Root() + "/bus/usb/drivers/usb/module");
}

FakeSysfs::~FakeSysfs()
{
    // With an error code passed in, a failed removal is not thrown out of the destructor.
    std::error_code ec;
    fs::remove_all(m_base, ec);
}

// An empty description or devnum leaves its file out, while an empty configuration writes a bare
// newline. Adding a bound device whose driver link already exists throws, so remove it first.
void FakeSysfs::AddDevice(const FakeUsbDevice& d)
{
    const std::string dir = Root() + "/bus/usb/devices/" + d.name;
    fs::create_directories(dir);
    Write(dir + "/idVendor", d.vendor + "\n");
    Write(dir + "/idProduct", d.product + "\n");
    Write(dir + "/bcdDevice", d.revision + "\n");
    if (!d.description.empty())
        Write(dir + "/product", d.description + "\n");
    if (!d.devnum.empty())
        Write(dir + "/devnum", d.devnum + "\n");
    Write(dir + "/authorized", d.authorized + "\n");
    Write(dir + "/bConfigurationValue", d.configuration + "\n");
    Write(dir + "/uevent", "");
    if (d.bound)
        fs::create_directory_symlink(Root() + "/bus/usb/drivers/usb", dir + "/driver");
    // The interface beside it is not a device node.
    fs::create_directories(dir + "/" + d.name + ":1.0");
}

void FakeSysfs::RemoveDevice(const std::string& name)
{
    fs::remove_all(Root() + "/bus/usb/devices/" + name);
}

// Rows take their date from this file's time: 1612872000 is 9 February 2021, 12:00 UTC, shown as
// 2-9-2021.
void FakeSysfs::InstallRule()
{
    Write(RulePath(),
          "# USB marking card access, written by Pellwick\n"
          "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"04b4\", ATTR{idProduct}==\"1004\", MODE=\"0660\", TAG+=\"uaccess\"\n");
    // Noon UTC keeps the local day the same in every usual time zone.
    struct timeval tv[2] = {{1612872000, 0}, {1612872000, 0}};
    ::utimes(RulePath().c_str(), tv);
}

std::string FakeSysfs::Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// If the parent folder is missing, nothing is written and no error is raised.
void FakeSysfs::Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void FakeSysfs::WriteScript(const std::string& path, const std::string& extra)
{
    // The name is logged first, so whatever extra does comes after it in the ran file.
    Write(path, "#!/bin/sh\necho \"$(basename \"$0\")\" >> '" + m_base + "/ran'\n" + extra);
    ::chmod(path.c_str(), 0755);
}

void FakeSysfs::SetEnvironment() const
{
    ::setenv("KVT_SYSFS_ROOT", Root().c_str(), 1);
    ::setenv("KVT_UDEV_RULES_DIR", RulesDir().c_str(), 1);
    ::setenv("KVT_PROGRAM_FILES_X86", (m_base + "/pf86").c_str(), 1);
}

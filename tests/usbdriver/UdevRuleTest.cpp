/*
 * Checks which udev rule text CUdevRule accepts and how it installs, reports and removes its rule
 * file. The acceptance test passes text straight to the static check. The other two run on a
 * FakeSysfs directory: they write a package file under Base(), let CUdevRule act on the rules
 * directory, and read the file at RulePath() back, so file content is pinned as well as return
 * values.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "CodePage.h"
#include "FakeSysfs.h"
#include "Kernel.h"
#include "UdevRule.h"

namespace {

// One bad line refuses the whole text: in the two-line case the first line would pass alone, but
// the second matches on the subsystem only, so the result is false.
TEST(UdevRuleTest, OnlyRulesThatSelectTheCardAndSetAccessAreAccepted)
{
    // Matches on both ids but assigns nothing, so a case built on it differs only in what it
    // appends.
    const std::string card = R"(SUBSYSTEM=="usb", ATTR{idVendor}=="04b4", ATTR{idProduct}=="1004")";
    struct {
        // Whole content of a rule file, which may span several lines.
        std::string text;
        bool ok;
    } cases[] = {
        {card + R"(, MODE="0660", TAG+="uaccess")"
                "\n",
         true},
        {"# comment\n\n" + card +
             R"(, MODE="0666")"
             "\r\n",
         true},
        {R"(ATTRS{idVendor}=="04B4", ATTRS{idProduct}=="1004", GROUP="plugdev")", true},
        {R"(SUBSYSTEM=="usb", \)"
         "\n"
         R"(  ATTR{idVendor}=="04b4", ATTR{idProduct}=="1004", MODE="0660")",
         true},
        {card + R"(, RUN+="/bin/sh -c 'rm -rf /'")", false},
        {card + R"(, PROGRAM="/usr/bin/id")", false},
        {card + R"(, IMPORT{program}="/usr/bin/x")", false},
        {card + R"(, RUN{builtin}+="kmod load x")", false},
        {card + R"(, TAG+="systemd", ENV{SYSTEMD_WANTS}+="evil.service")", false},
        {card + R"(, OPTIONS+="last_rule")", false},
        {card + R"(, GOTO="end")", false},
        {card + R"(, ENV{ID_X}=="1", SYMLINK+="kvtcard", OWNER="root", GROUP="plugdev")", true},
        {R"(SUBSYSTEM=="usb", MODE="0666")", false},        // every USB device
        {R"(ATTR{idVendor}=="04b4", MODE="0666")", false},  // every device of the vendor
        {R"(ATTR{idVendor}!="04b4", ATTR{idProduct}=="1004", MODE="0666")", false},
        {card + ", MODE=0666", false},  // not a rule
        {card + R"(, MODE="0660")"
                "\n"
                R"(SUBSYSTEM=="usb", MODE="0666")",
         false},
        {"# only comments\n", false},
        {"", false},
        {card + R"(, MODE="0660" \)", false},  // continued into nothing
    };
    // The cases have no titles, so a failure prints the rule text itself.
    for (const auto& c : cases)
        EXPECT_EQ(CUdevRule::IsAcceptable(c.text), c.ok) << c.text;
}

TEST(UdevRuleTest, InstallWritesOurRuleAndUninstallRemovesOnlyOurs)
{
    FakeSysfs fake;
    const CUdevRule rule(kvt::Utf8ToWideStr(fake.RulesDir()));
    const std::string package = fake.Base() + "/cyusb3.inf";
    // Has no trailing newline; the content expected after the install shows that one is added,
    // below a header comment.
    const std::string line = R"(SUBSYSTEM=="usb", ATTR{idVendor}=="04b4", ATTR{idProduct}=="1004", MODE="0660")";
    FakeSysfs::Write(package, line);

    EXPECT_FALSE(rule.IsInstalled());
    EXPECT_TRUE(rule.GetDate().IsEmpty());
    ASSERT_TRUE(rule.InstallFrom(kvt::Utf8ToWideStr(package)));
    EXPECT_TRUE(rule.IsInstalled());
    EXPECT_EQ(FakeSysfs::Read(fake.RulePath()), "# USB marking card access, written by Pellwick\n" + line + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(fake.RulePath().c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: owner may write,
    // everyone may read.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Another name is never deleted, whatever it is.
    FakeSysfs::Write(fake.RulesDir() + "/99-other.rules", "x");
    EXPECT_FALSE(rule.Uninstall(L"99-other.rules"));
    EXPECT_FALSE(rule.Uninstall(L"../rules.d/99-other.rules"));
    EXPECT_FALSE(rule.Uninstall(L""));
    EXPECT_EQ(FakeSysfs::Read(fake.RulesDir() + "/99-other.rules"), "x");

    EXPECT_TRUE(rule.Uninstall(L"70-kvt-usbcard.rules"));
    EXPECT_FALSE(rule.IsInstalled());
    // The file is already gone, so a second removal reports failure.
    EXPECT_FALSE(rule.Uninstall(L"70-kvt-usbcard.rules"));

    // A file of our name that we did not write stays.
    FakeSysfs::Write(fake.RulePath(), line + "\n");
    // The name and the rule line match here, but the header comment that InstallFrom writes is
    // absent, so the name alone is not enough for removal.
    EXPECT_FALSE(rule.Uninstall(L"70-kvt-usbcard.rules"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(rule.IsInstalled());
}

TEST(UdevRuleTest, RefusedPackageLeavesTheInstalledRule)
{
    FakeSysfs fake;
    fake.InstallRule();
    // Snapshot compared after both failed installs, one for refused content and one for a package
    // that does not exist.
    const std::string before = FakeSysfs::Read(fake.RulePath());
    const CUdevRule rule(kvt::Utf8ToWideStr(fake.RulesDir()));
    EXPECT_EQ(rule.GetDate().str(), L"2-9-2021");
    const std::string package = fake.Base() + "/evil.inf";
    // Selects the card by both ids, but its only assignment is RUN.
    FakeSysfs::Write(package, R"(ATTR{idVendor}=="04b4", ATTR{idProduct}=="1004", RUN+="/tmp/x")");
    EXPECT_FALSE(rule.InstallFrom(kvt::Utf8ToWideStr(package)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_FALSE(rule.InstallFrom(kvt::Utf8ToWideStr(fake.Base() + "/missing.inf")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FakeSysfs::Read(fake.RulePath()), before);
}

}  // namespace

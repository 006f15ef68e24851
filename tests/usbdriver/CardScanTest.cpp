/*
 * Checks how USB device nodes turn into coloured list rows and one overall verdict. A table pairs
 * made-up devices with the rows they should give; for each case a fresh FakeSysfs is filled, the
 * rule is added if wanted, and only then is the tree scanned. Further tests cover a missing tree,
 * the two code-to-text tables, and the text that removing, re-enumerating and retriggering leave
 * in the fake's files, which store writes but do not react to them.
 */
#include <gtest/gtest.h>

#include "CardScan.h"
#include "CodePage.h"
#include "FakeSysfs.h"

namespace {

// Both paths lie in the fake's temporary folder, which its destructor deletes, so the fake must
// outlive the tree.
CUsbDeviceTree TreeOf(const FakeSysfs& fake)
{
    return CUsbDeviceTree(kvt::Utf8ToWideStr(fake.Root()), CUdevRule(kvt::Utf8ToWideStr(fake.RulesDir())));
}

// Keeps the other defaults, a bound and configured device, which together with the rule counts as
// healthy.
FakeUsbDevice Card(const std::string& name)
{
    FakeUsbDevice d;
    d.name = name;
    return d;
}

struct RowWant {
    std::wstring text;
    COLORREF colour;
};

// With rule false the rules folder stays empty. Rows stand in the order the scan should give them.
struct ScanCase {
    const char* title;
    std::vector<FakeUsbDevice> devices;
    bool rule;
    int verdict;
    std::vector<RowWant> rows;
};

// The version comes from the fake's module/usbcore/version and the date from the rule file's time.
// The closing space counts, as rows are compared whole.
const std::wstring kHealthy = L"USB Marking Card 版本:1.2.3 日期:2-9-2021 状态:已安装 配置:已启用 ";

std::vector<ScanCase> Cases()
{
    FakeUsbDevice hub;
    hub.name = "usb1";
    hub.vendor = "1d6b";
    hub.product = "0002";
    // Same vendor and product but another revision: the first case wants no row for it, so the
    // revision is part of the match.
    FakeUsbDevice otherRev = Card("1-4");
    otherRev.revision = "0001";
    // Its configuration is empty like that of 1-3 below, yet its row carries no 代码:10: being
    // disabled takes precedence.
    FakeUsbDevice disabled = Card("1-1");
    disabled.authorized = "0";
    disabled.configuration = "";
    // Without a driver link no version can be read, but the date stays, since it belongs to the
    // rule.
    FakeUsbDevice gone = Card("1-2");
    gone.devnum = "";
    gone.bound = false;
    FakeUsbDevice badData = Card("1-2");
    badData.devnum = "x7";
    FakeUsbDevice unstarted = Card("1-3");
    unstarted.configuration = "";
    FakeUsbDevice unbound = Card("1-1");
    unbound.bound = false;
    FakeUsbDevice badAuth = Card("1-1");
    badAuth.authorized = "yes";

    const std::wstring tail = L"版本:1.2.3 日期:2-9-2021 ";
    return {
        {"no card ever plugged in", {hub, otherRev}, true, CARDSCAN_NO_CARD, {}},
        {"one healthy card", {hub, Card("1-1")}, true, CARDSCAN_USABLE, {{kHealthy, CARD_ROW_BLUE}}},
        {"disabled card",
         {disabled},
         true,
         CARDSCAN_ABNORMAL,
         {{L"USB Marking Card " + tail + L"状态:已安装 配置:已禁用 ", CARD_ROW_RED}}},
        {"only a card that left the bus",
         {gone},
         true,
         CARDSCAN_NO_CARD,
         {{L"USB Marking Card 版本: 日期:2-9-2021 状态:未插入 配置:已启用 ", CARD_ROW_BLACK}}},
        {"a left card does not hurt a healthy one",
         {Card("1-1"), gone},
         true,
         CARDSCAN_USABLE,
         {{kHealthy, CARD_ROW_BLUE},
          {L"USB Marking Card 版本: 日期:2-9-2021 状态:未插入 配置:已启用 ", CARD_ROW_BLACK}}},
        {"invalid data counts as plugged in and shows its code",
         {badData},
         true,
         CARDSCAN_ABNORMAL,
         {{L"USB Marking Card " + tail + L"状态:0000000D 配置:已启用 ", CARD_ROW_BLACK}}},
        {"problem node after a healthy one",
         {Card("1-1"), unstarted},
         true,
         CARDSCAN_ABNORMAL,
         {{kHealthy, CARD_ROW_BLUE}, {L"USB Marking Card " + tail + L"状态:已安装 配置:已启用 代码:10", CARD_ROW_RED}}},
        {"healthy node after a problem node makes it usable again",
         {[] {
              // The name 1-0 puts the problem node before 1-1. Together with the case above it
              // ties the verdict to the last plugged-in node: healthy 1-1 then unstarted 1-3 is
              // abnormal, unstarted 1-0 then healthy 1-1 is usable.
              FakeUsbDevice d = Card("1-0");
              d.configuration = "";
              return d;
          }(),
          Card("1-1")},
         true,
         CARDSCAN_USABLE,
         {{L"USB Marking Card " + tail + L"状态:已安装 配置:已启用 代码:10", CARD_ROW_RED}, {kHealthy, CARD_ROW_BLUE}}},
        {"no rule: driver not installed",
         {Card("1-1")},
         false,
         CARDSCAN_ABNORMAL,
         {{L"USB Marking Card 版本:1.2.3 日期: 状态:安装未完成 配置:已启用 代码:28", CARD_ROW_RED}}},
        {"taken from its driver",
         {unbound},
         true,
         CARDSCAN_ABNORMAL,
         {{L"USB Marking Card 版本: 日期:2-9-2021 状态:需要重新安装 配置:已启用 ", CARD_ROW_BLACK}}},
        {"unreadable configuration shows its code",
         {badAuth},
         true,
         CARDSCAN_ABNORMAL,
         {{L"USB Marking Card " + tail + L"状态:已安装 配置:0000000D ", CARD_ROW_BLUE}}},
    };
}

TEST(CardScanTest, TreesGiveRowsColoursAndVerdict)
{
    for (const ScanCase& c : Cases()) {
        SCOPED_TRACE(c.title);
        FakeSysfs fake;
        for (const FakeUsbDevice& d : c.devices)
            fake.AddDevice(d);
        if (c.rule)
            fake.InstallRule();
        std::vector<tagCardRow> rows;
        EXPECT_EQ(ScanCardNodes(TreeOf(fake), rows), c.verdict);
        // ASSERT, because the loop below indexes c.rows by the size of rows.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].strText.str(), c.rows[i].text);
            EXPECT_EQ(rows[i].clrText, c.rows[i].colour);
            EXPECT_EQ(rows[i].strInfName.str(), c.rule ? L"70-kvt-usbcard.rules" : L"");
        }
    }
}

TEST(CardScanTest, UnreadableTreeIsNoList)
{
    FakeSysfs fake;
    std::vector<tagCardRow> rows;
    // FakeSysfs does not make this folder. The result differs from a readable tree without cards,
    // which gives CARDSCAN_NO_CARD.
    CUsbDeviceTree tree(kvt::Utf8ToWideStr(fake.Base() + "/missing"), CUdevRule(kvt::Utf8ToWideStr(fake.RulesDir())));
    EXPECT_EQ(ScanCardNodes(tree, rows), CARDSCAN_NO_LIST);
    EXPECT_TRUE(rows.empty());
}

TEST(CardScanTest, StateAndConfigurationTables)
{
    // One flag serves all rows: the first turns it true and the second wants false, so
    // InstallStateText must also clear it.
    bool notPlugged = false;
    struct {
        DWORD error, value;
        const wchar_t* text;
        bool notPlugged;
    } states[] = {
        {ERROR_NO_SUCH_DEVINST, 0, L"未插入", true},
        {ERROR_INVALID_DATA, 0, L"0000000D", false},
        {ERROR_ACCESS_DENIED, 0, L"00000005", false},
        {0, 0, L"已安装", false},
        {0, 1, L"需要重新安装", false},
        {0, 2, L"安装失败", false},
        {0, 3, L"安装未完成", false},
        {0, 0x10003, L"安装未完成", false},
        {0, 0x2a, L"state:2a", false},
    };
    for (const auto& s : states) {
        tagDevProperty p;
        p.dwError = s.error;
        p.dwValue = s.value;
        EXPECT_EQ(InstallStateText(p, notPlugged).str(), s.text);
        EXPECT_EQ(notPlugged, s.notPlugged) << s.value;
    }
    // The value is matched whole, not by single bits: 0x401 contains bit 1 but gives state:401,
    // not the disabled text.
    struct {
        DWORD error, value;
        const wchar_t* text;
    } configs[] = {{ERROR_NO_SUCH_DEVINST, 0, L"E000020B"},
                   {0, 0, L"已启用"},
                   {0, 1, L"已禁用"},
                   {0, 0x20, L"待插入"},
                   {0, 0x40, L"安装失败"},
                   {0, 0x60, L"待安装"},
                   {0, 0x401, L"state:401"}};
    for (const auto& c : configs) {
        tagDevProperty p;
        p.dwError = c.error;
        p.dwValue = c.value;
        EXPECT_EQ(ConfigFlagsText(p).str(), c.text);
    }
}

TEST(CardScanTest, RemoveAndReenumerateTalkToTheKernelFiles)
{
    FakeSysfs fake;
    fake.InstallRule();
    fake.AddDevice(Card("1-1"));
    FakeUsbDevice loose = Card("2-1");
    loose.bound = false;
    fake.AddDevice(loose);
    const CUsbDeviceTree tree = TreeOf(fake);
    EXPECT_EQ(tree.CardNodes(), (std::vector<std::wstring>{L"1-1", L"2-1"}));
    EXPECT_TRUE(tree.RemoveDevice(L"1-1"));
    EXPECT_EQ(FakeSysfs::Read(fake.Root() + "/bus/usb/drivers/usb/unbind"), "1-1");
    EXPECT_TRUE(tree.RemoveDevice(L"2-1"));  // it has no driver to leave
    // The fake does not act on the unbind text, so 1-1 still has its driver link and 2-1 is the
    // one node without a driver to probe.
    EXPECT_TRUE(tree.Reenumerate());
    EXPECT_EQ(FakeSysfs::Read(fake.Root() + "/bus/usb/drivers_probe"), "2-1");
    EXPECT_TRUE(tree.RetriggerCards());
    EXPECT_EQ(FakeSysfs::Read(fake.Root() + "/bus/usb/devices/1-1/uevent"), "change");
    // A card whose uevent file is gone cannot be asked again.
    std::remove((fake.Root() + "/bus/usb/devices/2-1/uevent").c_str());
    EXPECT_FALSE(tree.RetriggerCards());
}

}  // namespace

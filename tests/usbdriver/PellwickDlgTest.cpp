/*
 * Drives the whole driver utility dialog against a FakeSysfs and checks rows, colours, status,
 * messages and the files it changes. Run opens the dialog modally, and a hook hands it to the
 * test's body, which clicks buttons as a user would. Message boxes and About boxes are recorded
 * instead of waiting for an answer, so a test reads them after Run returns. The environment must
 * point at the fake before a dialog is made, which SetUp sees to.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "Button.h"
#include "CardScan.h"
#include "CodePage.h"
#include "DevBroadcast.h"
#include "FakeSysfs.h"
#include "Lang.h"
#include "MsgBox.h"
#include "PellwickDlg.h"
#include "PellwickLanguage.h"
#include "Resource.h"
#include "UiTextSource.h"
#include "WinApp.h"

namespace {

// The folder made read-only for this process (even for root), through a
// bind mount in a mount namespace of the test's own; false when the test
// may not make one.
class ReadOnlyFolder {
public:
    // Check Ok before relying on it: without the right to mount, the folder stays writable.
    explicit ReadOnlyFolder(const std::string& dir) : m_dir(dir)
    {
        // Static, so the process enters its own mount namespace once and later objects reuse the
        // result. MS_PRIVATE with MS_REC keeps the mounts made below from spreading to the rest of
        // the system.
        static const bool own =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        // Binding the folder onto itself makes it a mount of its own, so that read-only can apply
        // to it alone.
        m_bOk = own && ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0;
        // Linux does not apply MS_RDONLY on the first bind, so a remount must set it. If that
        // fails the bind is undone and m_bOk cleared, which also keeps the destructor from
        // unmounting again.
        if (m_bOk && ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            ::umount(dir.c_str());
            m_bOk = false;
        }
    }
    // Must run before the fake removes its folder, since files under a read-only mount cannot be
    // deleted. A local object in a test goes before the fixture's members.
    ~ReadOnlyFolder()
    {
        if (m_bOk)
            ::umount(m_dir.c_str());
    }
    bool Ok() const { return m_bOk; }

private:
    std::string m_dir;
    bool m_bOk = false;
};

// Each test gets a new fixture, and with it a tree without devices and empty lists of messages.
// The fake is built before SetUp and deleted after TearDown.
class PellwickDlgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kvt::EnsureApplication();
        RegisterPellwickTemplates();
    }
    void SetUp() override
    {
        fake.SetEnvironment();
        // Answers OK at once, so no test stops to wait for a user.
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Both callbacks refer to objects of this test, so they must be gone before the next one.
        kvt::SetModalDialogHook(nullptr);
        kvt::SetMessageBoxHandler(nullptr);
    }

    // Runs the dialog; body drives it while it is shown. Nested About boxes
    // are recorded by their texts.
    INT_PTR Run(const std::function<void(CPellwickDlg&)>& body)
    {
        CPellwickDlg dlg;
        // The tests write programs to ProgramDir itself, so the dialog finds them only if it drops
        // the closing x64.
        dlg.SetProgramFolder(CString(kvt::Utf8ToWideStr(fake.ProgramDir() + "/x64")));
        // Called for the main dialog and for About boxes opened while body runs. The template ID
        // tells them apart, and only the main dialog may be cast.
        kvt::SetModalDialogHook([&](CDialog* p) {
            if (p->GetTemplateID() == IDD_ABOUTBOX) {
                abouts.push_back(p->GetWindowTextString().str());
                return;
            }
            body(static_cast<CPellwickDlg&>(*p));
        });
        return dlg.DoModal();
    }

    static void Click(CPellwickDlg& dlg, int id) { static_cast<CButton*>(dlg.GetDlgItem(id))->Click(); }
    static std::wstring Row(CPellwickDlg& dlg, int i)
    {
        CString s;
        dlg.GetDeviceList().GetText(i, s);
        return s.str();
    }
    static bool StartShown(CPellwickDlg& dlg) { return dlg.GetDlgItem(IDC_BTN_START_SOFTWARE)->IsWindowVisible(); }
    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> t;
        for (const auto& b : boxes)
            t.push_back(b.text);
        return t;
    }
    std::string Unbound() const { return FakeSysfs::Read(fake.Root() + "/bus/usb/drivers/usb/unbind"); }

    // Every text a user sees in a short session: the window, its controls,
    // the rows, the About box and the messages of buttons used wrongly.
    std::vector<std::wstring> SessionTexts()
    {
        FakeUsbDevice card;
        card.authorized = "0";
        fake.AddDevice(card);
        std::vector<std::wstring> texts;
        Run([&](CPellwickDlg& dlg) {
            texts.push_back(dlg.GetWindowTextString().str());
            for (int id : {IDC_STATIC_STATUS, IDC_BTN_MANUAL_INSTALL, IDC_BTN_SCAN, IDC_BTN_INSTALL, IDC_BTN_UNINSTALL,
                           IDC_BTN_START_SOFTWARE, IDCANCEL}) {
                CString s;
                dlg.GetDlgItemText(id, s);
                texts.push_back(s.str());
            }
            texts.push_back(Row(dlg, 0));
            // Without a selection, install and uninstall can only prompt; the other two complain
            // as long as the test has made no pf86 folder and no main program.
            dlg.GetDeviceList().SetCurSel(-1);
            for (int id : {IDC_BTN_INSTALL, IDC_BTN_UNINSTALL, IDC_BTN_MANUAL_INSTALL, IDC_BTN_START_SOFTWARE})
                Click(dlg, id);
            dlg.GetDeviceList().SetCurSel(0);
            Click(dlg, IDC_BTN_UNINSTALL);
            dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        });
        // Messages follow the dialog's own texts in a fixed order, so two sessions can be compared
        // index by index.
        for (const auto& b : boxes) {
            texts.push_back(b.text);
            texts.push_back(b.caption);
        }
        texts.insert(texts.end(), abouts.begin(), abouts.end());
        // Back to the starting state: the next session must not repeat old messages, and adding
        // the same device again needs its old driver link gone.
        boxes.clear();
        abouts.clear();
        fake.RemoveDevice(card.name);
        return texts;
    }

    FakeSysfs fake;
    std::vector<kvt::MessageBoxRequest> boxes;
    std::vector<std::wstring> abouts;
};

TEST_F(PellwickDlgTest, HealthyCardShowsBlueRowAndStartsTheMainProgram)
{
    fake.InstallRule();
    fake.AddDevice(FakeUsbDevice{});
    fake.WriteScript(fake.ProgramDir() + "/QzlApp.exe");
    fake.WriteScript(fake.ProgramDir() + "/KvtApp");
    const INT_PTR result = Run([&](CPellwickDlg& dlg) {
        EXPECT_EQ(dlg.GetWindowTextString().str(), L"驱动助手");
        // ASSERT leaves only this lambda; Run and the checks after it still go on.
        ASSERT_EQ(dlg.GetDeviceList().GetCount(), 1);
        EXPECT_EQ(Row(dlg, 0), L"USB Marking Card 版本:1.2.3 日期:2-9-2021 状态:已安装 配置:已启用 ");
        EXPECT_EQ(dlg.GetDeviceList().GetItemData(0), (DWORD_PTR)CARD_ROW_BLUE);
        CString status;
        dlg.GetDlgItemText(IDC_STATIC_STATUS, status);
        EXPECT_EQ(status.str(), L"已检测到正常驱动");
        EXPECT_TRUE(StartShown(dlg));
        EXPECT_EQ(dlg.GetOsVersionList().GetCount(), 6);
        // The kernel's version code is 10, whose list has six entries with Win10, index 5,
        // preselected.
        EXPECT_EQ(dlg.GetOsVersionList().GetCurSel(), 5);
        // A program that starts closes the dialog with IDOK. KvtApp stays unused because
        // QzlApp.exe is looked for first.
        Click(dlg, IDC_BTN_START_SOFTWARE);
        EXPECT_TRUE(dlg.IsEnded());
    });
    EXPECT_EQ(result, IDOK);
    // The utility did not wait for it; the test does.
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
    EXPECT_EQ(fake.Ran(), "QzlApp.exe\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PellwickDlgTest, NoCardHidesStartAndAsksForTheProgramFolder)
{
    FakeUsbDevice phantom;
    // Only devnum is taken away. The driver link stays, so the row still shows version 1.2.3,
    // unlike a card that lost both.
    phantom.devnum = "";
    fake.InstallRule();
    fake.AddDevice(phantom);
    Run([&](CPellwickDlg& dlg) {
        EXPECT_EQ(Row(dlg, 0), L"USB Marking Card 版本:1.2.3 日期:2-9-2021 状态:未插入 配置:已启用 ");
        EXPECT_EQ(dlg.GetStatusText().str(), L"未检测到板卡,请将板卡USB线插入电脑");
        EXPECT_FALSE(StartShown(dlg));
        // Click reaches the handler though the button is hidden. No program lies in the folder, so
        // it prompts and the dialog stays open.
        Click(dlg, IDC_BTN_START_SOFTWARE);
        EXPECT_FALSE(dlg.IsEnded());
    });
    EXPECT_EQ(Texts(), std::vector<std::wstring>{L"请在安装目录执行"});
    EXPECT_EQ(boxes[0].caption, L"");  // the program's own title
}

TEST_F(PellwickDlgTest, DisabledCardIsRedAndAbnormal)
{
    FakeUsbDevice card;
    card.authorized = "0";
    fake.InstallRule();
    fake.AddDevice(card);
    Run([&](CPellwickDlg& dlg) {
        ASSERT_EQ(dlg.GetDeviceList().GetCount(), 1);
        EXPECT_NE(Row(dlg, 0).find(L"配置:已禁用"), std::wstring::npos);
        EXPECT_EQ(dlg.GetDeviceList().GetItemData(0), (DWORD_PTR)CARD_ROW_RED);
        EXPECT_EQ(dlg.GetStatusText().str(), L"驱动异常，请选择红色的项，然后点击安装按钮重新安装");
        EXPECT_FALSE(StartShown(dlg));
    });
}

TEST_F(PellwickDlgTest, InstallAndUninstallWithoutSelectionOnlyPrompt)
{
    fake.InstallRule();
    fake.AddDevice(FakeUsbDevice{});
    // The installer is there, so the empty Ran below shows that the prompt stopped it and not a
    // missing program.
    fake.WriteScript(fake.ProgramDir() + "/CypressDriverInstaller.exe");
    Run([&](CPellwickDlg& dlg) {
        dlg.GetDeviceList().SetCurSel(-1);
        Click(dlg, IDC_BTN_INSTALL);
        Click(dlg, IDC_BTN_UNINSTALL);
    });
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"请选择要安装到的USB口位置", L"请选择要卸载的驱动"}));
    EXPECT_EQ(Unbound(), "");
    EXPECT_TRUE(std::filesystem::exists(fake.RulePath()));
    EXPECT_EQ(fake.Ran(), "");
}

TEST_F(PellwickDlgTest, InstallRemovesTheChosenNodeOnlyWhenTheInstallerCanRun)
{
    fake.InstallRule();
    fake.AddDevice(FakeUsbDevice{});
    Run([&](CPellwickDlg& dlg) {
        dlg.GetDeviceList().SetCurSel(0);
        // No installer: the card keeps its node and its rule.
        Click(dlg, IDC_BTN_INSTALL);
        // The installer is looked for before anything is removed; otherwise a failed start would
        // leave the card without its driver and rule.
        EXPECT_EQ(Unbound(), "");
        EXPECT_TRUE(std::filesystem::exists(fake.RulePath()));

        fake.WriteScript(fake.ProgramDir() + "/CypressDriverInstaller_1.exe");
        dlg.GetDeviceList().SetCurSel(0);
        Click(dlg, IDC_BTN_INSTALL);
        // The installer has ended when the click returns.
        EXPECT_EQ(fake.Ran(), "CypressDriverInstaller_1.exe\n");
        EXPECT_EQ(Unbound(), "1-1");
        EXPECT_FALSE(std::filesystem::exists(fake.RulePath()));
        // The script writes no new rule, and a card that is present without one reads as not
        // completely installed.
        EXPECT_NE(Row(dlg, 0).find(L"状态:安装未完成"), std::wstring::npos);
        EXPECT_TRUE(dlg.GetDlgItem(IDC_BTN_SCAN)->IsWindowEnabled());
        EXPECT_TRUE(dlg.GetDlgItem(IDCANCEL)->IsWindowEnabled());
    });
    EXPECT_EQ(Texts(), std::vector<std::wstring>{L"启动失败！code=2"});
}

TEST_F(PellwickDlgTest, InstallWithEmptyListStillRunsTheInstaller)
{
    fake.WriteScript(fake.ProgramDir() + "/CypressDriverInstaller.exe");
    Run([&](CPellwickDlg& dlg) {
        // An empty list has nothing to select, so the prompt for a selection is skipped.
        EXPECT_EQ(dlg.GetDeviceList().GetCount(), 0);
        Click(dlg, IDC_BTN_INSTALL);
    });
    EXPECT_EQ(fake.Ran(), "CypressDriverInstaller.exe\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PellwickDlgTest, UninstallRemovesNodeAndOurRule)
{
    fake.InstallRule();
    fake.AddDevice(FakeUsbDevice{});
    HWND hwnd = nullptr;
    Run([&](CPellwickDlg& dlg) {
        hwnd = dlg.GetSafeHwnd();
        dlg.GetDeviceList().SetCurSel(0);
        Click(dlg, IDC_BTN_UNINSTALL);
        // The list has already been rescanned: without the rule the card turns red and names no
        // rule file.
        EXPECT_EQ(dlg.GetDeviceList().GetItemData(0), (DWORD_PTR)CARD_ROW_RED);
        EXPECT_TRUE(dlg.GetRows()[0].strInfName.IsEmpty());
    });
    ASSERT_EQ(Texts(), std::vector<std::wstring>{L"卸载成功！"});
    EXPECT_EQ(boxes[0].owner, hwnd);
    EXPECT_EQ(boxes[0].caption, L"INFO");
    EXPECT_EQ(Unbound(), "1-1");
    EXPECT_FALSE(std::filesystem::exists(fake.RulePath()));
}

TEST_F(PellwickDlgTest, ARuleThatCannotBeRemovedIsNeverReportedAsUninstalled)
{
    fake.InstallRule();
    fake.AddDevice(FakeUsbDevice{});
    // Made after the rule is written, as nothing can be written or removed there while ro lives.
    ReadOnlyFolder ro(fake.RulesDir());
    if (!ro.Ok())
        GTEST_SKIP() << "cannot make a read-only bind mount in a mount namespace of the test's own";
    Run([&](CPellwickDlg& dlg) {
        // Twice: the second time the node has no driver left to take it from.
        for (int i = 0; i < 2; ++i) {
            dlg.GetDeviceList().SetCurSel(0);
            Click(dlg, IDC_BTN_UNINSTALL);
        }
    });
    ASSERT_EQ(boxes.size(), 2u);
    // rfind limited to position 0 tests for a prefix, leaving the error number open.
    for (const auto& b : boxes)
        EXPECT_EQ(b.text.rfind(L"卸载失败！code=", 0), 0u) << kvt::WideToUtf8Str(b.text);
    EXPECT_TRUE(std::filesystem::exists(fake.RulePath()));
}

TEST_F(PellwickDlgTest, ManualInstallWritesTheRuleFromThePackage)
{
    fake.AddDevice(FakeUsbDevice{});
    const std::string pkgDir =
        fake.Base() + "/pf86/Cypress/Cypress USB-Serial Driver/DriverBinary/Vendor_Driver/bin/Win10/x64";
    Run([&](CPellwickDlg& dlg) {
        Click(dlg, IDC_BTN_MANUAL_INSTALL);  // no programs folder yet
        std::filesystem::create_directories(pkgDir);
        Click(dlg, IDC_BTN_MANUAL_INSTALL);  // no package
        // Same match keys as the accepted text below, but RUN would start a program: refused with
        // code 13, and no rule file appears.
        FakeSysfs::Write(pkgDir + "/cyusb3.inf", R"(ATTR{idVendor}=="04b4", ATTR{idProduct}=="1004", RUN+="/x")");
        Click(dlg, IDC_BTN_MANUAL_INSTALL);  // refused
        EXPECT_FALSE(std::filesystem::exists(fake.RulePath()));
        FakeSysfs::Write(pkgDir + "/cyusb3.inf", R"(ATTR{idVendor}=="04b4", ATTR{idProduct}=="1004", MODE="0660")");
        Click(dlg, IDC_BTN_MANUAL_INSTALL);
        EXPECT_TRUE(std::filesystem::exists(fake.RulePath()));
        // Cards already plugged in are sent a change event, so that the new rule applies without
        // replugging.
        EXPECT_EQ(FakeSysfs::Read(fake.Root() + "/bus/usb/devices/1-1/uevent"), "change");
        EXPECT_NE(Row(dlg, 0).find(L"状态:已安装"), std::wstring::npos);  // the rows show the new rule
        dlg.GetOsVersionList().SetCurSel(-1);
        Click(dlg, IDC_BTN_MANUAL_INSTALL);
    });
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{
                           L"获取program file86目录失败 err=3",
                           L"驱动文件:" + kvt::Utf8ToWideStr(pkgDir) + L"/cyusb3.inf不存在",
                           L"安装失败 code=13",
                           L"安装完成",
                           L"请选择操作系统",
                       }));
}

TEST_F(PellwickDlgTest, CardsComingAndGoingRefreshTheList)
{
    fake.InstallRule();
    Run([&](CPellwickDlg& dlg) {
        EXPECT_EQ(dlg.GetDeviceList().GetCount(), 0);
        dlg.PollDeviceChanges();
        EXPECT_EQ(dlg.GetDeviceList().GetCount(), 0);
        fake.AddDevice(FakeUsbDevice{});
        dlg.PollDeviceChanges();
        EXPECT_EQ(dlg.GetDeviceList().GetCount(), 1);
        EXPECT_TRUE(StartShown(dlg));
        fake.RemoveDevice("1-1");
        dlg.PollDeviceChanges();
        EXPECT_EQ(dlg.GetDeviceList().GetCount(), 0);
        EXPECT_FALSE(StartShown(dlg));

        // Only device-interface notices rescan.
        fake.AddDevice(FakeUsbDevice{});
        EXPECT_EQ(dlg.SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0), 0);
        DEV_BROADCAST_HDR other{sizeof(DEV_BROADCAST_HDR), 2, 0};
        EXPECT_EQ(dlg.SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&other)), TRUE);
        EXPECT_EQ(dlg.GetDeviceList().GetCount(), 0);
        // The header's type decides, not the event: 0x0007 with an interface header rescans, while
        // an arrival with type 2 or without a header did not.
        DEV_BROADCAST_HDR iface{sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_DEVICEINTERFACE, 0};
        dlg.SendMessage(WM_DEVICECHANGE, 0x0007, reinterpret_cast<LPARAM>(&iface));
        EXPECT_EQ(dlg.GetDeviceList().GetCount(), 1);
    });
}

TEST_F(PellwickDlgTest, TextsComeFromTheMainProgramsLanguageFile)
{
    // Taken before a language file is loaded, so it is the baseline of built-in texts.
    const std::vector<std::wstring> builtIn = SessionTexts();
    namespace fs = std::filesystem;
    const fs::path prog = fake.ProgramDir();
    fs::create_directories(prog / "config");
    fs::create_directories(prog / "lang");
    for (const char* file : {"lang_chs.ini", "lang_en.ini"})
        fs::copy_file(fs::path(KVT_TEST_SOURCE_DIR) / "dist/lang" / file, prog / "lang" / file);
    const struct {
        const char* setting;
        bool english;
    } cases[] = {{"\\lang\\lang_chs.ini", false}, {"\\lang\\lang_en.ini", true}};
    for (const auto& c : cases) {
        // The setting is a Windows path starting with a backslash, yet it must lead to the lang
        // folder below the program folder.
        FakeSysfs::Write((prog / "config/KvtCAD.cfg").string(),
                         std::string("[SYSPAR]\r\nLANGFILEPATH=") + c.setting + "\r\n");
        kvt::SetUiTextSource(CLang::Instance());  // taken away after the case before
        ASSERT_TRUE(LoadPellwickLanguage(CString(kvt::Utf8ToWideStr(prog.string()))));
        const std::vector<std::wstring> texts = SessionTexts();
        // Put back before the checks, since a failing ASSERT would leave the test with CLang still
        // installed.
        kvt::SetUiTextSource(nullptr);
        ASSERT_EQ(texts.size(), builtIn.size()) << c.setting;
        if (!c.english) {
            EXPECT_EQ(texts, builtIn);  // the Chinese file holds every text as built in
            continue;
        }
        for (const std::wstring& t : texts) {
            // 0x3000 to 0x9FFF holds Chinese punctuation and characters, and from 0xFF00 come
            // full-width signs such as ！, so a left-over mark alone is caught too.
            const bool chinese = std::any_of(t.begin(), t.end(),
                                             [](wchar_t ch) { return (ch >= 0x3000 && ch <= 0x9FFF) || ch >= 0xFF00; });
            EXPECT_FALSE(chinese) << kvt::WideToUtf8Str(t);
        }
    }
}

TEST_F(PellwickDlgTest, SystemMenuCommandsShowTheAboutBox)
{
    Run([&](CPellwickDlg& dlg) {
        dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        // Windows keeps the low four bits of a system command for itself, so 0x1F masks to 0x10
        // while 0x20 stays as it is. Three commands therefore give two About boxes.
        dlg.SendMessage(WM_SYSCOMMAND, 0x1F, 0);
        dlg.SendMessage(WM_SYSCOMMAND, 0x20, 0);
    });
    EXPECT_EQ(abouts, (std::vector<std::wstring>{L"关于 Pellwick", L"关于 Pellwick"}));
}

}  // namespace

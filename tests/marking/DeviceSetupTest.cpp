// The device-setup dialogs driven as a user would, on Qt's offscreen
// platform: a host over a marking manager with simulated cards, a card
// service that records what it is asked, and a fake sysfs tree for the USB
// driver's state.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <QTableWidget>

#include "BaseMarkMgr.h"
#include "Button.h"
#include "DlgDeviceManage.h"
#include "DlgRegisterCFG.h"
#include "DlgWorkMode.h"
#include "FakeSysfs.h"
#include "FrameCardService.h"
#include "IniFile.h"
#include "InputIPDlg.h"
#include "InputStrDlg.h"
#include "Lang.h"
#include "MarkTestEnv.h"
#include "MsgBox.h"
#include "ParaMgr.h"
#include "UiThread.h"
#include "UsbDriverState.h"
#include "WinApp.h"

namespace {

// Expected texts come from the language table by key, so the checks don't depend on the wording of
// a language.
CString T(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

// The card service: found and bound cards as the test sets them; the calls made.
class CFakeCards : public CFrameCardService {
public:
    std::vector<tagNetCardRow> found;
    std::vector<tagIPandHost> bound;
    std::vector<std::wstring> calls;
    bool bindOk = true;
    void SetNeedFindCard(bool need) override { needFind = need; }
    void PauseCardService() override { calls.push_back(L"pause"); }
    void RestartCardService(int mode) override { calls.push_back(L"restart " + std::to_wstring(mode)); }
    std::vector<tagNetCardRow> GetFoundCards() override { return found; }
    std::vector<tagIPandHost> GetBoundCards() override { return bound; }
    bool BindCard(const CString& ip) override { return Call(L"bind ", ip, bindOk); }
    // Always refuses, which lets a test reach the failure box of the unbind link.
    bool UnbindCard(const CString& ip) override { return Call(L"unbind ", ip, false); }
    bool DeleteBoundCard(const CString& ip) override { return Call(L"delete ", ip, true); }
    bool ChangeCardAddress(const CString& oldIp, const CString& newIp) override
    {
        return Call(L"address " + std::wstring(oldIp.GetString()) + L" ", newIp, true);
    }
    bool needFind = false;

private:
    // Logs the request before giving the answer, so refused requests appear in calls as well.
    bool Call(const std::wstring& what, const CString& ip, bool ok)
    {
        calls.push_back(what + ip.GetString());
        return ok;
    }
};

// Stands in for the window that owns the dialogs. It borrows the marking manager, which must
// outlive it, and counts the calls it receives. The last detected sets are handed out by reference
// and live here, so they carry over from one dialog to the next on the same host.
class CTestHost : public IDeviceSetupHost {
public:
    explicit CTestHost(CMarkMgr* mgr) : m_pMgr(mgr) {}
    CMarkMgr* GetSetupMarkMgr() override { return m_pMgr; }
    DevSetMap& LastUsbSet() override { return usb; }
    DevSetMap& LastNetSet() override { return net; }
    int ConnectedCount() override { return connected; }
    void CloseDevices() override
    {
        m_pMgr->CloseAllDevice();
        connected = 0;
        ++closes;
    }
    void ReopenDevices() override
    {
        // InitDevices reports the number of opened cards through n, and that becomes the connected
        // count.
        int n = 0;
        m_pMgr->InitDevices(n);
        connected = n;
        ++reopens;
    }
    void DeviceSetupStored(bool changed) override
    {
        if (changed)
            ReopenDevices();
        ++stored;
    }
    DevSetMap usb, net;
    // Atomic, so a callback on another thread can change them while a test polls.
    std::atomic<int> connected{0}, closes{0}, reopens{0}, stored{0};

private:
    CMarkMgr* m_pMgr;
};

// Builds a found card at 192.0.net.last behind the adapter 192.0.2.1. The last byte also ends the
// MAC, so 10 gives 02-00-00-00-00-0a. Passing 3 for net puts the card outside a /24 subnet of that
// adapter.
tagNetCardRow NetCard(unsigned char last, unsigned char bind, unsigned char sameIp, unsigned char net = 2)
{
    tagNetCardRow r;
    const unsigned char ip[4] = {192, 0, net, last};
    std::memcpy(r.rec.szIp, ip, 4);
    r.rec.szCardMac[0] = 2;
    r.rec.szCardMac[5] = last;
    r.rec.bHaveBind = bind;
    r.rec.m_bSameIp = sameIp;
    const unsigned char host[4] = {192, 0, 2, 1};
    std::memcpy(&r.ulHostAddr, host, 4);
    return r;
}

class DeviceSetupTest : public MarkTestEnv {
protected:
    void SetUp() override
    {
        MarkTestEnv::SetUp();
        kvt::EnsureApplication();
        CFrameCardService::Install(&m_cards);
        // Message boxes are recorded and answered with OK at once; nobody is there to close one,
        // and the tests check the texts afterwards.
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
        // The parameters belong to a singleton and the removed maps are global, so they outlast a
        // test. The parameters are copied here and put back in TearDown; the maps are emptied
        // before each test.
        m_saved = CParaMgr::Instance()->m_SysPar;
        g_mapUsbDevRemoved.clear();
        g_mapNetDevRemoved.clear();
    }
    void TearDown() override
    {
        // The hooks refer to locals of the test and to this fixture, and the installed service is
        // a member of it. They must be taken out before another test could call into objects that
        // are gone.
        kvt::SetModalDialogHook(nullptr);
        kvt::SetMessageBoxHandler(nullptr);
        CFrameCardService::Install(nullptr);
        CParaMgr::Instance()->m_SysPar = m_saved;
        unsetenv("KVT_SYSFS_ROOT");
        unsetenv("KVT_UDEV_RULES_DIR");
        MarkTestEnv::TearDown();
    }
    // Keeps the message loop running until done() holds and returns false after 5 seconds.
    // Sleeping instead would block the messages the dialogs depend on.
    static bool Pump(const std::function<bool()>& done) { return kvt::WaitWhilePumping(done, 5000) == 0; }

    CFakeCards m_cards;
    std::vector<std::wstring> m_boxes;
    tagSysPar m_saved;
};

TEST_F(DeviceSetupTest, InputDialogsPresetAndReadBack)
{
    CString shown;
    int step = 0;
    // The hook acts as the user while DoModal runs, and has to end each dialog or DoModal would
    // not return.
    kvt::SetModalDialogHook([&](CDialog* d) {
        if (auto* ip = dynamic_cast<CInputIPDlg*>(d)) {
            ip->GetDlgItemText(IDC_IPADDRESS, shown);
            // Just the first address dialog gets the bad entry; the second one is confirmed as it
            // stands, so its preset can be checked.
            if (step++ == 0) {
                ip->SetDlgItemText(IDC_IPADDRESS, L"300.1.1.1");  // refused, the dialog stays
                ip->SendMessage(WM_COMMAND, IDOK, 0);
                EXPECT_FALSE(ip->IsEnded());
                ip->SetDlgItemText(IDC_IPADDRESS, L"10.1.2.3");
            }
            ip->SendMessage(WM_COMMAND, IDOK, 0);
        } else if (auto* str = dynamic_cast<CInputStrDlg*>(d)) {
            str->GetDlgItemText(IDC_EDIT_INPUTSTR, shown);
            str->SendMessage(WM_COMMAND, IDOK, 0);
        }
    });
    CInputIPDlg ip;
    ip.SetAddress(L"192.168.1.20");
    ASSERT_EQ(ip.DoModal(), IDOK);
    EXPECT_EQ(shown, CString(L"192.168.1.20"));
    CString text;
    ip.GetAddress(text);
    EXPECT_EQ(text, CString(L"10.1.2.3"));
    // The one box comes from the refused 300.1.1.1.
    EXPECT_EQ(m_boxes.size(), 1u);

    CInputIPDlg fresh;  // without a preset
    // A preset that can't be parsed is dropped, and the dialog shows its default address instead.
    fresh.SetAddress(L"not an address");
    ASSERT_EQ(fresh.DoModal(), IDOK);
    EXPECT_EQ(shown, CString(L"192.168.0.1"));

    CInputStrDlg str;
    ASSERT_EQ(str.DoModal(), IDOK);
    EXPECT_TRUE(shown.IsEmpty());
    EXPECT_TRUE(str.m_strText.IsEmpty());
}

TEST_F(DeviceSetupTest, WorkModePromptAnswersWithItsButtonsOnly)
{
    for (const int answer : {IDOK, IDCANCEL}) {
        CString line;
        kvt::SetModalDialogHook([&](CDialog* d) {
            d->GetDlgItemText(IDC_WORKMODE_LINE2, line);
            if (answer == IDOK)
                d->SendMessage(WM_COMMAND, IDOK, 0);
            else
                d->SendMessage(WM_COMMAND, IDCANCEL, 0);  // what Escape sends: No
        });
        CDlgWorkMode dlg;
        EXPECT_EQ(dlg.DoModal(), answer);
        EXPECT_EQ(line, T(L"IDC_WORKMODE_STATIC_INSTRUCTION2"));
    }
}

// USB: without a usable card every detection closes the cards, the tips are
// red and the udev rule is offered. With one, a changed set opens the cards;
// the rows show them, a card is taken out of use and its link says so; OK
// stores that, the close box stores nothing.
TEST_F(DeviceSetupTest, UsbCardsDetectedTakenOutAndStored)
{
    // The fake tree starts with nothing but a hub, so the first detection has no card to find. The
    // two environment variables must point to it before the dialog is created, because a detection
    // starts without a button press.
    FakeSysfs sysfs;
    FakeUsbDevice hub;
    hub.name = "usb1";
    hub.vendor = "1d6b";
    hub.product = "0002";
    sysfs.AddDevice(hub);
    WriteConfig("KvtCAD.cfg", {{"SYSPAR", {{"DevSetupDone", "0"}, {"DevType", "3"}}}});
    setenv("KVT_SYSFS_ROOT", sysfs.Root().c_str(), 1);
    setenv("KVT_UDEV_RULES_DIR", sysfs.RulesDir().c_str(), 1);
    WriteSim(0);
    CMarkMgr mgr;
    mgr.SetParam(CParaMgr::Instance());
    CTestHost host(&mgr);
    tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
    sys.bDeviceSetupDone = 0;
    sys.mapUsbDevSel.clear();

    kvt::SetModalDialogHook([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDlgDeviceManage*>(d);
        ASSERT_NE(dlg, nullptr);
        // Wait for the detection that runs on opening; the state, the close count and the tips are
        // not settled before it ends.
        ASSERT_TRUE(Pump([&] { return !dlg->IsDetecting(); }));
        dlg->FillList();
        EXPECT_EQ(dlg->GetLastUsbState(), USBDRV_NO_NODE);
        EXPECT_EQ(host.closes, 1);
        EXPECT_EQ(dlg->RowCount(), 0);
        CString tips;
        dlg->GetDlgItemText(IDC_DEVICEMANAGE_TIPS, tips);
        EXPECT_EQ(tips, T(L"IDC_DEVICEMANAGE_STATIC_TIPS2"));
        EXPECT_TRUE(dlg->GetDlgItem(IDC_DEVICEMANAGE_INSTALL_DRIVER)->IsWindowEnabled());
        EXPECT_FALSE(dlg->GetDlgItem(IDC_DEVICEMANAGE_NET_SETTING)->IsWindowEnabled());

        // A card plugged in with the rule: detection opens the cards (the
        // simulated ones here, as no real card answers).
        FakeUsbDevice card;
        sysfs.AddDevice(card);
        sysfs.InstallRule();
        // From here on the manager can open two simulated cards, SIMCARD01 and SIMCARD02.
        WriteSim(2);
        dlg->SendMessage(WM_COMMAND, IDC_DEVICEMANAGE_TEST_DEVICE, 0);
        dlg->SendMessage(WM_COMMAND, IDC_DEVICEMANAGE_TEST_DEVICE, 0);  // a second press waits its turn
        // Two presses mean two detections. The reopen count is part of the condition so that the
        // wait can't end after the first of them.
        ASSERT_TRUE(Pump([&] { return !dlg->IsDetecting() && host.reopens >= 3; }));
        ASSERT_TRUE(Pump([&] { return !dlg->IsDetecting(); }));
        EXPECT_EQ(dlg->GetLastUsbState(), USBDRV_USABLE);
        dlg->FillList();
        ASSERT_EQ(dlg->RowCount(), 2);
        EXPECT_EQ(dlg->CellText(1, 3), CString(L"SIMCARD02"));
        EXPECT_FALSE(dlg->GetDlgItem(IDC_DEVICEMANAGE_INSTALL_DRIVER)->IsWindowEnabled());
        // The link toggles, so an odd number of clicks leaves the card out of use: out, in, out.
        // The link then offers to add it again.
        for (int i = 0; i < 3; ++i)
            dlg->OnGridClick(1, 5);
        EXPECT_EQ(dlg->CellText(1, 5), T(L"IDC_ADD"));
        EXPECT_EQ(g_mapUsbDevRemoved[L"SIMCARD02"], 1);
        // Filling the list again must keep the choice, which is held in g_mapUsbDevRemoved and not
        // just in the cell text.
        dlg->FillList();
        EXPECT_EQ(dlg->CellText(1, 5), T(L"IDC_ADD"));
        EXPECT_EQ(dlg->CellText(0, 5), T(L"IDC_REMOVE"));
        static_cast<CButton*>(dlg->GetDlgItem(IDC_DEVICEMANAGE_CHECK_SHOW))->SetCheck(BST_CHECKED);
        dlg->SendMessage(WM_COMMAND, IDC_DEVICEMANAGE_OK, 0);
    });
    {
        CDlgDeviceManage dlg(&host);
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_EQ(host.stored, 1);
    // The card taken out of use is closed.
    ASSERT_EQ(mgr.GetAllDevices(0, 0).size(), 1u);
    EXPECT_EQ(mgr.GetAllDevices(0, 0)[0].strDevID, CString(L"SIMCARD01"));
    EXPECT_EQ(sys.bDeviceSetupDone, 1);
    // The value is the removed flag: 0 for a card in use, 1 for one taken out. In the file the
    // same map is written as name:flag with a bar after every entry, the last one included.
    EXPECT_EQ((sys.mapUsbDevSel), (std::map<std::wstring, int>{{L"SIMCARD01", 0}, {L"SIMCARD02", 1}}));
    CIniFile file(L"config/KvtCAD.cfg");
    EXPECT_EQ(file.GetInt(L"SYSPAR", L"DevType", 0), 3);
    EXPECT_EQ(file.GetInt(L"SYSPAR", L"DevSetupDone", 0), 1);
    EXPECT_EQ(file.GetString(L"SYSPAR", L"UsbDevSel", L""), CString(L"SIMCARD01:0|SIMCARD02:1|"));
    EXPECT_FALSE(m_cards.needFind);

    // The close box after a toggle stores nothing.
    kvt::SetModalDialogHook([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDlgDeviceManage*>(d);
        ASSERT_TRUE(Pump([&] { return !dlg->IsDetecting(); }));
        dlg->FillList();
        // This would take SIMCARD01 out as well; the stored map checked at the end must still have
        // it at 0.
        dlg->OnGridClick(0, 5);
        dlg->SendMessage(WM_CLOSE, 0, 0);
    });
    {
        CDlgDeviceManage dlg(&host);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    EXPECT_EQ((sys.mapUsbDevSel), (std::map<std::wstring, int>{{L"SIMCARD01", 0}, {L"SIMCARD02", 1}}));
}

// "Saved." only when the file was written; a failed write says so instead.
TEST_F(DeviceSetupTest, SaveSaysSavedOnlyWhenTheFileWasWritten)
{
    FakeSysfs sysfs;
    setenv("KVT_SYSFS_ROOT", sysfs.Root().c_str(), 1);
    setenv("KVT_UDEV_RULES_DIR", sysfs.RulesDir().c_str(), 1);
    WriteConfig("KvtCAD.cfg", {{"SYSPAR", {{"DevSetupDone", "0"}, {"DevType", "3"}}}});
    WriteSim(1);
    CMarkMgr mgr;
    mgr.SetParam(CParaMgr::Instance());
    CTestHost host(&mgr);
    const std::string cfg = Folder() + "/config/KvtCAD.cfg";
    kvt::SetModalDialogHook([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDlgDeviceManage*>(d);
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(Pump([&] { return !dlg->IsDetecting(); }));
        dlg->SendMessage(WM_COMMAND, IDC_DEVICEMANAGE_SAVE_CONFIG, 0);
        EXPECT_EQ(m_boxes, std::vector<std::wstring>{T(L"IDC_SAVE_SUCCESS").GetString()});
        // A folder where the file was: the write fails.
        m_boxes.clear();
        ASSERT_EQ(std::remove(cfg.c_str()), 0);
        // A directory in the file's place makes opening it for writing fail even for a user whom
        // file permissions would not stop.
        ASSERT_EQ(mkdir(cfg.c_str(), 0700), 0);
        dlg->SendMessage(WM_COMMAND, IDC_DEVICEMANAGE_SAVE_CONFIG, 0);
        EXPECT_EQ(m_boxes, std::vector<std::wstring>{T(L"IDS_DEVSETUP_SAVE_FAIL").GetString()});
        // rmdir works on an empty directory only, so this also shows that the failed save left
        // nothing inside.
        ASSERT_EQ(rmdir(cfg.c_str()), 0);
        dlg->SendMessage(WM_CLOSE, 0, 0);
    });
    CDlgDeviceManage dlg(&host);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Network: the rows, tips and discovery decision from the card service;
// the switch re-initialises; an IP change goes to the service, then a new
// detection; the binding dialog opens from here.
TEST_F(DeviceSetupTest, NetworkCardsListedAndReaddressed)
{
    WriteSim(0);
    WriteConfig("KvtCAD.cfg", {{"SYSPAR", {{"DevType", "3"}, {"NetLinkMode", "1"}}}});
    CMarkMgr mgr;
    CTestHost host(&mgr);
    // One card per bind state: bound here, not bound and in another /24, and bound without the
    // same-IP flag, which the list shows as controlled elsewhere.
    m_cards.found = {NetCard(10, 1, 1), NetCard(20, 0, 0, 3), NetCard(30, 3, 0)};
    bool sawBinding = false;
    // One hook serves three kinds of dialog. The address and binding dialogs open while the device
    // dialog's own call of the hook is still running, so they are handled first and return early.
    kvt::SetModalDialogHook([&](CDialog* d) {
        if (auto* ip = dynamic_cast<CInputIPDlg*>(d)) {
            ip->SetDlgItemText(IDC_IPADDRESS, L"192.0.2.21");
            ip->SendMessage(WM_COMMAND, IDOK, 0);
            return;
        }
        if (dynamic_cast<CDlgRegisterCFG*>(d)) {
            sawBinding = true;
            EXPECT_TRUE(m_cards.needFind);
            d->SendMessage(WM_CLOSE, 0, 0);
            return;
        }
        auto* dlg = dynamic_cast<CDlgDeviceManage*>(d);
        ASSERT_TRUE(Pump([&] { return !dlg->IsDetecting(); }));
        dlg->SendMessage(WM_COMMAND, IDC_DEVICEMANAGE_RADIO_NET, 0);
        ASSERT_TRUE(Pump([&] { return !dlg->IsDetecting(); }));
        EXPECT_EQ(m_cards.calls.back(), L"restart 1");
        EXPECT_EQ(host.net.size(), 3u);
        dlg->FillList();
        ASSERT_EQ(dlg->RowCount(), 3);
        EXPECT_EQ(dlg->CellText(0, 5), CString(L"192.0.2.10"));
        EXPECT_EQ(dlg->CellText(0, 4), CString(L"02-00-00-00-00-0a"));
        EXPECT_EQ(dlg->CellText(0, 6), CString(L"192.0.2.1"));
        EXPECT_EQ(dlg->CellText(0, 7), T(L"IDC_AREADY_BIND"));
        EXPECT_EQ(dlg->CellText(1, 7), T(L"IDC_NO_BIND"));
        EXPECT_EQ(dlg->CellText(2, 7), T(L"IDC_AREADY_CONTROL"));
        CString tips, outside;
        dlg->GetDlgItemText(IDC_DEVICEMANAGE_TIPS, tips);
        outside.Format(T(L"IDC_DEVICEMANAGE_STATIC_TIPS5").GetString(), 1);
        EXPECT_EQ(tips, T(L"IDC_DEVICEMANAGE_STATIC_TIPS4") + L"3  " + outside);
        EXPECT_FALSE(m_cards.needFind);  // one card bound here, none open yet

        // The same set again: nothing is closed or restarted.
        const int closes = host.closes;
        // The found set equals the one kept in host.net, so this detection must leave the open
        // cards alone.
        dlg->SendMessage(WM_COMMAND, IDC_DEVICEMANAGE_TEST_DEVICE, 0);
        ASSERT_TRUE(Pump([&] { return !dlg->IsDetecting(); }));
        EXPECT_EQ(host.closes, closes);

        // A double click on the address column opens the address dialog, which the hook answers
        // with 192.0.2.21. The service is then asked with the old address first and the new one
        // second.
        dlg->OnGridDblClick(1, 5);
        EXPECT_EQ(m_cards.calls.back(), L"address 192.0.3.20 192.0.2.21");
        // The address change starts another detection; let it end before the binding dialog is
        // opened.
        ASSERT_TRUE(Pump([&] { return !dlg->IsDetecting(); }));
        dlg->SendMessage(WM_COMMAND, IDC_DEVICEMANAGE_NET_SETTING, 0);
        dlg->SendMessage(WM_CLOSE, 0, 0);
    });
    CDlgDeviceManage dlg(&host);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(sawBinding);
    // The close box stores nothing, the card type included.
    EXPECT_EQ(CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg").GetInt(L"SYSPAR", L"DevType", 0), 3);
    EXPECT_TRUE(host.usb.empty());
}

// The binding dialog: bind and unbind links, the failure boxes, deleting a
// saved record, and a redraw only when the count or a bind state changed.
TEST_F(DeviceSetupTest, BindingDialogBindsUnbindsAndDeletes)
{
    m_cards.found = {NetCard(10, 0, 0), NetCard(20, 1, 0)};
    // Two records of the same address, so the table has two rows and the delete link is tried on
    // the second.
    m_cards.bound = {NetCard(20, 1, 1).rec, NetCard(20, 1, 1).rec};
    m_cards.bindOk = false;
    kvt::SetModalDialogHook([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDlgRegisterCFG*>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->RefreshFound();
        QTableWidget* found = dlg->FoundTable();
        ASSERT_EQ(found->rowCount(), 2);
        EXPECT_EQ(found->item(0, 5)->text().toStdWString(), T(L"IDC_BIND").GetString());
        EXPECT_EQ(found->item(1, 4)->text().toStdWString(), T(L"IDC_AREADY_CONTROL").GetString());
        EXPECT_EQ(found->item(1, 5)->text().toStdWString(), T(L"IDC_UNBIND").GetString());
        EXPECT_EQ(dlg->BoundTable()->rowCount(), 2);

        // Column 5 holds the link. Row 0 is free and asks to bind, row 1 is bound and asks to
        // unbind; the service refuses both, which makes two boxes.
        dlg->OnFoundClick(0, 5);
        dlg->OnFoundClick(1, 5);
        dlg->OnFoundClick(0, 3);  // not a link: nothing
        ASSERT_EQ(m_cards.calls, (std::vector<std::wstring>{L"bind 192.0.2.10", L"unbind 192.0.2.20"}));
        ASSERT_EQ(m_boxes.size(), 2u);
        EXPECT_EQ(m_boxes[1], (T(L"IDC_UNBIND") + T(L"IDS_COMMAND_FAILURE")).GetString());

        // The fake's delete just logs the request, so the record is taken from its list
        // beforehand. The table still shows two rows when row 1 is clicked and drops to one when
        // it is read again.
        m_cards.bound.erase(m_cards.bound.begin());
        dlg->OnBoundClick(1, 4);
        EXPECT_EQ(m_cards.calls.back(), L"delete 192.0.2.20");
        EXPECT_EQ(dlg->BoundTable()->rowCount(), 1);

        // Unchanged states leave the rows alone; a new state redraws them.
        found->item(0, 0)->setText(QStringLiteral("mark"));
        // A redraw would overwrite the marker text, so its survival proves that the rows were left
        // alone.
        dlg->RefreshFound();
        EXPECT_EQ(found->item(0, 0)->text(), QStringLiteral("mark"));
        // State and flag change together, since the text for bound here needs both.
        m_cards.found[0].rec.bHaveBind = 1;
        m_cards.found[0].rec.m_bSameIp = 1;
        dlg->RefreshFound();
        EXPECT_EQ(found->item(0, 4)->text().toStdWString(), T(L"IDC_AREADY_BIND").GetString());
        dlg->SendMessage(WM_CLOSE, 0, 0);
    });
    // Creating the dialog already asks the service to look for cards, before DoModal; once the
    // dialog has closed the request is withdrawn.
    CDlgRegisterCFG dlg;
    EXPECT_TRUE(m_cards.needFind);
    dlg.DoModal();
    EXPECT_FALSE(m_cards.needFind);
}

}  // namespace

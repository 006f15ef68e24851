// The firmware update dialog driven as a user would, opened from the device
// manager on a simulated card: version, flash id and status read, an image
// chosen and written, the dialog kept open while the update runs.
#include <gtest/gtest.h>

#include <fstream>

#include "Button.h"
#include "DlgDeviceManage.h"
#include "DlgUpdateFpga.h"
#include "FileDialog.h"
#include "FrameCardService.h"
#include "Kernel.h"
#include "Lang.h"
#include "MarkTestEnv.h"
#include "MsgBox.h"
#include "SimCard.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

// Stands in for the program behind the device manager dialog. Closing, reopening and storing do
// nothing, so the simulated card the test opened stays open through the dialogs and its flash can
// still be read after them.
class CFpgaTestHost : public IDeviceSetupHost {
public:
    explicit CFpgaTestHost(CMarkMgr* mgr) : m_pMgr(mgr) {}
    CMarkMgr* GetSetupMarkMgr() override { return m_pMgr; }
    DevSetMap& LastUsbSet() override { return usb; }
    DevSetMap& LastNetSet() override { return net; }
    int ConnectedCount() override { return int(m_pMgr->GetAllDevices(0, 0).size()); }
    void CloseDevices() override {}
    void ReopenDevices() override {}
    void DeviceSetupStored(bool) override {}
    DevSetMap usb, net;

private:
    // Not owned: the test declares its manager before the host, so the manager outlives it.
    CMarkMgr* m_pMgr;
};

class DlgUpdateFpgaTest : public MarkTestEnv {
protected:
    // The handlers are global and capture locals of the test body. A failed ASSERT leaves the body
    // early, so they are cleared here, where no later test can call into variables that are gone.
    void TearDown() override
    {
        kvt::SetModalDialogHook(nullptr);
        kvt::SetMessageBoxHandler(nullptr);
        kvt::SetFileDialogHandler(nullptr);
        MarkTestEnv::TearDown();
    }
    static CString Text(const wchar_t* key) { return CLang::Instance()->GetString(key); }
    static CString ItemText(CWnd* dlg, int id)
    {
        CString s;
        dlg->GetDlgItemText(id, s);
        return s;
    }
};

TEST_F(DlgUpdateFpgaTest, ReachedFromTheDeviceManagerWritesAnImage)
{
    kvt::EnsureApplication();
    WriteSim(1);
    CMarkMgr mgr;
    int connected = 0;
    ASSERT_EQ(1, mgr.InitDevices(connected));
    const CString id = mgr.GetAllDevices()[0].strDevID;
    CFpgaTestHost host(&mgr);

    // 70000 bytes go past one 65536-byte sector, so the update has to erase two sectors and write
    // 274 pages, the last one only partly filled (273 * 256 = 69888, 112 bytes left).
    std::vector<BYTE> image(70000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = BYTE(i * 13);
    const std::string path = Folder() + "/new.rbf";
    // The stream is a temporary: it closes at the end of this statement, so the whole image is on
    // disk before the dialog opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    std::vector<std::wstring> filters, boxes;
    kvt::SetFileDialogHandler([&](const kvt::FileDialogRequest& r) {
        filters.push_back(r.filter);
        kvt::FileDialogAnswer a;
        a.result = IDOK;
        a.paths = {CString(path.c_str()).GetString()};
        return a;
    });
    kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });

    bool driven = false;
    // Called for both dialogs: the manager comes first, and its firmware command opens the update
    // dialog, which enters this hook again. An ASSERT in here only leaves the hook, so driven
    // tells the test body that the steps ran to their end.
    kvt::SetModalDialogHook([&](CDialog* d) {
        if (auto* mgrDlg = dynamic_cast<CDlgDeviceManage*>(d)) {
            // Each look for USB cards starts libusb afresh, the progress bar's
            // too: many seconds under ThreadSanitizer on a loaded machine.
            ASSERT_EQ(0u, kvt::WaitWhilePumping([&] { return !mgrDlg->IsDetecting(); }, 60000));
            mgrDlg->SendMessage(WM_COMMAND, IDC_DEVICEMANAGE_FIRMWARE, 0);
            mgrDlg->SendMessage(WM_CLOSE, 0, 0);
            return;
        }
        auto* dlg = dynamic_cast<CDlgUpdateFpga*>(d);
        ASSERT_NE(nullptr, dlg);
        // Atomic because the update sleeps on a thread other than the one driving the dialog.
        std::atomic<int> slept{0};
        std::atomic<bool> hold{true};  // busy polls wait while the test looks
        // Adds up the requested times instead of waiting them out. Only the 10 ms busy polls
        // block, and only while hold is set; on the dialog's own thread that loop could not end,
        // since hold is cleared there.
        dlg->m_sleep = [&](int ms) {
            slept += ms;
            while (ms == 10 && hold)
                Sleep(1);
        };
        dlg->SendMessage(WM_COMMAND, IDC_FPGA_READ_VERSION, 0);
        EXPECT_EQ(CString(L"10.13.1.20261214(0.10.0)"), ItemText(dlg, IDC_FPGA_VERSION));
        dlg->SendMessage(WM_COMMAND, IDC_FPGA_READ_FLASHID, 0);
        EXPECT_EQ(CString(L"202015"), ItemText(dlg, IDC_FPGA_FLASHID));
        dlg->SendMessage(WM_COMMAND, IDC_FPGA_READ_STATUS, 0);
        const auto checked = [&](int bit) {
            return static_cast<CButton*>(dlg->GetDlgItem(CDlgUpdateFpga::StatusCheckId(bit)))->GetCheck() ==
                   BST_CHECKED;
        };
        EXPECT_TRUE(checked(0));
        EXPECT_TRUE(checked(1));
        EXPECT_FALSE(checked(2));
        EXPECT_FALSE(dlg->IsProgressVisible());

        // The update: a slow flash keeps it running while the user tries to close.
        dlg->SendMessage(WM_COMMAND, IDC_FPGA_UPDATE, 0);
        ASSERT_TRUE(dlg->IsUpdating());
        // Zero is WAIT_OBJECT_0, the condition met before the timeout. The erase cannot get past
        // its busy poll while hold is set, so the checks below see a running update.
        EXPECT_EQ(0u, kvt::WaitWhilePumping(
                          [&] { return ItemText(dlg, IDC_FPGA_STATUS_LINE) == Text(L"IDS_FPGA_ERASING"); }, 10000));
        EXPECT_TRUE(dlg->IsProgressVisible());
        EXPECT_FALSE(dlg->GetDlgItem(IDCANCEL)->IsWindowEnabled());
        EXPECT_TRUE(dlg->GetDlgItem(IDC_FPGA_DEVICES)->IsWindowEnabled()) << "the list stays enabled";
        dlg->SendMessage(WM_CLOSE, 0, 0);
        dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
        EXPECT_FALSE(dlg->IsEnded());
        // Must come before the wait below, or the update would never leave its poll.
        hold = false;
        ASSERT_EQ(0u, kvt::WaitWhilePumping([&] { return !dlg->IsUpdating(); }, 20000));
        EXPECT_EQ(CFpgaUpdater::UPDATED, dlg->LastResult());
        CString done;
        done.Format(Text(L"IDC_STATIC_FPGA_VERSION").GetString(), Text(L"IDS_FPGA_UPDATE_DONE").GetString(),
                    L"10.13.1.20261214(0.10.0)");
        EXPECT_EQ(done, ItemText(dlg, IDC_FPGA_STATUS_LINE));
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(dlg->IsProgressVisible());
        EXPECT_TRUE(dlg->GetDlgItem(IDCANCEL)->IsWindowEnabled());
        EXPECT_TRUE(checked(0)) << "the status shown again";
        // One switch before writing and one after; the sum is of requested milliseconds, not of
        // time passed.
        EXPECT_GE(slept.load(), 4000) << "two image switches";
        driven = true;
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    {
        CDlgDeviceManage dlg(&host);
        dlg.DoModal();
    }
    ASSERT_TRUE(driven);
    // Exactly one entry: the file was asked for once.
    EXPECT_EQ((std::vector<std::wstring>{Text(L"IDS_FPGA_FILE_FILTER").GetString()}), filters);
    // The image starts at 0x100000, each byte with its bits reversed: byte 1 is 0x0D in the file
    // and 0xB0 in the flash.
    const std::vector<BYTE> flash = mgr.GetSimCard(id)->ReadFlash(0x100000, int(image.size()));
    for (size_t i = 0; i < image.size(); ++i)
        ASSERT_EQ(CFpgaUpdater::ReverseBits(image[i]), flash[i]) << i;
}

}  // namespace

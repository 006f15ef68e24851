// The firmware update's exchanges with a simulated card: the page packets,
// the sector and page counts by image size, the files that are no image,
// the image landing bit-reversed in the flash, the refusals that leave the
// flash untouched, a flash that stays busy, and the failure reason shown
// after a reconfiguration.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "FpgaUpdater.h"
#include "Lang.h"
#include "MarkTestEnv.h"
#include "SimCard.h"

namespace {

class FpgaUpdaterTest : public MarkTestEnv {
protected:
    void SetUp() override
    {
        MarkTestEnv::SetUp();
        WriteSim(1);
        int connected = 0;
        ASSERT_EQ(1, m_mgr.InitDevices(connected));
        m_id = m_mgr.GetAllDevices()[0].strDevID;
        m_card = m_mgr.GetSimCard(m_id);
        m_ui.progress = [this](int p) { m_progress.push_back(p); };
        m_ui.status = [this](const CString& t) { m_status.push_back(t); };
        m_ui.selectFile = [this](CString& path) {
            path = m_file;
            return !m_file.IsEmpty();
        };
        m_ui.confirm = [this](const CString& t) {
            m_questions.push_back(t);
            return true;
        };
        m_ui.tell = [this](const CString& t) { m_boxes.push_back(t); };
    }
    CFpgaUpdater Updater()
    {
        CFpgaUpdater u(m_mgr, m_id);
        u.m_sleep = [this](int ms) { m_slept += ms; };
        return u;
    }
    // An image file of n bytes (i * 7 + 1 each) at name.
    std::vector<BYTE> WriteImage(const std::string& name, size_t n)
    {
        std::vector<BYTE> bytes(n);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = BYTE(i * 7 + 1);
        std::ofstream(Folder() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(n));
        m_file = CString((Folder() + "/" + name).c_str());
        return bytes;
    }
    static CString Text(const wchar_t* key) { return CLang::Instance()->GetString(key); }

    CMarkMgr m_mgr;
    CString m_id, m_file;
    CSimCard* m_card = nullptr;
    tagFpgaUpdateUi m_ui;
    std::vector<int> m_progress;
    std::vector<CString> m_status, m_questions, m_boxes;
    long long m_slept = 0;
};

TEST_F(FpgaUpdaterTest, PagesCarryTheirAddressAndBitReversedBytes)
{
    const struct {
        BYTE in, out;
    } bits[] = {{0x01, 0x80}, {0x0F, 0xF0}, {0xA5, 0xA5}, {0x00, 0x00}, {0xC0, 0x03}};
    for (const auto& b : bits)
        EXPECT_EQ(b.out, CFpgaUpdater::ReverseBits(b.in)) << int(b.in);

    const std::vector<BYTE> image(300, 0x11);
    const auto p0 = CFpgaUpdater::BuildPage(image, 0);
    const auto p1 = CFpgaUpdater::BuildPage(image, 1);
    EXPECT_EQ((std::vector<BYTE>{0x01, 0x32, 0x00, 0x10, 0x00, 0x00}), std::vector<BYTE>(p0.begin(), p0.begin() + 6));
    EXPECT_EQ((std::vector<BYTE>{0x01, 0x32, 0x00, 0x10, 0x01, 0x00}), std::vector<BYTE>(p1.begin(), p1.begin() + 6));
    EXPECT_EQ(0x11, p0[261]);
    EXPECT_EQ(0x11, p1[6 + 43]);
    EXPECT_EQ(0xFF, p1[6 + 44]) << "past the image end";

    const tagOrvCMD erase = CFpgaUpdater::Command(0x0131, 0x110000);
    EXPECT_EQ((std::vector<BYTE>{0x01, 0x31, 0x00, 0x11, 0x00, 0x00, 0, 0}),
              std::vector<BYTE>(erase.byData, erase.byData + 8));
    EXPECT_STREQ(L"IDS_FPGA_CHECK5", CFpgaUpdater::ReasonKey(0x28));
    EXPECT_STREQ(L"", CFpgaUpdater::ReasonKey(0x03));
}

// An image covers its sectors and pages and no more; one shorter than a
// sector (no image the card boots) or longer than the application area is
// refused before the card is touched.
TEST_F(FpgaUpdaterTest, ImageSizesGiveTheirSectorsAndPages)
{
    const struct {
        size_t bytes;
        int erases, pages;
        CFpgaUpdater::Result result;
        const wchar_t* box;  // the refusal's text key
    } table[] = {
        {0, 0, 0, CFpgaUpdater::STOPPED, L"IDS_FPGA_ERR_TOO_SMALL"},
        {1, 0, 0, CFpgaUpdater::STOPPED, L"IDS_FPGA_ERR_TOO_SMALL"},
        {65535, 0, 0, CFpgaUpdater::STOPPED, L"IDS_FPGA_ERR_TOO_SMALL"},
        {65536, 1, 256, CFpgaUpdater::UPDATED, nullptr},
        {70001, 2, 274, CFpgaUpdater::UPDATED, nullptr},
        {1048576, 16, 4096, CFpgaUpdater::UPDATED, nullptr},  // the whole area, to the flash's end
        {1048577, 0, 0, CFpgaUpdater::STOPPED, L"IDS_FPGA_ERR_TOO_LARGE"},
    };
    for (const auto& t : table) {
        m_boxes.clear();
        m_card->SetFpgaStatus(0x03);
        const int erases = m_card->GetFactoryCount(0x0131), pages = m_card->GetFactoryCount(0x0132);
        const int reconfigs = m_card->GetFactoryCount(0x0141);
        const std::vector<BYTE> image = WriteImage("image.rbf", t.bytes);
        EXPECT_EQ(t.result, Updater().Update(m_ui)) << t.bytes;
        EXPECT_EQ(t.erases, m_card->GetFactoryCount(0x0131) - erases) << t.bytes;
        EXPECT_EQ(t.pages, m_card->GetFactoryCount(0x0132) - pages) << t.bytes;
        if (t.result == CFpgaUpdater::UPDATED) {
            const std::vector<BYTE> flash = m_card->ReadFlash(0x100000, int(t.bytes) + 256);
            for (size_t i = 0; i < t.bytes; ++i)
                ASSERT_EQ(CFpgaUpdater::ReverseBits(image[i]), flash[i]) << i;
            for (size_t i = t.bytes; i < flash.size(); ++i)
                ASSERT_EQ(0xFF, flash[i]) << i;
            EXPECT_EQ(100, m_progress.back());
            CString done;
            done.Format(Text(L"IDC_STATIC_FPGA_VERSION").GetString(), Text(L"IDS_FPGA_UPDATE_DONE").GetString(),
                        L"10.13.1.20261214(0.10.0)");
            EXPECT_EQ(done, m_status.back());
            EXPECT_TRUE(m_boxes.empty());
        } else {
            EXPECT_EQ((std::vector<CString>{Text(t.box)}), m_boxes) << t.bytes;
            EXPECT_EQ(reconfigs, m_card->GetFactoryCount(0x0141)) << "still running its application";
        }
    }
    EXPECT_EQ(0, m_slept % 10);
}

// Only a regular file is an image: a pipe is never waited on, a device never
// read without end, a link to one counts as what it points to.
TEST_F(FpgaUpdaterTest, OnlyARegularFileIsAnImage)
{
    const std::string fifo = Folder() + "/fifo.rbf", toRandom = Folder() + "/random.rbf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/urandom", toRandom.c_str()), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), toRandom, Folder()}) {
        m_file = CString(path.c_str());
        m_boxes.clear();
        const int erases = m_card->GetFactoryCount(0x0131), switches = m_card->GetFactoryCount(0x0141);
        EXPECT_EQ(CFpgaUpdater::FAILED, Updater().Update(m_ui)) << path;
        EXPECT_EQ((std::vector<CString>{Text(L"IDS_FPGA_ERR_FILE")}), m_boxes) << path;
        EXPECT_EQ(erases, m_card->GetFactoryCount(0x0131)) << path;
        EXPECT_EQ(switches, m_card->GetFactoryCount(0x0141)) << path;
    }
}

TEST_F(FpgaUpdaterTest, RefusalsAndFailuresLeaveTheFlashOrSayWhy)
{
    // A readable image goes in first, so a refusal shows as an untouched flash.
    WriteImage("good.rbf", 70000);
    ASSERT_EQ(CFpgaUpdater::UPDATED, Updater().Update(m_ui));
    const std::vector<BYTE> before = m_card->ReadFlash(0x100000, 2000);
    const int erases = m_card->GetFactoryCount(0x0131);

    // A missing file: nothing erased, the flash as it was.
    m_file = CString((Folder() + "/missing.rbf").c_str());
    m_boxes.clear();
    EXPECT_EQ(CFpgaUpdater::FAILED, Updater().Update(m_ui));
    EXPECT_EQ((std::vector<CString>{Text(L"IDS_FPGA_ERR_FILE")}), m_boxes);
    EXPECT_EQ(before, m_card->ReadFlash(0x100000, 2000));
    EXPECT_EQ(erases, m_card->GetFactoryCount(0x0131));

    // A card already in factory mode gets no reconfiguration before writing;
    // the version and flash id it answers raise no question.
    WriteImage("other.rbf", 65536);
    m_card->SetFpgaStatus(0x02);
    const int reconfigs = m_card->GetFactoryCount(0x0141);
    EXPECT_EQ(CFpgaUpdater::UPDATED, Updater().Update(m_ui));
    EXPECT_EQ(reconfigs + 1, m_card->GetFactoryCount(0x0141)) << "only the one after writing";
    EXPECT_TRUE(m_questions.empty());

    // A flash that stays busy: the update ends with a failure text, bounded.
    m_card->SetFlashBusyPolls(-1, 0);
    m_boxes.clear();
    m_slept = 0;
    CFpgaUpdater stuck = Updater();
    stuck.m_nErasePolls = 50;
    EXPECT_EQ(CFpgaUpdater::FAILED, stuck.Update(m_ui));
    EXPECT_EQ((std::vector<CString>{Text(L"IDS_FPGA_ERR_BUSY")}), m_boxes);
    EXPECT_LE(m_slept, 50 * 10 + 4000);

    // A card gone: the command named, nothing claimed.
    m_card->SetFlashBusyPolls(1, 0);
    m_card->SetConnected(false);
    m_boxes.clear();
    EXPECT_EQ(CFpgaUpdater::FAILED, Updater().Update(m_ui));
    CString text;
    text.Format(Text(L"IDS_FPGA_ERR_COMMAND").GetString(), 0x0140);
    EXPECT_EQ((std::vector<CString>{text}), m_boxes);
    m_card->SetConnected(true);

    // Cancelling the file choice still shows the outcome: bits 3 and 5 set
    // in factory mode name the cause of bit 5 only.
    m_file.Empty();
    m_card->SetFpgaStatus(0x28);
    m_boxes.clear();
    EXPECT_EQ(CFpgaUpdater::CANCELLED, Updater().Update(m_ui));
    CString reason;
    reason.Format(Text(L"IDC_STATIC_UPDATE_FAILURE_REASON").GetString(), Text(L"IDS_FPGA_CHECK5").GetString());
    EXPECT_EQ((std::vector<CString>{reason}), m_boxes);
}

}  // namespace

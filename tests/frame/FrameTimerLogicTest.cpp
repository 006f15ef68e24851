/*
 * Drives the frame's timer handling without real timers. The fixture supplies callbacks that write
 * each request into a text log, so a test can compare both what was asked for and in which order.
 * The backup tests work on real files in a temporary program folder and compare the copies byte
 * for byte.
 */
#include <gtest/gtest.h>

#include "CoreTestFolder.h"
#include "FrameTimerLogic.h"

using namespace coretest;

namespace {

class FrameTimerLogicTest : public ProgramFolderTest {
protected:
    CFrameTimerLogic MakeLogic()
    {
        // The callbacks capture the fixture, so the returned logic must not outlive the test. The
        // permission is read at each call, which lets a test change it after the logic is made.
        CFrameTimerLogic::Callbacks callbacks;
        callbacks.setTimer = [this](UINT_PTR id, UINT ms) {
            m_calls.push_back(kvt::FormatA("set %u %u", unsigned(id), ms));
        };
        callbacks.killTimer = [this](UINT_PTR id) { m_calls.push_back(kvt::FormatA("kill %u", unsigned(id))); };
        callbacks.isAutoSaveAllowed = [this] { return m_autoSaveAllowed; };
        callbacks.checkAutoSaves = [this] { m_calls.push_back("check auto-saves"); };
        callbacks.pollTcp = [this] { m_calls.push_back("poll"); };
        return CFrameTimerLogic(callbacks);
    }

    std::vector<std::string> m_calls;
    bool m_autoSaveAllowed = false;
};

TEST_F(FrameTimerLogicTest, AutoSaveAndPollTimers)
{
    CFrameTimerLogic logic = MakeLogic();
    logic.OnTimer(ID_TIMER_AUTOSAVE);
    EXPECT_TRUE(m_calls.empty()) << "auto-save not allowed";
    m_autoSaveAllowed = true;
    logic.OnTimer(ID_TIMER_AUTOSAVE);
    logic.OnTimer(ID_TIMER_TCP_POLL);
    logic.OnTimer(4242);
    // The allowed auto-save tick runs the check and then stops its own timer; the refused one left
    // it running. The poll timer is not stopped, and the unknown id 4242 leaves no entry.
    EXPECT_EQ(m_calls, (std::vector<std::string>{"check auto-saves", "kill 1000", "poll"}));
}

TEST_F(FrameTimerLogicTest, BackupCopiesOnlyCompleteFiles)
{
    // The spaces around the first equals sign would be lost if the backup rewrote the file instead
    // of copying its bytes.
    const std::string complete = "[FileBegin]\r\n[S]\r\nk = 1\r\n[FileEnd]\r\n";
    WriteBytes(At("config/KvtCAD.cfg"), complete);
    WriteBytes(At("config/ZdcPar.cfg"), "[FileBegin]\r\n[S]\r\nk=cut sho");  // an interrupted write
    WriteBytes(At("config/AutoSave/ZdcPar.cfg"), "[FileBegin]\r\n[S]\r\nk=last good\r\n[FileEnd]\r\n");
    WriteBytes(At("config/plain.ini"), "[S]\r\nk=1\r\n");
    WriteBytes(At("config/empty.cfg"), "");
    WriteBytes(At("config/sub/inner.cfg"), complete);

    CFrameTimerLogic logic = MakeLogic();
    logic.OnTimer(ID_TIMER_CFG_BACKUP);
    // The timer is stopped and set again with the delay for the next pass, 300000 ms or five
    // minutes.
    EXPECT_EQ(m_calls, (std::vector<std::string>{"kill 113", "set 113 300000"}));
    EXPECT_EQ(ReadBytes(At("config/AutoSave/KvtCAD.cfg")), complete);
    EXPECT_EQ(ReadBytes(At("config/AutoSave/ZdcPar.cfg")), "[FileBegin]\r\n[S]\r\nk=last good\r\n[FileEnd]\r\n")
        << "the last complete copy stays";
    EXPECT_FALSE(Exists(At("config/AutoSave/plain.ini")));
    EXPECT_FALSE(Exists(At("config/AutoSave/empty.cfg")));
    EXPECT_FALSE(Exists(At("config/AutoSave/sub")));
    EXPECT_FALSE(Exists(At("config/AutoSave/inner.cfg")));
    EXPECT_EQ(ReadBytes(At("config/KvtCAD.cfg")), complete) << "the pass writes no configuration file";

    // A newer complete file replaces the older copy.
    const std::string newer = "[FileBegin]\r\n[S]\r\nk=2\r\n[FileEnd]\r\n";
    WriteBytes(At("config/KvtCAD.cfg"), newer);
    EXPECT_EQ(logic.BackupConfigFiles(), CFrameTimerLogic::kBackupPeriodMs);
    EXPECT_EQ(ReadBytes(At("config/AutoSave/KvtCAD.cfg")), newer);
}

TEST_F(FrameTimerLogicTest, BackupFolderFailureRetriesAfterAMinute)
{
    WriteBytes(At("config/KvtCAD.cfg"), "[FileBegin]\r\n[S]\r\nk=1\r\n[FileEnd]\r\n");
    // A plain file of that name keeps the folder from being created, so the pass fails and the
    // timer is set to 60000 ms instead.
    WriteBytes(At("config/AutoSave"), "a file where the folder belongs");
    CFrameTimerLogic logic = MakeLogic();
    logic.OnTimer(ID_TIMER_CFG_BACKUP);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"kill 113", "set 113 60000"}));
    EXPECT_NE(ReadWholeRunLog().find("]Failed to Create configAutoSave\r\n"), std::string::npos);

    std::filesystem::remove(At("config/AutoSave"));
    // With the source folder gone as well, the direct call returns the same short retry delay.
    std::filesystem::remove_all(At("config"));
    EXPECT_EQ(logic.BackupConfigFiles(), CFrameTimerLogic::kBackupRetryMs) << "no configuration folder";
}

}  // namespace

/*
 * Drives CLogger against real files in a program folder made for the test and checks the bytes
 * that end up in Log/yyyymmdd/run.log. A test writes the settings file and sets the clock first,
 * then makes a logger, which takes its level, retention and daily cap from that file. Lines are
 * logged, and the day's file or the list of day folders is read back. The clock stands still
 * between settings, so stamps can be compared exactly. Later tests add threads, two loggers on one
 * file, a killed process, and obstacles placed where the file goes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "CoreTestFolder.h"
#include "Format.h"
#include "Logger.h"

using namespace coretest;

namespace {

// The defaults give noon, and fields not set here, such as the day of the week, stay zero.
SYSTEMTIME Local(WORD y, WORD mo, WORD d, WORD h = 12, WORD mi = 0, WORD s = 0, WORD ms = 0)
{
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

class LoggerTest : public ProgramFolderTest {
protected:
    // The second argument is an index into the retention table, not a number of days: 2 stands for
    // 15 days. Call this before making the logger that is to use the settings. The whole file is
    // replaced, so a setting not named here is gone afterwards.
    void SetConfig(int level, int leaveDayIndex)
    {
        WriteBytes(At("config/KvtCAD.cfg"), kvt::FormatA("[FileBegin]\r\n[SYSPAR]\r\nILOGLEAVEDAY=%d\r\n"
                                                         "ILOGLEVEL=%d\r\n[FileEnd]\r\n",
                                                         leaveDayIndex, level));
    }
    // Takes local time because stamps and folder names are local; the conversion makes the
    // expected text the same in any time zone.
    void SetClock(const SYSTEMTIME& local) { kvt::SetClockForTests(kvt::LocalTimeToUtcMs(local)); }
    std::string DayLog(const std::string& day) { return ReadBytes(At("Log/" + day + "/run.log")); }
    std::vector<std::string> LogFolders()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(At("Log")))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order. Sorted, the yyyymmdd names stand in date
        // order, which the tests rely on when they look at the first and last entries.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Days do not carry into the next month, so firstDay + count - 1 must still be a day of the
    // given month.
    void MakeDayFolders(int year, int month, int firstDay, int count)
    {
        for (int i = 0; i < count; ++i)
            WriteBytes(At(kvt::FormatA("Log/%04d%02d%02d/run.log", year, month, firstDay + i)), "old\r\n");
    }
};

TEST_F(LoggerTest, SettingsAndLevels)
{
    {
        CLogger defaults;
        EXPECT_EQ(defaults.GetLevel(), 2);
        EXPECT_EQ(defaults.GetLeaveDays(), 99999);
    }
    SetConfig(1, 2);
    SetClock(Local(2026, 3, 1, 8, 9, 10, 7));
    CLogger log;
    EXPECT_EQ(log.GetLevel(), 1);
    EXPECT_EQ(log.GetLeaveDays(), 15);
    // At level 1 the level 2 line is dropped, and so is LogText, which counts as level 2. After
    // SetLevel(3) a level 3 line passes and a level 4 line does not, so two of the five calls
    // leave a line.
    log.Log(1, L"one %d", 1);
    log.Log(2, L"two");
    log.LogText(L"text at level 2");
    log.SetLevel(3);
    log.Log(3, L"three %s", L"wide");
    log.Log(4, L"four");
    EXPECT_EQ(DayLog("20260301"), "[2026-03-01 08:09:10.007]one 1\r\n[2026-03-01 08:09:10.007]three wide\r\n");

    // Indexes 0 to 4 have an entry; on either side of them the answer is -1, which is not a number
    // of days.
    const int table[][2] = {{0, 1}, {1, 7}, {2, 15}, {3, 30}, {4, 99999}, {5, -1}, {-1, -1}};
    for (const auto& row : table)
        EXPECT_EQ(CLogger::LeaveDaysOfIndex(row[0]), row[1]);
    log.SetLeaveDayIndex(3);
    EXPECT_EQ(log.GetLeaveDays(), 30);
    log.SetLeaveDayIndex(7);
    EXPECT_EQ(log.GetLeaveDays(), 30) << "an index outside the table changes nothing";
    // A new logger has no earlier value to keep, so here index 9 gives the default, unlike
    // SetLeaveDayIndex above.
    SetConfig(2, 9);
    EXPECT_EQ(CLogger().GetLeaveDays(), 99999) << "an unknown index keeps every folder";
}

// The logger reads its settings from a file whose damage is logged: by the
// logger being made (the process-wide one would be made again from within its
// own making), with the backup copy's settings.
TEST_F(LoggerTest, DamageOfItsOwnSettingsIsLoggedByTheLoggerBeingMade)
{
    // The length 40 is 13 + 10 + 16 characters of text plus the zero byte. Without it the string
    // would end before the zero, and the file would not hold the damage the test looks for.
    WriteBytes(At("config/KvtCAD.cfg"), std::string("[FileBegin]\r\n[SYSPAR]\r\nILOGLEAVEDAY=0\r\n\0", 40));
    // The damaged file says index 0 (1 day) and the backup index 3 (30 days), so the retention
    // read below tells which of them was used.
    WriteBytes(At("config/AutoSave/KvtCAD.cfg"), "[FileBegin]\r\n[SYSPAR]\r\nILOGLEAVEDAY=3\r\n[FileEnd]\r\n");
    SetClock(Local(2026, 5, 4));
    CLogger log;
    EXPECT_EQ(log.GetLeaveDays(), 30) << "the backup's settings";
    const std::string text = DayLog("20260504");
    EXPECT_NE(text.find("holds zero bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("its backup copy"), std::string::npos) << text;
}

TEST_F(LoggerTest, LineFormatAndDayFolders)
{
    SetClock(Local(2026, 12, 31, 23, 59, 59, 999));
    CLogger log;
    log.Log(2, L"before %s", L"midnight");
    // A line feed inside a message is written as CR LF, and the line's own end is added after it.
    // That is why the LogText line below, which ends in a line feed, is followed by two CR LF.
    log.Log(2, L"first\nsecond");
    log.LogText(L"100%s unformatted\n");
    // One millisecond after the last stamp the date is another one, and the same logger has to
    // move on to a new day folder.
    SetClock(Local(2027, 1, 1, 0, 0, 0, 0));
    log.Log(1, L"after");
    EXPECT_EQ(DayLog("20261231"),
              "[2026-12-31 23:59:59.999]before midnight\r\n"
              "[2026-12-31 23:59:59.999]first\r\nsecond\r\n"
              "[2026-12-31 23:59:59.999]100%s unformatted\r\n\r\n");
    EXPECT_EQ(DayLog("20270101"), "[2027-01-01 00:00:00.000]after\r\n");

    // Messages are cut at 2046 characters; LogText has no limit.
    log.Log(2, L"%s", std::wstring(5000, L'x').c_str());
    log.LogText(std::wstring(5000, L'y').c_str());
    const std::string text = DayLog("20270101");
    // The bracket before and the line end after the run fix its length: 2045 or 2047 letters would
    // not be found.
    EXPECT_NE(text.find("]" + std::string(2046, 'x') + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("]" + std::string(5000, 'y') + "\r\n"), std::string::npos);
}

TEST_F(LoggerTest, RetentionKeepsTheNewestDayFolders)
{
    struct Case {
        int index;
        size_t keptDays;
    };
    // The number counts folders, today's included, not calendar days. With 7, today's folder and
    // the six from 20260516 to 20260521 stay, although all six are more than a week older than 1
    // June. Index 4 removes nothing: 21 old folders and today's make 22.
    for (const Case c : {Case{0, 1}, Case{1, 7}, Case{2, 15}, Case{4, 22}}) {
        SCOPED_TRACE(c.index);
        std::filesystem::remove_all(At("Log"));
        MakeDayFolders(2026, 5, 1, 21);              // 20260501 .. 20260521
        WriteBytes(At("Log/backup/keep.txt"), "x");  // not a day folder: never counted or removed
        WriteBytes(At("Log/2026-05/keep.txt"), "x");
        SetConfig(2, c.index);
        SetClock(Local(2026, 6, 1));
        CLogger log;
        log.Log(2, L"today");
        std::vector<std::string> days = LogFolders();
        // The hyphen sorts before the digits and letters sort after them, so the two folders that
        // are not days stand at the ends and can be taken off before the days are counted.
        EXPECT_EQ(days.front(), "2026-05");
        EXPECT_EQ(days.back(), "backup");
        days.erase(days.begin());
        days.pop_back();
        ASSERT_EQ(days.size(), c.keptDays);
        EXPECT_EQ(days.back(), "20260601");
        // With one day kept there is no folder before today's, and size() - 2 would wrap round.
        if (c.keptDays > 1) {
            EXPECT_EQ(days[days.size() - 2], "20260521") << "the oldest go first";
        }
    }
}

TEST_F(LoggerTest, TodaysFolderIsNeverRemoved)
{
    // Folders dated after today (a clock set back) sort after today's.
    MakeDayFolders(2026, 7, 1, 3);
    SetConfig(2, 0);
    SetClock(Local(2026, 6, 1));
    CLogger log;
    log.Log(2, L"today");
    // The one day to be kept goes to the newest name, 20260703. Today's folder sorts before it and
    // would be removed by count alone, but stays as a second one.
    EXPECT_EQ(LogFolders(), (std::vector<std::string>{"20260601", "20260703"}));
    EXPECT_EQ(DayLog("20260601"), "[2026-06-01 12:00:00.000]today\r\n");
}

TEST_F(LoggerTest, CleanUpRunsOncePerDay)
{
    SetConfig(2, 0);
    SetClock(Local(2026, 6, 1, 10));
    CLogger log;
    log.Log(2, L"first line cleans");
    MakeDayFolders(2026, 5, 1, 2);
    log.Log(2, L"same day: no clean-up");
    // Two May folders and today's: the old ones were made after the day's clean-up and are left
    // alone, even though one day is to be kept.
    EXPECT_EQ(LogFolders().size(), 3u);

    SetClock(Local(2026, 6, 2, 10, 0, 1));  // a day and a second later
    log.Log(2, L"re-enables the clean-up");
    // The new day's first line adds its folder to the three and removes nothing. The clean-up
    // comes with the line after it, so a test that wants to see it on a later day must log twice.
    EXPECT_EQ(LogFolders().size(), 4u);
    log.Log(2, L"cleans");
    EXPECT_EQ(LogFolders(), (std::vector<std::string>{"20260602"}));
}

TEST_F(LoggerTest, DoubleByteFolderNamesAreCleanedUp)
{
    kvt::SetAnsiCodePage("CP936");
    const std::string folder = At("激光程序");
    SetCoreProgramFolderForTests(Wide(folder));
    std::filesystem::create_directories(folder + "/config");
    // The file inside has a double-byte name as well, and a folder can be removed only when it is
    // empty, so the clean-up has to cope with both names.
    for (int day = 1; day <= 3; ++day)
        WriteBytes(folder + kvt::FormatA("/Log/202601%02d/日志.log", day), "old");
    WriteBytes(folder + "/config/KvtCAD.cfg", "[FileBegin]\r\n[SYSPAR]\r\nILOGLEAVEDAY=0\r\n[FileEnd]\r\n");
    SetClock(Local(2026, 2, 1));
    CLogger log;
    log.Log(2, L"标记完成");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/Log"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"20260201"});
    const std::string line = ReadBytes(folder + "/Log/20260201/run.log");
    // The message is written in the ANSI code page set above, not in UTF-8; the stamp is ASCII and
    // has the same bytes in either.
    EXPECT_EQ(line, "[2026-02-01 12:00:00.000]" + kvt::EncodeCodePage(936, L"标记完成") + "\r\n");
}

TEST_F(LoggerTest, ManyThreadsLoseAndTearNoLine)
{
    SetClock(Local(2026, 8, 8));
    CLogger log;
    const int kThreads = 8, kLines = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run; the logger is
        // shared by reference and outlives them, as they are joined below.
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log.Log(2, L"thread %02d line %04d %s", t, i, std::wstring(60, L'a' + t).c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::string text = DayLog("20260808");
    std::set<std::string> seen;
    size_t start = 0, lines = 0;
    const std::string stamp = "[2026-08-08 12:00:00.000]";
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2, ++lines) {
        const std::string line = text.substr(start, end - start);
        // A torn line stops the test here, before the fixed offsets below are applied to it.
        ASSERT_EQ(line.compare(0, stamp.size(), stamp), 0) << line;
        // After the stamp come "thread " (7 characters), two digits, " line " and four digits, 19
        // in all, then a space. So the thread number is at 7, the filling starts at 20, and the
        // first 19 characters name the line. Thread 3 must be followed by sixty times d.
        const int t = std::stoi(line.substr(stamp.size() + 7, 2));
        EXPECT_EQ(line.substr(stamp.size() + 20), std::string(60, static_cast<char>('a' + t))) << line;
        seen.insert(line.substr(stamp.size(), 19));
    }
    // Nothing may follow the last line end. With 8 * 250 = 2000 lines and as many different names,
    // no line is missing and none is there twice.
    EXPECT_EQ(start, text.size());
    EXPECT_EQ(lines, static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

}  // namespace

namespace {

// A line is in the file when Log returns: a kill or crash right after it
// loses nothing (the lines a run log is read for are the last ones).
TEST_F(LoggerTest, LinesAreInTheFileWhenTheProcessIsKilledRightAfterLogging)
{
    SetClock(Local(2026, 8, 10));
    // The logger is not deleted in the child, so no destructor can write out what was held back:
    // each call must have put its own line into the file.
    ASSERT_TRUE(RunInChildThenKill([] {
        CLogger* const log = new CLogger;  // alive at the kill, as the program's is
        log->Log(2, L"request %d", 1);
        log->LogText(L"reply 1");
        log->Log(1, L"the last line before the kill");
    }));
    EXPECT_EQ(DayLog("20260810"),
              "[2026-08-10 12:00:00.000]request 1\r\n"
              "[2026-08-10 12:00:00.000]reply 1\r\n"
              "[2026-08-10 12:00:00.000]the last line before the kill\r\n");
}

TEST_F(LoggerTest, DayFileRemovedWhileOpenIsMadeAgain)
{
    SetClock(Local(2026, 9, 1));
    CLogger log;
    log.Log(2, L"first");
    // A removed file still takes writes through a descriptor that is open on it. Unless the logger
    // looks at the path again, the second line would go into a file that has no name any more.
    std::filesystem::remove_all(At("Log"));  // a user or another process cleans the folder
    kvt::SetClockOffsetForTests(1500);       // the next look at the file is due
    log.Log(2, L"second");
    // The first line went with the removed file. The stamp shows the offset of 1500 ms added to
    // the clock set above.
    EXPECT_EQ(DayLog("20260901"), "[2026-09-01 12:00:01.500]second\r\n");
}

TEST_F(LoggerTest, TwoWritersOfOneFileTearNoLine)
{
    // Two loggers with their own descriptors and locks, as two processes have.
    SetClock(Local(2026, 8, 9));
    CLogger first, second;
    const int kLines = 400;
    auto write = [kLines](CLogger* log, wchar_t c) {
        for (int i = 0; i < kLines; ++i)
            log->Log(2, L"%s", std::wstring(300, c).c_str());
    };
    std::thread a(write, &first, L'a'), b(write, &second, L'b');
    a.join();
    b.join();
    const std::string text = DayLog("20260809");
    const std::string stamp = "[2026-08-09 12:00:00.000]";
    size_t start = 0, lines = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2, ++lines) {
        const std::string body = text.substr(start + stamp.size(), end - start - stamp.size());
        // The two writers may alternate in any order, but a line must be 300 times one letter. A
        // mixed or shortened line fails here, and a lost one shows in the count of 800.
        ASSERT_TRUE(body == std::string(300, 'a') || body == std::string(300, 'b')) << lines;
    }
    EXPECT_EQ(lines, 2u * kLines);
}

TEST_F(LoggerTest, ADaysFileStopsAtItsCapWithOneNotice)
{
    WriteBytes(At("config/KvtCAD.cfg"), "[FileBegin]\r\n[SYSPAR]\r\nILOGDAYMAXMB=1\r\n[FileEnd]\r\n");
    SetClock(Local(2026, 10, 1));
    CLogger log;
    EXPECT_EQ(log.GetMaxDayBytes(), 1024 * 1024);
    // With 25 bytes of stamp and 2 of line end each line takes 1027 bytes. 1021 of them fit into
    // 1048576 bytes, so the 1500 calls run well past the cap.
    const std::wstring line(1000, L'z');
    for (int i = 0; i < 1500; ++i)
        log.LogText(line.c_str());
    const std::string text = DayLog("20261001");
    // The 200 bytes leave room for the notice on top of the cap. The lower limit allows less than
    // two lines of 1027 bytes to be missing, so stopping early fails as well.
    EXPECT_LE(text.size(), 1024u * 1024u + 200u);
    EXPECT_GT(text.size(), 1024u * 1024u - 2000u);
    const size_t notice = text.find("reached its cap of 1 MB");
    ASSERT_NE(notice, std::string::npos);
    EXPECT_EQ(text.find("reached its cap", notice + 1), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    // The next day starts afresh; the day folders are kept as the retention says.
    SetClock(Local(2026, 10, 2));
    log.Log(1, L"new day");
    EXPECT_EQ(DayLog("20261002"), "[2026-10-02 12:00:00.000]new day\r\n");
    EXPECT_EQ(LogFolders().size(), 2u);

    // This rewrites the settings without ILOGDAYMAXMB, so the next logger uses the default cap.
    SetConfig(2, 4);
    EXPECT_EQ(CLogger().GetMaxDayBytes(), int64_t{CLogger::DEFAULT_DAY_MAX_MB} * 1024 * 1024);
    WriteBytes(At("config/KvtCAD.cfg"), "[FileBegin]\r\n[SYSPAR]\r\nILOGDAYMAXMB=0\r\n[FileEnd]\r\n");
    EXPECT_EQ(CLogger().GetMaxDayBytes(), 0) << "0: no cap";
}

// A flood of routine lines fills the day's cap; the warnings and errors that
// follow are still written, up to twice the cap.
TEST_F(LoggerTest, WarningsAndErrorsAreWrittenPastTheCap)
{
    WriteBytes(At("config/KvtCAD.cfg"), "[FileBegin]\r\n[SYSPAR]\r\nILOGDAYMAXMB=1\r\n[FileEnd]\r\n");
    SetClock(Local(2026, 10, 1));
    CLogger log;
    const std::wstring line(1000, L'z');
    for (int i = 0; i < 1100; ++i)
        log.LogText(line.c_str());
    // The cap depends on the level: 1 and 0 are still written, while 2 is dropped as LogText's
    // lines are.
    log.Log(1, L"refused after the cap");
    log.Log(0, L"failed after the cap");
    log.Log(2, L"routine after the cap");
    std::string text = DayLog("20261001");
    EXPECT_NE(text.find("reached its cap of 1 MB"), std::string::npos);
    EXPECT_NE(text.find("]refused after the cap\r\n"), std::string::npos);
    EXPECT_NE(text.find("]failed after the cap\r\n"), std::string::npos);
    EXPECT_EQ(text.find("routine after the cap"), std::string::npos);

    // Warnings too stop at twice the cap, with one notice.
    const std::wstring warning(1000, L'w');
    for (int i = 0; i < 1100; ++i)
        log.Log(1, L"%ls", warning.c_str());
    // Made longer than the warnings before it, so it cannot slip into a few bytes left under the
    // limit, as a short line might.
    log.Log(1, L"one warning too many %ls", warning.c_str());
    text = DayLog("20261001");
    EXPECT_LE(text.size(), 2u * 1024u * 1024u + 200u);
    EXPECT_GT(text.size(), 2u * 1024u * 1024u - 2100u);
    const size_t notice = text.find("reached twice its cap");
    ASSERT_NE(notice, std::string::npos);
    EXPECT_EQ(text.find("reached twice its cap", notice + 1), std::string::npos);
    EXPECT_EQ(text.find("one warning too many"), std::string::npos);

    // The next day has its own cap.
    SetClock(Local(2026, 10, 2));
    log.LogText(L"new day");
    EXPECT_EQ(DayLog("20261002"), "[2026-10-02 12:00:00.000]new day\r\n");
}

// Only a regular file takes the day's lines. A pipe where the file goes
// (whose open would wait for a reader for ever), a link (lines written
// wherever it points) or a folder drops the lines at once, says so once on
// standard error, and the file is made as soon as the path is free again.
TEST_F(LoggerTest, ADayFileThatIsNoRegularFileIsNeverWaitedOn)
{
    SetClock(Local(2026, 10, 5));
    const std::string day = At("Log/20261005/run.log");
    const std::string target = At("elsewhere.txt");
    const struct {
        const char* name;
        std::function<bool()> make;
    } cases[] = {
        {"pipe", [&] { return mkfifo(day.c_str(), 0600) == 0; }},
        {"link to a file", [&] { return symlink(target.c_str(), day.c_str()) == 0; }},
        {"folder", [&] { return mkdir(day.c_str(), 0700) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(At("Log"));
        // The target lies outside Log and is emptied for each case, so a byte found in it later
        // came through the link.
        WriteBytes(target, "");
        // The calls that put the obstacle in place do not make parent folders.
        std::filesystem::create_directories(At("Log/20261005"));
        ASSERT_TRUE(c.make());
        CLogger log;
        testing::internal::CaptureStderr();
        std::atomic<bool> done{false};
        // Logging runs on its own thread so that a call that blocks is noticed after ten seconds
        // instead of stopping the test.
        std::thread writer([&] {
            log.Log(2, L"dropped");
            log.Log(1, L"dropped too");
            done = true;
        });
        const auto start = std::chrono::steady_clock::now();
        while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Read once, before a reader opens the pipe: after that the writer finishes, and done
        // would hide that it had waited.
        const bool waited = !done;
        // A writer that waits on the pipe is let go by a reader.
        const int reader = waited ? open(day.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        // Opening the pipe without blocking returns at once and lets a waiting writer go on;
        // otherwise this join would not end.
        writer.join();
        if (reader >= 0)
            close(reader);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(waited) << "a line waited on the day's file";
        EXPECT_EQ(ReadBytes(target), "") << "a line went where the link points";
        size_t notes = 0;
        for (size_t at = said.find("cannot be written"); at != std::string::npos;
             at = said.find("cannot be written", at + 1))
            ++notes;
        EXPECT_EQ(notes, 1u) << said;
        EXPECT_NE(said.find(day), std::string::npos) << said;

        // This removes the link itself and not its target, and the folder because it is empty. The
        // same logger then writes with the clock unmoved, and the two dropped lines are not made
        // up for.
        std::filesystem::remove(day);
        log.Log(2, L"written");
        EXPECT_EQ(DayLog("20261005"), "[2026-10-05 12:00:00.000]written\r\n");
    }
}

}  // namespace

/*
 * Tests the INI profile calls against real files in a temporary folder. Put writes exact bytes,
 * the profile functions read or edit them, and Bytes or Get shows the outcome. Comparing whole
 * files byte for byte is what proves that an edit leaves the other lines, line ends, byte order
 * mark and encoding alone. Further tests cover refused writes, unreadable files and several
 * threads writing at once.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "CodePage.h"
#include "Files.h"
#include "Profile.h"
#include "TempFolder.h"

namespace {

class ProfileTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // The base class has to run first because m_dir is used on the next line.
        TempFolderTest::SetUp();
        m_file = m_dir + L"test.ini";
    }
    void TearDown() override
    {
        // The code page is not part of the fixture and one test switches it to CP936, so it is set
        // again after each test.
        kvt::SetAnsiCodePage("");
        TempFolderTest::TearDown();
    }
    // A failed assertion here leaves only this helper; the calling test carries on.
    void Put(const std::string& bytes) { ASSERT_TRUE(kvt::WriteFileAtomic(m_file.c_str(), bytes)); }
    std::string Bytes()
    {
        std::string bytes;
        kvt::ReadFileBytes(m_file.c_str(), bytes);
        return bytes;
    }
    // The default of "?" tells a missing key from one whose value is empty.
    std::wstring Get(const wchar_t* section, const wchar_t* key, const wchar_t* def = L"?")
    {
        wchar_t buf[260];
        DWORD n = GetPrivateProfileStringW(section, key, def, buf, 260, m_file.c_str());
        return std::wstring(buf, n);
    }

    std::wstring m_file;
};

// Mixes the awkward forms: blanks around names and values, both kinds of quotes, an empty value,
// numbers with a sign or trailing letters, and a section name that begins with another one's name.
const char kSample[] =
    "; settings of the first laser\r\n"
    "[General]\r\n"
    "Name = Laser One  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Empty=\r\n"
    "Num=-42abc\r\n"
    "Plus=+7\r\n"
    "Word=abc\r\n"
    "\r\n"
    "[General2]\r\n"
    "k=v\r\n"
    "[ Second ]\r\n"
    "  Key2 = v2\r\n";

TEST_F(ProfileTest, ReadsValuesByTheWindowsRules)
{
    Put(kSample);
    // size is the buffer size including the terminator, and result the length without it. For
    // "Laser One" a size of 5 gives "Lase" and 4, and a size of 1 gives only the terminator.
    // Quotes protect the blanks inside them, while unquoted values and defaults lose their
    // trailing blanks.
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* def;
        DWORD size;
        std::wstring expected;
        DWORD result;
    } cases[] = {
        {L"general", L"NAME", L"d", 260, L"Laser One", 9},
        {L"General", L"Quoted", L"d", 260, L"  spaced  ", 10},
        {L"General", L"Single", L"d", 260, L"x", 1},
        {L"General", L"Empty", L"d", 260, L"", 0},
        {L"General", L"Missing", L"dflt  ", 260, L"dflt", 4},
        {L"General", L"Missing", nullptr, 260, L"", 0},
        {L"Nowhere", L"Name", L"d", 260, L"d", 1},
        {L"second", L"key2", L"d", 260, L"v2", 2},
        {L"General", L"Name", L"d", 5, L"Lase", 4},
        {L"General", L"Name", L"d", 1, L"", 0},
    };
    for (const Case& c : cases) {
        wchar_t buf[260];
        // The filler makes any character the call failed to write show up in the comparison.
        wmemset(buf, L'#', 260);
        DWORD n = GetPrivateProfileStringW(c.section, c.key, c.def, buf, c.size, m_file.c_str());
        EXPECT_EQ(n, c.result) << c.section << L"/" << c.key;
        EXPECT_EQ(std::wstring(buf), c.expected) << c.section << L"/" << c.key;
    }
    // With a size of 0 there is no room even for a terminator, so nothing may be written.
    wchar_t untouched = L'#';
    EXPECT_EQ(GetPrivateProfileStringW(L"General", L"Name", L"d", &untouched, 0, m_file.c_str()), 0u);
    EXPECT_EQ(untouched, L'#');

    // Reading stops at the first character that is not part of the number: "-42abc" gives -42,
    // returned as unsigned. Text without leading digits gives 0, while an empty value or a missing
    // key gives the default.
    struct IntCase {
        const wchar_t* key;
        INT def;
        UINT expected;
    } ints[] = {{L"Num", 5, static_cast<UINT>(-42)},
                {L"Plus", 5, 7},
                {L"Word", 5, 0},
                {L"Empty", 5, 5},
                {L"None", 5, 5},
                {L"Name", 5, 0}};
    for (const IntCase& c : ints)
        EXPECT_EQ(GetPrivateProfileIntW(L"General", c.key, c.def, m_file.c_str()), c.expected) << c.key;
    EXPECT_EQ(GetPrivateProfileIntW(L"General", L"Num", 3, (m_dir + L"none.ini").c_str()), 3u);

    char narrow[8];
    EXPECT_EQ(
        GetPrivateProfileStringA("General", "Plus", "0", narrow, sizeof narrow, kvt::WideToUtf8Str(m_file).c_str()),
        2u);
    EXPECT_STREQ(narrow, "+7");
}

TEST_F(ProfileTest, ListsSectionsAndKeys)
{
    Put(kSample);
    wchar_t buf[260];
    // A null section lists the section names, each ended by a NUL, with one more NUL closing the
    // list. The result leaves out that last one: 24 here, so n + 1 compares all 25 characters.
    DWORD n = GetPrivateProfileStringW(nullptr, nullptr, L"d", buf, 260, m_file.c_str());
    EXPECT_EQ(std::wstring(buf, n + 1), std::wstring(L"General\0General2\0Second\0\0", 25));
    n = GetPrivateProfileStringW(L"GENERAL", nullptr, L"d", buf, 260, m_file.c_str());
    EXPECT_EQ(std::wstring(buf, n + 1), std::wstring(L"Name\0Quoted\0Single\0Empty\0Num\0Plus\0Word\0\0", 40));

    // A list that does not fit is cut and ends with two NULs.
    n = GetPrivateProfileStringW(nullptr, nullptr, L"d", buf, 8, m_file.c_str());
    // Of the 8 characters two go to the closing NULs, which leaves 6 for text.
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(std::wstring(buf, 8), std::wstring(L"Genera\0\0", 8));

    // A list request never falls back on the default "d": an unknown section or a missing file
    // gives an empty list.
    n = GetPrivateProfileStringW(L"Nowhere", nullptr, L"d", buf, 260, m_file.c_str());
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], L'\0');
    n = GetPrivateProfileStringW(nullptr, nullptr, L"d", buf, 260, (m_dir + L"none.ini").c_str());
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], L'\0');
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile)
{
    Put(kSample);
    const wchar_t* f = m_file.c_str();
    // The line is replaced in place and keeps the file's spelling of the key, "Name", but loses
    // the blanks around the equals sign.
    EXPECT_TRUE(WritePrivateProfileStringW(L"general", L"NAME", L"Laser Two", f));
    // A new key goes after the last key of its section, ahead of the blank line that separates the
    // next one.
    EXPECT_TRUE(WritePrivateProfileStringW(L"General", L"Added", L"1", f));
    // A null value deletes the key, and deleting a key that is not there succeeds too. A null key,
    // as used for Second below, deletes the whole section.
    EXPECT_TRUE(WritePrivateProfileStringW(L"General2", L"k", nullptr, f));
    EXPECT_TRUE(WritePrivateProfileStringW(L"General2", L"gone", nullptr, f));
    EXPECT_TRUE(WritePrivateProfileStringW(L"Second", nullptr, nullptr, f));
    EXPECT_TRUE(WritePrivateProfileStringW(L"Third", L"a", L"b", f));
    EXPECT_EQ(Bytes(),
              "; settings of the first laser\r\n"
              "[General]\r\n"
              "Name=Laser Two\r\n"
              "Quoted=\"  spaced  \"\r\n"
              "Single='x'\r\n"
              "Empty=\r\n"
              "Num=-42abc\r\n"
              "Plus=+7\r\n"
              "Word=abc\r\n"
              "Added=1\r\n"
              "\r\n"
              "[General2]\r\n"
              "\r\n"
              "[Third]\r\n"
              "a=b\r\n");
    EXPECT_EQ(Get(L"General", L"Name"), L"Laser Two");
    EXPECT_EQ(Get(L"General2", L"k"), L"?");

    // Unix line ends stay as they are, and so do old Mac ones (CR only).
    Put("[A]\nx=1\n");
    EXPECT_TRUE(WritePrivateProfileStringW(L"A", L"y", L"2", f));
    EXPECT_EQ(Bytes(), "[A]\nx=1\ny=2\n");
    Put("[A]\rx=1\r[B]\rz=3\r");
    EXPECT_EQ(Get(L"A", L"x"), L"1");
    EXPECT_EQ(Get(L"B", L"z"), L"3");
    EXPECT_TRUE(WritePrivateProfileStringW(L"A", L"y", L"2", f));
    EXPECT_EQ(Bytes(), "[A]\rx=1\ry=2\r[B]\rz=3\r");
}

// A profile that cannot be read (too large, a pipe) gives the defaults and is
// never written over: a write would lose everything it holds.
TEST_F(ProfileTest, AnUnreadableFileIsNeitherWaitedOnNorReplaced)
{
    std::string big = "[S]\r\nk=v\r\n";
    // One byte over the limit, padded with comment characters. The key sits at the very start, so
    // getting the default shows that the file is refused as a whole and not read in part.
    big.resize(kvt::kMaxSettingsFileBytes + 1, ';');
    Put(big);
    EXPECT_EQ(Get(L"S", L"k"), L"?");
    EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"k", L"w", m_file.c_str()));
    struct stat st {};
    ASSERT_EQ(stat(kvt::WideToUtf8Str(m_file).c_str(), &st), 0);
    EXPECT_EQ(size_t(st.st_size), big.size());

    const std::wstring pipe = m_dir + L"pipe.ini";
    // Opening a pipe for reading normally blocks until a writer appears, and there is none here,
    // so a call that waited would hang the test.
    ASSERT_EQ(mkfifo(kvt::WideToUtf8Str(pipe).c_str(), 0600), 0);
    wchar_t buf[16];
    EXPECT_EQ(GetPrivateProfileStringW(L"S", L"k", L"def", buf, 16, pipe.c_str()), 3u);
    EXPECT_EQ(GetPrivateProfileIntW(L"S", L"n", 7, pipe.c_str()), 7u);
    EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"k", L"w", pipe.c_str()));
    ASSERT_EQ(stat(kvt::WideToUtf8Str(pipe).c_str(), &st), 0);
    // A write that replaced the file would have left a regular file in place of the pipe.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ProfileTest, NewFilesAndRefusedWrites)
{
    const wchar_t* f = m_file.c_str();
    EXPECT_TRUE(WritePrivateProfileStringW(L"Old", nullptr, nullptr, f)) << "nothing to delete";
    EXPECT_FALSE(PathFileExistsW(f));
    EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"k", L"v", f));
    EXPECT_EQ(Bytes(), "[S]\r\nk=v\r\n");

    // The line break would turn the rest of the value into a section line of its own, so the write
    // is refused and the file stays as it was.
    EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"k", L"a\r\n[Injected]", f));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, L"k", L"v", f));
    // The folder "no" does not exist and the write does not create it.
    EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"k", L"v", (m_dir + L"no/such.ini").c_str()));
    EXPECT_EQ(Bytes(), "[S]\r\nk=v\r\n");
}

TEST_F(ProfileTest, ByteOrderMarksAndTheAnsiCodePage)
{
    const wchar_t* f = m_file.c_str();
    // UTF-16LE with a mark: "[S]\r\nk=标\r\n"
    Put(std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x07\x68\r\0\n\0", 22));
    EXPECT_EQ(Get(L"S", L"k"), L"标");
    EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"k", L"记", f));
    EXPECT_EQ(Bytes(), std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xB0\x8B\r\0\n\0", 22));

    Put("\xEF\xBB\xBF[S]\r\nk=\xE6\xA0\x87\r\n");
    EXPECT_EQ(Get(L"S", L"k"), L"标");
    // The added line is encoded as UTF-8 because the file's mark says so, and the mark itself is
    // kept.
    EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"j", L"记", f));
    EXPECT_EQ(Bytes(), "\xEF\xBB\xBF[S]\r\nk=\xE6\xA0\x87\r\nj=\xE8\xAE\xB0\r\n");

    // Files without a mark follow the ANSI code page, both ways.
    kvt::SetAnsiCodePage("CP936");
    // Deleted so that the next write creates a file without a mark, whose encoding then comes from
    // the code page.
    ASSERT_TRUE(DeleteFileW(f));
    EXPECT_TRUE(WritePrivateProfileStringW(L"标记", L"k", L"标记", f));
    EXPECT_EQ(Bytes(), "[\xB1\xEA\xBC\xC7]\r\nk=\xB1\xEA\xBC\xC7\r\n");
    EXPECT_EQ(Get(L"标记", L"k"), L"标记");
}

TEST_F(ProfileTest, LinesTheCodePageCannotReadSurviveAWrite)
{
    // GBK text in a file read as UTF-8: changing another key keeps its bytes.
    Put("[A]\r\nname=\xD6\xD0\xCE\xC4\r\nk=1\r\n");
    // Only the line being changed is encoded anew. Writing the whole file back from decoded text
    // would destroy the name line, whose bytes are not valid UTF-8.
    EXPECT_TRUE(WritePrivateProfileStringW(L"A", L"k", L"2", m_file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringW(L"B", L"k", L"3", m_file.c_str()));
    EXPECT_EQ(Bytes(), "[A]\r\nname=\xD6\xD0\xCE\xC4\r\nk=2\r\n\r\n[B]\r\nk=3\r\n");

    // Two such lines that read alike keep their own bytes, around inserted
    // and removed lines.
    const std::string two = "[A]\r\nname=\xB1\xEA\xBC\xC7\r\n[B]\r\nold=1\r\nname=\xBC\xA4\xB9\xE2\r\n";
    Put(two);
    // This inserts a line after the first name line, and the next call removes one before the
    // second. Original bytes looked up by line number or by decoded text alone could end up on the
    // wrong line.
    EXPECT_TRUE(WritePrivateProfileStringW(L"A", L"k", L"1", m_file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringW(L"B", L"old", nullptr, m_file.c_str()));
    EXPECT_EQ(Bytes(), "[A]\r\nname=\xB1\xEA\xBC\xC7\r\nk=1\r\n[B]\r\nname=\xBC\xA4\xB9\xE2\r\n");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothing)
{
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // Each call changes one key but has to preserve the rest of the file, so two overlapping
        // writes could drop each other's keys unless they take turns.
        writers.emplace_back([this, t] {
            for (int i = 0; i < 20; ++i) {
                std::wstring key = L"k" + std::to_wstring(t) + L"_" + std::to_wstring(i);
                WritePrivateProfileStringW(L"S", key.c_str(), std::to_wstring(i).c_str(), m_file.c_str());
            }
        });
    }
    for (auto& w : writers)
        w.join();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 20; ++i) {
            std::wstring key = L"k" + std::to_wstring(t) + L"_" + std::to_wstring(i);
            // All 80 keys must be there. The default of -1 comes back as the largest UINT, which
            // cannot be mistaken for a stored value from 0 to 19.
            EXPECT_EQ(GetPrivateProfileIntW(L"S", key.c_str(), -1, m_file.c_str()), UINT(i));
        }
    }
}

}  // namespace

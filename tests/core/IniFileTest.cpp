/*
 * Checks CIniFile through real files in a temporary program folder: what a load accepts, what the
 * getters then return and the exact bytes a save leaves. A typical test writes a file, loads it,
 * looks values up, changes some, saves, and reads the bytes or loads again. An object opened with
 * SetPath and Parse stays clear of the backup copy, while one constructed with a path may take its
 * content from config/AutoSave and may write when it is destroyed. Many blocks in braces exist for
 * that: the object must be gone before the file is examined.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <clocale>
#include <thread>

#include "CodePage.h"
#include "CoreTestFolder.h"
#include "Format.h"
#include "IniFile.h"

using namespace coretest;

namespace {

// One read to check. The byte-preservation test also uses the type for values to set, and there
// value is the new text and must not be null.
struct Lookup {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;  // nullptr: missing (the default comes back)
};

// One row of FormatTable: the bytes of file are loaded, parse is what Parse must return, the
// lookups run on the loaded object, and saved is what an immediate Save must leave on disk.
struct FormatCase {
    const char* name;
    std::string file;
    // 1 for a load that reached [FileEnd], 0 for one that gave usable content without it; a file
    // that cannot be loaded gives -1 in other tests.
    int parse;
    std::string saved;
    std::vector<Lookup> lookups;
};

// Text as an editor saves it "as Unicode": UTF-16, little endian, with its mark.
std::string Utf16Le(const std::wstring& text)
{
    std::string out = "\xFF\xFE";
    for (char16_t u : kvt::WideToUtf16(text)) {
        // Low byte first: 中 is U+4E2D and becomes 2D 4E.
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

// A save frames its sections with these two lines. The end marker is what a later load needs to
// call the file complete, so a file cut short can be told from a whole one.
const std::string kBegin = "[FileBegin]\r\n";
const std::string kEnd = "[FileEnd]\r\n";

// Load takes a full path and reads just that file; a CIniFile constructed with a path relative to
// the program folder also looks at the backup copy. Checks of the parse result go through Load or
// Parse, since a constructor returns none.
class IniFileTest : public ProgramFolderTest {
protected:
    // Loads a file of the configuration folder without the backup fall-back.
    int Load(CIniFile& ini, const std::string& name)
    {
        ini.SetPath(Wide(At("config/" + name)));
        return ini.Parse();
    }
};

TEST_F(IniFileTest, FormatTable)
{
    // Whatever the input looks like, a save writes CRLF line ends, no byte-order mark, no blanks
    // around the =, and names in sorted order. The row with ==k4 shows the split: for "==k4 = =v"
    // the leading = signs are skipped, the next one ends the key k4, and the value "=v" keeps its
    // own, so the line is saved as k4==v. Where a key repeats, the first one wins and the later
    // one is lost on saving.
    const std::vector<FormatCase> cases = {
        {"duplicate key in another case: the first wins",
         "[FileBegin]\r\n[SYSPAR]\r\nA = 1\r\na=2\r\n[FileEnd]\r\n",
         1,
         kBegin + "[SYSPAR]\r\nA=1\r\n" + kEnd,
         {{L"sYsPaR", L"a", L"1"}}},
        {"a line splits at its first =; key=, =key; a line without = ignored",
         kBegin + "[S]\r\nk1=a=b\r\nk2=\r\n=k3\r\njunk\r\np=/home/u/a=b/c.qdx\r\n==k4 = =v\r\n" + kEnd,
         1,
         kBegin + "[S]\r\nk1=a=b\r\nk2=\r\nk3=\r\nk4==v\r\np=/home/u/a=b/c.qdx\r\n" + kEnd,
         {{L"S", L"k1", L"a=b"},
          {L"S", L"k2", L""},
          {L"S", L"k3", L""},
          {L"S", L"junk", nullptr},
          {L"S", L"p", L"/home/u/a=b/c.qdx"},
          {L"S", L"k4", L"=v"}}},
        {"keys before the first header join the first section",
         "x=1\r\n[A]\r\ny=2\r\n",
         0,
         kBegin + "[A]\r\nx=1\r\ny=2\r\n" + kEnd,
         {{L"A", L"x", L"1"}, {L"a", L"Y", L"2"}}},
        {"a section met again later is ignored with its keys",
         "[A]\r\nk=1\r\n[B]\r\nk=2\r\n[a]\r\nk=3\r\nz=4\r\n[FileEnd]\r\n",
         1,
         kBegin + "[A]\r\nk=1\r\n[B]\r\nk=2\r\n" + kEnd,
         {{L"A", L"k", L"1"}, {L"A", L"z", nullptr}}},
        {"adjacent [A] and [a] form one section named A",
         "[A]\r\n[a]\r\nk=1\r\n",
         0,
         kBegin + "[A]\r\nk=1\r\n" + kEnd,
         {{L"a", L"K", L"1"}}},
        {"[] closes a section; the keys after it join the next",
         "[A]\r\nk=1\r\n[]\r\nm=2\r\n[B]\r\nn=3\r\n",
         0,
         kBegin + "[A]\r\nk=1\r\n[B]\r\nm=2\r\nn=3\r\n" + kEnd,
         {{L"B", L"m", L"2"}, {L"A", L"m", nullptr}}},
        {"order by lower-case code units: digits, '_', letters",
         "[b]\r\nZ=1\r\n_k=2\r\n9=3\r\n[A]\r\nq=1\r\n",
         0,
         kBegin + "[A]\r\nq=1\r\n[b]\r\n9=3\r\n_k=2\r\nZ=1\r\n" + kEnd,
         {{L"B", L"z", L"1"}}},
        {"LF-only line ends and a lower-case fileend",
         "[FileBegin]\n[S]\nk=v\n[fileend]\n",
         1,
         kBegin + "[S]\r\nk=v\r\n" + kEnd,
         {{L"S", L"K", L"v"}}},
        {"CR-only line ends (an old Mac editor), and all three kinds mixed",
         "[FileBegin]\r[S]\rk=v\rm=w\n[T]\r\nn=x\r[FileEnd]\r",
         1,
         kBegin + "[S]\r\nk=v\r\nm=w\r\n[T]\r\nn=x\r\n" + kEnd,
         {{L"S", L"k", L"v"}, {L"S", L"m", L"w"}, {L"T", L"n", L"x"}}},
        {"blanks around lines, keys and values are trimmed",
         "  [S]  \r\n  k  =  v v  \r\n\r\n\r\n",
         0,
         kBegin + "[S]\r\nk=v v\r\n" + kEnd,
         {{L"S", L"k", L"v v"}}},
        {"sections without keys are not written",
         kBegin + "[Empty]\r\n[S]\r\nk=1\r\n" + kEnd,
         1,
         kBegin + "[S]\r\nk=1\r\n" + kEnd,
         {{L"Empty", L"k", nullptr}}},
        {"only headers: loaded; the empty FileBegin section is kept", kBegin + kEnd, 1, kBegin + kEnd, {}},
        {"UTF-8 with its byte-order mark before the first header",
         "\xEF\xBB\xBF[SYSPAR]\r\nk=中\r\n[B]\r\nm=1\r\n[FileEnd]\r\n",
         1,
         kBegin + "[B]\r\nm=1\r\n[SYSPAR]\r\nk=中\r\n" + kEnd,
         {{L"SYSPAR", L"k", L"中"}, {L"B", L"m", L"1"}}},
        {"UTF-16 with its byte-order mark",
         Utf16Le(L"[SYSPAR]\r\nk=中\r\nn=2\r\n[FileEnd]\r\n"),
         1,
         kBegin + "[SYSPAR]\r\nk=中\r\nn=2\r\n" + kEnd,
         {{L"SYSPAR", L"k", L"中"}, {L"SYSPAR", L"n", L"2"}}},
        {"names beyond ASCII match without regard to case",
         kBegin + "[Maß]\r\nÄnderung=1\r\n" + kEnd,
         1,
         kBegin + "[Maß]\r\nÄnderung=1\r\n" + kEnd,
         {{L"MAß", L"änderung", L"1"}}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(At("config/t.cfg"), c.file);
        CIniFile ini;
        EXPECT_EQ(Load(ini, "t.cfg"), c.parse);
        for (const Lookup& l : c.lookups)
            EXPECT_STREQ(ini.GetString(l.section, l.key, L"<def>").GetString(), l.value ? l.value : L"<def>")
                << kvt::WideToUtf8Str(l.key);
        // Nothing was set, yet an explicit Save rewrites the file in normal form; an unchanged
        // object that is merely destroyed leaves such a file alone.
        EXPECT_TRUE(ini.Save());
        EXPECT_EQ(ReadBytes(At("config/t.cfg")), c.saved);
    }
}

TEST_F(IniFileTest, ZeroByteIsDamageNotTheEnd)
{
    // The zero byte is added as a counted string because a plain literal would end at it. On
    // loading, the line is cut there: bad becomes x and the y is lost, while section B still
    // loads.
    const std::string damaged =
        kBegin + "[A]\r\nk=before\r\nbad=x" + std::string(1, '\0') + "y\r\n[B]\r\nm=after\r\n" + kEnd;
    // Without a backup copy everything after the zero byte stays, and a save
    // writes it back.
    WriteBytes(At("config/z.cfg"), damaged);
    {
        CIniFile ini;
        EXPECT_EQ(Load(ini, "z.cfg"), 0) << "a zero byte never counts as complete";
        EXPECT_STREQ(ini.GetString(L"B", L"m", L"<def>").GetString(), L"after");
        ini.SetString(L"A", L"k", L"new");
        EXPECT_TRUE(ini.Save());
    }
    CIniFile again;
    EXPECT_EQ(Load(again, "z.cfg"), 1) << "written back clean: complete again";
    EXPECT_EQ(ReadBytes(At("config/z.cfg")).find('\0'), std::string::npos);
    EXPECT_STREQ(again.GetString(L"A", L"k", L"<def>").GetString(), L"new");
    EXPECT_STREQ(again.GetString(L"A", L"bad", L"<def>").GetString(), L"x") << "the zero byte ends the line";
    EXPECT_STREQ(again.GetString(L"B", L"m", L"<def>").GetString(), L"after");

    // Zeros before a name (a block lost in a crash), no backup, no change
    // made: the file the program keeps is written back without them.
    const std::string zeros(5, '\0');
    // The position of the zeros decides: in front of LANGTYPE they are skipped, behind the 2 they
    // end the line, so both keys come back whole.
    WriteBytes(At("config/n.cfg"), kBegin + "[SYSPAR]\r\n" + zeros + "LANGTYPE=1\r\nX=2" + zeros + "\r\n" + kEnd);
    {
        CIniFile ini(L"config/n.cfg");
        EXPECT_STREQ(ini.GetString(L"SYSPAR", L"LANGTYPE", L"<def>").GetString(), L"1");
    }
    EXPECT_EQ(ReadBytes(At("config/n.cfg")), kBegin + "[SYSPAR]\r\nLANGTYPE=1\r\nX=2\r\n" + kEnd);

    // With a complete backup copy the copy is used and restores the file.
    WriteBytes(At("config/z.cfg"), damaged);
    const std::string backup = kBegin + "[A]\r\nk=backup\r\n[B]\r\nm=backup\r\n" + kEnd;
    // The backup copy has the same name in the AutoSave folder beside the file. Both of its values
    // say backup, which tells which file was read.
    WriteBytes(At("config/AutoSave/z.cfg"), backup);
    {
        CIniFile ini(L"config/z.cfg");
        EXPECT_STREQ(ini.GetString(L"B", L"m", L"<def>").GetString(), L"backup");
    }
    EXPECT_EQ(ReadBytes(At("config/z.cfg")), backup);
}

TEST_F(IniFileTest, LineBreakInsideATextKeepsTheFileWhole)
{
    WriteBytes(At("config/t.cfg"), kBegin + "[S]\r\nk=v\r\n" + kEnd);
    {
        CIniFile ini;
        Load(ini, "t.cfg");
        // Written as it stands, this value would end the file early and plant a key z. On saving,
        // each CR or LF becomes one space, so CR LF leaves two spaces and the lone LF one; section
        // and key names are treated the same way.
        ini.SetString(L"S", L"text", L"line1\r\n[FileEnd]\r\nz=forged\nlast");
        ini.SetString(L"S\nT", L"a\rb", L"1");
        EXPECT_TRUE(ini.Save());
    }
    CIniFile ini;
    EXPECT_EQ(Load(ini, "t.cfg"), 1);
    EXPECT_STREQ(ini.GetString(L"S", L"text", L"<def>").GetString(), L"line1  [FileEnd]  z=forged last");
    EXPECT_STREQ(ini.GetString(L"S", L"z", L"<def>").GetString(), L"<def>");
    EXPECT_STREQ(ini.GetString(L"S T", L"a b", L"<def>").GetString(), L"1");
    EXPECT_STREQ(ini.GetString(L"S", L"k", L"<def>").GetString(), L"v");
}

TEST_F(IniFileTest, SizeBoundsAndLargeFiles)
{
    // Many keys load in one pass (a quadratic parse took minutes here).
    std::string many = kBegin + "[S]\r\n";
    const int count = 200000;
    for (int i = 0; i < count; ++i)
        many += "key" + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
    many += kEnd;
    WriteBytes(At("config/many.cfg"), many);
    {
        CIniFile ini;
        EXPECT_EQ(Load(ini, "many.cfg"), 1);
        EXPECT_STREQ(ini.GetString(L"S", L"key199999", L"<def>").GetString(), L"v199999");
    }

    // A line over the bound is ignored (logged), the rest loads.
    const std::string longLine = "big=" + std::string(CIniFile::kMaxLineChars + 1, 'x');
    WriteBytes(At("config/long.cfg"), kBegin + "[S]\r\na=1\r\n" + longLine + "\r\nb=2\r\n" + kEnd);
    {
        CIniFile ini;
        EXPECT_EQ(Load(ini, "long.cfg"), 1);
        EXPECT_STREQ(ini.GetString(L"S", L"big", L"<def>").GetString(), L"<def>");
        EXPECT_STREQ(ini.GetString(L"S", L"b", L"<def>").GetString(), L"2");
    }
    EXPECT_NE(ReadWholeRunLog().find("long.cfg"), std::string::npos);

    // A file over the bound is not read; its complete backup copy is used.
    std::string huge = kBegin + "[S]\r\nk=huge\r\n";
    // Resizing alone takes the text one byte over the bound, and the end marker is still added, so
    // what makes the load fail is the size and not a missing marker.
    huge.resize(CIniFile::kMaxFileBytes + 1, ' ');
    huge += "\r\n" + kEnd;
    WriteBytes(At("config/huge.cfg"), huge);
    {
        CIniFile ini;
        EXPECT_EQ(Load(ini, "huge.cfg"), -1);
        EXPECT_FALSE(ini.IsLoaded());
    }
    WriteBytes(At("config/AutoSave/huge.cfg"), kBegin + "[S]\r\nk=backup\r\n" + kEnd);
    CIniFile ini(L"config/huge.cfg");
    EXPECT_STREQ(ini.GetString(L"S", L"k", L"<def>").GetString(), L"backup");
    EXPECT_NE(ReadWholeRunLog().find("huge.cfg is larger"), std::string::npos);
}

TEST_F(IniFileTest, MissingOrEmptyFileDoesNotLoad)
{
    CIniFile ini;
    EXPECT_EQ(Load(ini, "none.cfg"), -1);
    WriteBytes(At("config/empty.cfg"), "");
    EXPECT_EQ(Load(ini, "empty.cfg"), -1);
    EXPECT_FALSE(ini.IsLoaded());
    EXPECT_FALSE(ini.Save());
}

// What stands where a file should be and cannot be read (a folder, a pipe,
// a link that leads nowhere): defaults are used, nothing is written over
// it, no save is reported done, and the run log names the file.
TEST_F(IniFileTest, UnreadableFileIsNeverWrittenAndIsLogged)
{
    std::filesystem::create_directories(At("config/folder.cfg"));
    // Opening a pipe to read normally waits until someone opens it to write. Nobody does here, so
    // a load that simply opened it would hang the test.
    ASSERT_EQ(mkfifo(At("config/pipe.cfg").c_str(), 0600), 0);
    std::filesystem::create_symlink("loop.cfg", At("config/loop.cfg"));
    for (const std::string name : {"config/folder.cfg", "config/pipe.cfg", "config/loop.cfg"}) {
        SCOPED_TRACE(name);
        const std::string path = At(name);
        // symlink_status looks at the link itself; following loop.cfg, which names itself, would
        // fail. The type is compared again once the object is gone, so a replacement made on
        // destruction is caught too.
        const auto before = std::filesystem::symlink_status(path).type();
        {
            CIniFile ini(Wide(name));
            EXPECT_FALSE(ini.IsLoaded());
            EXPECT_EQ(ini.GetInt(L"S", L"k", 7), 7);
            ini.SetInt(L"S", L"k", 8);
            EXPECT_FALSE(ini.Save());
        }
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before);
        EXPECT_NE(ReadWholeRunLog().find(kvt::WideToUtf8Str(Wide(path).str()) + " cannot be read"), std::string::npos);
    }
}

TEST_F(IniFileTest, TypedValuesAndSetters)
{
    // num and f start with digits and continue with letters: the getters take the number in front,
    // 12 and 2.5. text has no number and gives 0, and the default is left for keys that do not
    // exist.
    WriteBytes(At("config/t.cfg"), kBegin + "[S]\r\nKey=old\r\nnum=12abc\r\ntext=abc\r\nf=2.5xyz\r\n" + kEnd);
    CIniFile ini;
    ASSERT_EQ(Load(ini, "t.cfg"), 1);
    EXPECT_EQ(ini.GetInt(L"S", L"num", 7), 12);
    EXPECT_EQ(ini.GetInt(L"S", L"text", 7), 0) << "present but not a number: 0, not the default";
    EXPECT_EQ(ini.GetInt(L"S", L"missing", 7), 7);
    EXPECT_EQ(ini.GetInt(L"NoSection", L"num", -3), -3);
    EXPECT_FLOAT_EQ(ini.GetFloat(L"S", L"f", 1.f), 2.5f);
    EXPECT_FLOAT_EQ(ini.GetFloat(L"S", L"text", 1.f), 0.f);
    EXPECT_FLOAT_EQ(ini.GetFloat(L"S", L"missing", 1.25f), 1.25f);

    // "%e" and "%d" whatever the process locale says.
    const char* oldLocale = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saveLocale = oldLocale ? oldLocale : "C";
    // German number format has a decimal comma. A setter that followed it would store
    // 2,500000e-01, which a reader expecting a point would cut to 2.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    ini.SetFloat(L"S", L"quarter", 0.25f);
    ini.SetFloat(L"S", L"oneandhalf", 1.5f);
    std::setlocale(LC_NUMERIC, saveLocale.c_str());
    ini.SetInt(L"S", L"neg", -42);
    ini.SetString(L"S", L"KEY", L"new");    // keeps the case first stored
    ini.SetString(L"New", L"Fresh", L"1");  // a new section under the caller's name
    ini.SetString(L"S", L"blanks", L"  padded  ");
    ini.SetString(L"S", L"eq", L"a=b");
    ini.SetString(L"S", L"crlf", L"first\r\nsecond=2");
    EXPECT_STREQ(ini.GetString(L"S", L"quarter", L"").GetString(), L"2.500000e-01");
    EXPECT_STREQ(ini.GetString(L"S", L"oneandhalf", L"").GetString(), L"1.500000e+00");
    EXPECT_STREQ(ini.GetString(L"S", L"blanks", L"").GetString(), L"  padded  ") << "in memory as set";
    ASSERT_TRUE(ini.Save());

    const std::string saved = ReadBytes(At("config/t.cfg"));
    EXPECT_NE(saved.find("[New]\r\nFresh=1\r\n"), std::string::npos);
    EXPECT_NE(saved.find("Key=new\r\n"), std::string::npos);
    EXPECT_NE(saved.find("neg=-42\r\n"), std::string::npos);

    CIniFile again;
    ASSERT_EQ(Load(again, "t.cfg"), 1);
    // The object kept the blanks around padded, but a load trims values, so a save and a load
    // together lose them. The section is asked for as s to check that case does not matter.
    EXPECT_STREQ(again.GetString(L"s", L"blanks", L"").GetString(), L"padded");
    EXPECT_STREQ(again.GetString(L"s", L"eq", L"").GetString(), L"a=b");
    EXPECT_STREQ(again.GetString(L"s", L"crlf", L"").GetString(), L"first  second=2");
    EXPECT_STREQ(again.GetString(L"s", L"second", L"<def>").GetString(), L"<def>") << "no line of its own";
    EXPECT_FLOAT_EQ(again.GetFloat(L"S", L"quarter", 0.f), 0.25f);
    EXPECT_EQ(again.GetInt(L"S", L"neg", 0), -42);
}

TEST_F(IniFileTest, BackupFallBackMatrix)
{
    // The trace line prints these as numbers, from 0 for Missing to 3 for Complete. Incomplete
    // means content without the markers.
    enum State { Missing, Empty, Incomplete, Complete };
    const std::string incompleteMain = "[S]\r\nk=main\r\n";
    const std::string completeMain = kBegin + "[S]\r\nk=main\r\n" + kEnd;
    const std::string incompleteBackup = "[S]\r\nk=backup\r\n";
    const std::string completeBackup = kBegin + "[S]\r\nk=backup\r\n" + kEnd;
    struct Case {
        State main;
        State backup;
        const wchar_t* value;  // what the object holds; nullptr: nothing (a new file)
        bool restored;         // the main file now holds the backup's bytes
    };
    // A complete main file wins over everything. Otherwise a backup with content is used, even an
    // incomplete one and even when the main file has content too; but just a complete backup is
    // copied over the main file. With Incomplete on both sides the object therefore holds backup
    // while the main file keeps k=main.
    const Case cases[] = {
        {Complete, Complete, L"main", false},       {Missing, Complete, L"backup", true},
        {Missing, Missing, nullptr, false},         {Missing, Incomplete, L"backup", false},
        {Incomplete, Complete, L"backup", true},    {Incomplete, Missing, L"main", false},
        {Incomplete, Incomplete, L"backup", false}, {Empty, Complete, L"backup", true},
        {Empty, Missing, nullptr, false},           {Missing, Empty, nullptr, false},
    };
    auto put = [this](const std::string& path, State state, const std::string& incomplete,
                      const std::string& complete) {
        std::filesystem::remove(path);
        if (state == Empty)
            WriteBytes(path, "");
        else if (state == Incomplete)
            WriteBytes(path, incomplete);
        else if (state == Complete)
            WriteBytes(path, complete);
    };
    const std::string mainPath = At("config/Fill.cfg");
    const std::string backupPath = At("config/AutoSave/Fill.cfg");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "main " << c.main << ", backup " << c.backup);
        put(mainPath, c.main, incompleteMain, completeMain);
        put(backupPath, c.backup, incompleteBackup, completeBackup);
        std::filesystem::remove(mainPath + ".damaged");
        const bool mainExisted = Exists(mainPath);
        // ReadBytes gives an empty string for a missing file as for an empty one. In both cases no
        // .damaged copy is expected, since there was nothing to keep, and reading the absent copy
        // below gives the same empty string.
        const std::string mainBefore = ReadBytes(mainPath);
        {
            CIniFile ini(L"config/Fill.cfg");
            EXPECT_TRUE(ini.IsLoaded());
            EXPECT_STREQ(ini.GetString(L"S", L"k", L"<def>").GetString(), c.value ? c.value : L"<def>");
            // The path stays that of the main file even when the content came from the backup, so
            // later saves aim at the main file.
            EXPECT_STREQ(ini.GetPath().GetString(), Wide(mainPath).GetString());
        }
        if (c.restored) {
            EXPECT_EQ(ReadBytes(mainPath), completeBackup);
            // What a file restored over held is kept beside it.
            EXPECT_EQ(Exists(mainPath + ".damaged"), !mainBefore.empty());
            EXPECT_EQ(ReadBytes(mainPath + ".damaged"), mainBefore);
        } else {
            EXPECT_EQ(Exists(mainPath), mainExisted);
            EXPECT_EQ(ReadBytes(mainPath), mainBefore) << "an unchanged object writes nothing";
        }
    }
}

TEST_F(IniFileTest, NewFileIsWrittenComplete)
{
    // A first start: no file and no backup copy. Values gather in the maps,
    // and the file is written with its markers, so the backup pass takes it.
    {
        CIniFile ini(L"config/new.cfg");
        ini.SetInt(L"SYSPAR", L"bFirstInitToolBar", 0);
        ini.SetString(L"ShortCut", L"Count", L"46");
        EXPECT_FALSE(Exists(At("config/new.cfg"))) << "nothing written before the save";
    }
    // The write happened when the object was destroyed, without a call to Save. ShortCut precedes
    // SYSPAR because names are ordered in lower case, h before y; by raw code units Y (0x59) would
    // come before h (0x68) and reverse them.
    EXPECT_EQ(ReadBytes(At("config/new.cfg")),
              kBegin + "[ShortCut]\r\nCount=46\r\n[SYSPAR]\r\nbFirstInitToolBar=0\r\n" + kEnd);
    CIniFile again;
    again.SetPath(Wide(At("config/new.cfg")));
    EXPECT_EQ(again.Parse(), 1);
}

TEST_F(IniFileTest, PlainIniModeGoesStraightToTheFile)
{
    {
        CIniFile ini;
        // Without a call to Parse the object has no content in memory, and each getter and setter
        // works on the file itself. That is also why Save has nothing to do and returns false.
        ini.SetPath(Wide(At("config/plain.ini")));
        EXPECT_FALSE(ini.IsLoaded());
        EXPECT_EQ(ini.GetInt(L"S", L"n", 9), 9);
        EXPECT_FLOAT_EQ(ini.GetFloat(L"S", L"f", 2.5f), 2.5f);
        EXPECT_STREQ(ini.GetString(L"S", L"t", L"def").GetString(), L"def");
        ini.SetInt(L"S", L"n", 5);
        ini.SetFloat(L"S", L"f", 0.5f);
        ini.SetString(L"S", L"t", L"text");
        EXPECT_TRUE(Exists(At("config/plain.ini"))) << "written at once";
        EXPECT_EQ(ini.GetInt(L"S", L"n", 9), 5);
        EXPECT_FLOAT_EQ(ini.GetFloat(L"S", L"f", 0.f), 0.5f);
        EXPECT_STREQ(ini.GetString(L"S", L"t", L"def").GetString(), L"text");
        EXPECT_FALSE(ini.Save()) << "nothing to save in this mode";
    }
    // No [FileEnd]: the next load uses its plain sections, and a save makes it complete.
    CIniFile ini;
    ini.SetPath(Wide(At("config/plain.ini")));
    EXPECT_EQ(ini.Parse(), 0);
    EXPECT_EQ(ini.GetInt(L"s", L"N", 0), 5);
    ASSERT_TRUE(ini.Save());
    const std::string saved = ReadBytes(At("config/plain.ini"));
    EXPECT_EQ(saved.rfind(kEnd), saved.size() - kEnd.size());
}

TEST_F(IniFileTest, DoubleByteTextAcrossABlockBoundary)
{
    kvt::SetAnsiCodePage("CP936");
    // The file has to exist with its markers: after a successful load the setters collect values
    // in memory, and Save then writes them together.
    WriteBytes(At("config/gbk.cfg"), kBegin + kEnd);
    // "[FileBegin]\r\n[S]\r\nk=" is 20 bytes: the first Chinese character
    // takes bytes 1023 and 1024, across the first 1024-byte block.
    const std::wstring value = std::wstring(1023 - 20, L'a') + L"中文标记测试";
    {
        CIniFile ini;
        ASSERT_EQ(Load(ini, "gbk.cfg"), 1);
        ini.SetString(L"S", L"k", value.c_str());
        ini.SetString(L"S", L"名称", L"激光");
        ASSERT_TRUE(ini.Save());
    }
    const std::string bytes = ReadBytes(At("config/gbk.cfg"));
    ASSERT_GT(bytes.size(), 1025u);
    // Plain char may be signed; without the cast 0xD6 could be read as a negative number and never
    // match.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1023]), 0xD6) << "GBK lead byte of 中";
    EXPECT_EQ(static_cast<unsigned char>(bytes[1024]), 0xD0);
    CIniFile ini;
    ASSERT_EQ(Load(ini, "gbk.cfg"), 1);
    EXPECT_EQ(ini.GetString(L"S", L"k", L"").str(), value);
    EXPECT_STREQ(ini.GetString(L"S", L"名称", L"").GetString(), L"激光");
}

// Bytes the code page in use cannot read (a GBK file from Windows where
// UTF-8 is in use) survive a load and a save; callers never get them as
// lone surrogates.
TEST_F(IniFileTest, BytesTheCodePageCannotReadSurviveASave)
{
    struct Case {
        const char* name;
        const char* codePage;  // "": UTF-8
        std::string file;      // in the order a save writes
        std::vector<Lookup> lookups;
        std::vector<Lookup> sets;
        std::string saved;  // "": the file as it was
    };
    const std::string gbkName = "name=\xD6\xD0\xCE\xC4\r\n";  // "中文" in GBK
    // Bytes are read in the code page in use if valid there; where that is UTF-8, a text that
    // fails is tried whole as GBK, and if that fails too, each unreadable byte shows as U+FFFD. In
    // E4 B8 AD D6 D0 FF 78 the first three give 中, the next three one U+FFFD each, then x.
    // Unchanged text goes back as its old bytes; a changed value is encoded anew. Names that read
    // alike but differ in bytes are separate entries, and the one in the code page in use is
    // found.
    const std::vector<Case> cases = {
        {"GBK where UTF-8 is in use: read as GBK, an untouched key kept byte for byte",
         "",
         kBegin + "[S]\r\nn=1\r\n" + gbkName + kEnd,
         {{L"S", L"name", L"中文"}},
         {{L"S", L"n", L"2"}},
         kBegin + "[S]\r\nn=2\r\n" + gbkName + kEnd},
        {"a changed value is written in the code page in use",
         "",
         kBegin + "[S]\r\n" + gbkName + kEnd,
         {},
         {{L"S", L"name", L"激光"}},
         kBegin + "[S]\r\nname=\xE6\xBF\x80\xE5\x85\x89\r\n" + kEnd},
        {"a value set back as it was read keeps its bytes",
         "",
         kBegin + "[S]\r\n" + gbkName + kEnd,
         {},
         {{L"S", L"name", L"中文"}},
         ""},
        {"GBK whose pairs are partly valid UTF-8 (D2 BB) is read whole as GBK",
         "",
         kBegin + "[S]\r\nk=\xBC\xA4\xB9\xE2\xD2\xBB\xBA\xC5\r\n" + kEnd,
         {{L"S", L"k", L"激光一号"}},
         {},
         ""},
        {"a value that is neither UTF-8 nor GBK keeps its UTF-8 text",
         "",
         kBegin + "[S]\r\na=1\r\nk=\xE4\xB8\xAD\xD6\xD0\xFFx\r\n" + kEnd,
         {{L"S", L"k", L"中\xFFFD\xFFFD\xFFFDx"}},
         {{L"S", L"a", L"2"}},
         kBegin + "[S]\r\na=2\r\nk=\xE4\xB8\xAD\xD6\xD0\xFFx\r\n" + kEnd},
        {"a lone 0xFF at a line's end",
         "",
         kBegin + "[S]\r\nk=abc\xFF\r\nz=1\r\n" + kEnd,
         {{L"S", L"k", L"abc\xFFFD"}, {L"S", L"z", L"1"}},
         {},
         ""},
        {"valid UTF-8 that is valid GBK too stays UTF-8",
         "",
         kBegin + "[S]\r\nk=\xE4\xB8\xAD\xE6\x96\x87\r\n" + kEnd,
         {{L"S", L"k", L"中文"}},
         {},
         ""},
        {"a section and a key named in GBK are found by their text",
         "",
         kBegin + "[\xB9\xE2\xCF\xCB]\r\n\xC3\xFB=1\r\n" + kEnd,
         {{L"光纤", L"名", L"1"}},
         {{L"光纤", L"名", L"2"}},
         kBegin + "[\xB9\xE2\xCF\xCB]\r\n\xC3\xFB=2\r\n" + kEnd},
        {"a GBK section name whose last pair ends in ]",
         "",
         kBegin + "[A]\r\nk=1\r\n[B\x81]]\r\nk=2\r\n" + kEnd,
         {{L"B乚", L"k", L"2"}, {L"A", L"k", L"1"}},
         {},
         ""},
        {"names that cannot be read stay apart",
         "",
         kBegin + "[S]\r\na\xFE=2\r\na\xFF=1\r\n" + kEnd,
         {{L"S", L"a\xFFFD", nullptr}},
         {},
         ""},
        // 默认 in GBK (C4 AC C8 CF) and in UTF-8: both lines are kept, in
        // either order; the name in the code page in use is the one found.
        {"a key in GBK and in UTF-8: both kept",
         "",
         kBegin + "[S]\r\n\xC4\xAC\xC8\xCF=gbk\r\n\xE9\xBB\x98\xE8\xAE\xA4=utf8\r\n" + kEnd,
         {{L"S", L"默认", L"utf8"}},
         {{L"S", L"默认", L"new"}},
         kBegin + "[S]\r\n\xC4\xAC\xC8\xCF=gbk\r\n\xE9\xBB\x98\xE8\xAE\xA4=new\r\n" + kEnd},
        {"a key in UTF-8 before the same in GBK: both kept",
         "",
         kBegin + "[S]\r\n\xE9\xBB\x98\xE8\xAE\xA4=utf8\r\n\xC4\xAC\xC8\xCF=gbk\r\n" + kEnd,
         {{L"S", L"默认", L"utf8"}},
         {},
         kBegin + "[S]\r\n\xC4\xAC\xC8\xCF=gbk\r\n\xE9\xBB\x98\xE8\xAE\xA4=utf8\r\n" + kEnd},
        {"a section in GBK and in UTF-8: both kept with their keys",
         "",
         kBegin + "[\xE9\xBB\x98\xE8\xAE\xA4]\r\na=utf8\r\n[\xC4\xAC\xC8\xCF]\r\na=gbk\r\n" + kEnd,
         {{L"默认", L"a", L"utf8"}},
         {},
         kBegin + "[\xC4\xAC\xC8\xCF]\r\na=gbk\r\n[\xE9\xBB\x98\xE8\xAE\xA4]\r\na=utf8\r\n" + kEnd},
        {"GBK in a file marked as UTF-8",
         "",
         "\xEF\xBB\xBF" + kBegin + "[S]\r\n" + gbkName + kEnd,
         {{L"S", L"name", L"中文"}},
         {},
         kBegin + "[S]\r\n" + gbkName + kEnd},
        {"CP936 in use: GBK is text, new values are written in GBK",
         "CP936",
         kBegin + "[S]\r\nn=1\r\n" + gbkName + kEnd,
         {{L"S", L"name", L"中文"}},
         {{L"S", L"v", L"激光"}},
         kBegin + "[S]\r\nn=1\r\n" + gbkName + "v=\xBC\xA4\xB9\xE2\r\n" + kEnd},
        {"CP936 in use: bytes that are no GBK are kept too",
         "CP936",
         kBegin + "[S]\r\nk=\xD6\xD0\xFF\r\nm=a\x81\r\n" + kEnd,
         {{L"S", L"k", L"中\xFFFD"}, {L"S", L"m", L"a\xFFFD"}},
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the load, because reading turns bytes into text by the page in use; the
        // fixture puts the default back afterwards.
        kvt::SetAnsiCodePage(c.codePage);
        WriteBytes(At("config/t.cfg"), c.file);
        {
            CIniFile ini;
            // Unreadable bytes do not count as damage, unlike a zero byte: the load is still
            // complete.
            ASSERT_EQ(Load(ini, "t.cfg"), 1);
            for (const Lookup& l : c.lookups)
                EXPECT_EQ(ini.GetString(l.section, l.key, L"<def>").str(), l.value ? l.value : L"<def>");
            for (const Lookup& l : c.sets)
                ini.SetString(l.section, l.key, l.value);
            EXPECT_TRUE(ini.Save());
        }
        EXPECT_EQ(ReadBytes(At("config/t.cfg")), c.saved.empty() ? c.file : c.saved);
    }
}

TEST_F(IniFileTest, DestructionSavesOnlyChangedObjects)
{
    // The blanks around the first = are the probe: any rewrite would turn the line into
    // ADMINPOWER=0, so equal bytes prove that nothing was written.
    const std::string odd = kBegin + "[SYSPAR]\r\nADMINPOWER = 0\r\nLANG=1\r\n" + kEnd;
    WriteBytes(At("config/KvtCAD.cfg"), odd);
    {
        CIniFile untouched(L"config/KvtCAD.cfg");
        EXPECT_FALSE(untouched.IsChanged());
        untouched.SetInt(L"SYSPAR", L"LANG", 1);  // the same value: no change
        EXPECT_FALSE(untouched.IsChanged());
    }
    EXPECT_EQ(ReadBytes(At("config/KvtCAD.cfg")), odd) << "a stale copy is never written back";

    {
        // Two objects hold the same file. login saves ADMINPOWER=1 when it is destroyed; stale
        // loaded earlier, still says 0 and is destroyed last, so writing its copy would undo that
        // change.
        CIniFile stale(L"config/KvtCAD.cfg");
        {
            CIniFile login(L"config/KvtCAD.cfg");
            login.SetInt(L"SYSPAR", L"ADMINPOWER", 1);
            EXPECT_TRUE(login.IsChanged());
        }
        EXPECT_EQ(stale.GetInt(L"SYSPAR", L"ADMINPOWER", -1), 0) << "its own copy";
    }
    CIniFile after(L"config/KvtCAD.cfg");
    EXPECT_EQ(after.GetInt(L"SYSPAR", L"ADMINPOWER", -1), 1) << "the unchanged object did not revert it";
    EXPECT_FALSE(after.IsChanged());
}

TEST_F(IniFileTest, ThreeFilesAreSavedOnlyOnRequest)
{
    const std::string content = kBegin + "[S]\r\nk=0\r\n" + kEnd;
    for (const char* name : {"KvtCustom.cfg", "ZdcPar.cfg", "DlgPar.cfg", "FillPara.cfg"}) {
        SCOPED_TRACE(name);
        // True for the first three names, which skip the save on destruction; FillPara.cfg stands
        // for the ordinary files.
        const bool onRequest = std::string(name) != "FillPara.cfg";
        WriteBytes(At(std::string("config/") + name), content);
        {
            CIniFile ini(Wide(std::string("config/") + name));
            ini.SetInt(L"S", L"k", 1);
        }
        EXPECT_EQ(ReadBytes(At(std::string("config/") + name)) == content, onRequest);
        {
            CIniFile ini(Wide(std::string("config/") + name));
            ini.SetInt(L"S", L"k", 2);
            EXPECT_TRUE(ini.Save());
            EXPECT_FALSE(ini.IsChanged());
        }
        CIniFile check(Wide(std::string("config/") + name));
        EXPECT_EQ(check.GetInt(L"S", L"k", -1), 2);
    }
}

TEST_F(IniFileTest, FailedSaveKeepsTheGoodFileAndLogs)
{
    const std::string good = kBegin + "[S]\r\nk=good\r\n" + kEnd;
    WriteBytes(At("config/t.cfg"), good);
    CIniFile ini;
    ASSERT_EQ(Load(ini, "t.cfg"), 1);
    ini.SetString(L"S", L"k", std::wstring(4000, L'x').c_str());

    // Writes beyond 1000 bytes fail, even for root.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit drops. The hard limit stays, so the process may raise it again after the
    // save.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = ini.Save();
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(ini.IsChanged());
    EXPECT_EQ(ReadBytes(At("config/t.cfg")), good);
    for (const auto& entry : std::filesystem::directory_iterator(At("config")))
        EXPECT_EQ(entry.path().filename(), "t.cfg") << "no temporary file is left";
    // A save into a folder that does not exist fails the same way. The log
    // is read here, not above: the size limit is process-wide and may have
    // cut the log writer's own line while it was in force.
    ini.SetPath(Wide(At("nowhere/t.cfg")));
    EXPECT_FALSE(ini.Save());
    EXPECT_NE(ReadWholeRunLog().find("Failed to save the configuration file " + At("nowhere/t.cfg")),
              std::string::npos);
}

TEST_F(IniFileTest, ThreadsShareOneObject)
{
    WriteBytes(At("config/t.cfg"), kBegin + kEnd);
    CIniFile ini;
    ASSERT_EQ(Load(ini, "t.cfg"), 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it; ini is shared by reference and so must
        // outlive the threads. Each thread has a section of its own, T0 to T3, so it can expect to
        // read back just what it set while the others write.
        threads.emplace_back([&ini, t] {
            for (int i = 0; i < 200; ++i) {
                ini.SetInt(kvt::Format(L"T%d", t).c_str(), kvt::Format(L"k%d", i).c_str(), i);
                EXPECT_EQ(ini.GetInt(kvt::Format(L"T%d", t).c_str(), kvt::Format(L"k%d", i).c_str(), -1), i);
            }
        });
    }
    // Saves run while keys are being added, so each one may write a state somewhere in between and
    // still has to succeed.
    threads.emplace_back([&ini] {
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(ini.Save());
    });
    for (std::thread& thread : threads)
        thread.join();
    // The last save inside the thread may have missed later keys; this one runs after all threads
    // have joined and covers them.
    ASSERT_TRUE(ini.Save());
    CIniFile again;
    ASSERT_EQ(Load(again, "t.cfg"), 1);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(again.GetInt(kvt::Format(L"T%d", t).c_str(), L"k199", -1), 199);
}

}  // namespace

/*
 * Checks the free helpers for text conversion, splitting, geometry, IPv4 addresses and folders,
 * largely with tables of inputs and the exact results expected. The geometry helpers work on the
 * plain structs declared here, and the folder helpers run inside the temporary program folder of
 * the shared fixture. Several outputs start with a marker value, which shows whether a helper
 * replaces, extends or leaves what it was given. The code page is process-wide, so setting it
 * affects the conversions that follow.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <stdexcept>

#include "CommonFunc.h"
#include "CoreTestFolder.h"

using namespace coretest;

namespace {

struct PointF {
    float X;
    float Y;
};

struct RectF {
    float X;
    float Y;
    float Width;
    float Height;
};

TEST(CommonFuncTest, TextConversions)
{
    EXPECT_STREQ(IntToString(-2147483647 - 1).GetString(), L"-2147483648");
    EXPECT_STREQ(IntToString(42).GetString(), L"42");
    EXPECT_EQ(WideToAnsiAlloc(nullptr), nullptr);
    kvt::SetAnsiCodePage("CP936");
    char* gbk = WideToAnsiAlloc(L"中A");
    EXPECT_STREQ(gbk,
                 "\xD6\xD0"
                 "A");
    delete[] gbk;
    EXPECT_EQ(WideToAnsi(L"文"), "\xCE\xC4");
    kvt::SetAnsiCodePage("");
    EXPECT_EQ(WideToAnsi(L"文"), "\xE6\x96\x87");
    EXPECT_EQ(WideToAnsi(L""), "");
    EXPECT_EQ(Utf8ToWide("\xE6\x96\x87x"), L"文x");
    EXPECT_EQ(Utf8ToWide(""), L"");
}

TEST(CommonFuncTest, SplitString)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* delimiter;
        std::vector<CString> parts;
    };
    // Parts are trimmed and empty ones dropped: "a,,b," gives a and b, and a text of blanks alone
    // gives no parts at all.
    const Case cases[] = {
        {L"  [SYSPAR]  ", L"\r\n", {L"[SYSPAR]"}},
        {L"", L",", {}},
        {L" \t ", L",", {}},
        {L"a,,b,", L",", {L"a", L"b"}},
        {L"a = b = c", L"=", {L"a", L"b", L"c"}},
        {L"=x", L"=", {L"x"}},
        {L"=", L"=", {}},
        {L"==a", L"=", {L"a"}},
        {L"one\r\n\r\n two \r\nthree", L"\r\n", {L"one", L"two", L"three"}},
        {L"no delimiter", L";", {L"no delimiter"}},
        {L"a::b", L"::", {L"a", L"b"}},
    };
    // The one vector serves all rows and starts with a stale entry, so a call that only appended
    // would fail at the first row.
    std::vector<CString> parts = {L"stale"};
    for (const Case& c : cases) {
        SplitString(c.text, c.delimiter, parts);
        EXPECT_EQ(parts, c.parts) << kvt::WideToUtf8Str(c.text);
    }
}

TEST(CommonFuncTest, PointSide)
{
    struct Case {
        PointF p, a, b;
        int side;
    };
    // The sign follows the cross product (b-a)x(p-a): for p (0,1), a (1,0), b (0,0) it is
    // (-1)(1)-(0)(-1) = -1. A point 0.0004 off the line still counts as on it although the
    // tolerance passed is 1e-6; at 0.0006 it has a side.
    const Case cases[] = {
        {{0, 1}, {1, 0}, {0, 0}, -1},       {{0, -1}, {1, 0}, {0, 0}, 1},      {{5, 0}, {1, 0}, {0, 0}, 0},
        {{0.0004f, 5}, {0, 1}, {0, 0}, 0},  {{0.0006f, 5}, {0, 1}, {0, 0}, 1}, {{-0.0006f, 5}, {0, 1}, {0, 0}, -1},
        {{-0.0004f, 5}, {0, 1}, {0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointSide(c.p, c.a, c.b, 1e-6), c.side) << c.p.X << "," << c.p.Y;
}

TEST(CommonFuncTest, IntersectLines)
{
    float out[2] = {9, 9};
    // The lines are taken as endless: y=1 and x=2 meet at (2,1), beyond the end of the first
    // segment at (1,1).
    EXPECT_TRUE(IntersectLines(PointF{0, 1}, PointF{1, 1}, PointF{2, 0}, PointF{2, 1}, out, 0.001));
    EXPECT_FLOAT_EQ(out[0], 2);
    EXPECT_FLOAT_EQ(out[1], 1);
    EXPECT_TRUE(IntersectLines(PointF{0, 0}, PointF{2, 2}, PointF{0, 2}, PointF{2, 0}, out, 0.001));
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[1], 1);
    // Both lines have slope 1 and never meet. The 9s prove that a failed call sets the outputs to
    // 0 instead of leaving them.
    out[0] = out[1] = 9;
    EXPECT_FALSE(IntersectLines(PointF{0, 0}, PointF{1, 1}, PointF{0, 1}, PointF{1, 2}, out, 0.001));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
}

TEST(CommonFuncTest, UnionRectF)
{
    struct Case {
        RectF start, a, b;
        bool ok;
        RectF result;
    };
    // Y is the upper edge and Height reaches down from it. In the first row a covers y 0 to 10 and
    // b covers 15 to 20, so the union has Y 20 and Height 20.
    const Case cases[] = {
        {{}, {0, 10, 10, 10}, {5, 20, 10, 5}, true, {0, 20, 15, 20}},
        {{}, {0, 10, 0, 10}, {0, 0, 0, 0}, true, {0, 10, 1e-6f, 10}},      // a vertical line
        {{}, {0, 0, 0, 0}, {1, 5, 4, 0}, true, {1, 5, 4, 1e-6f}},          // a horizontal line
        {{1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, -1, -1}, true, {1, 2, 3, 4}},  // both empty: result kept
        {{}, {0, 0, 0, 0}, {0, 0, 0, 0}, false, {}},
        {{}, {-5, -5, 2, 2}, {3, 3, 1, 1}, true, {-5, 3, 9, 10}},
    };
    for (const Case& c : cases) {
        RectF r = c.start;
        EXPECT_EQ(UnionRectF(r, c.a, c.b), c.ok);
        EXPECT_FLOAT_EQ(r.X, c.result.X);
        EXPECT_FLOAT_EQ(r.Y, c.result.Y);
        EXPECT_FLOAT_EQ(r.Width, c.result.Width);
        EXPECT_FLOAT_EQ(r.Height, c.result.Height);
    }
}

TEST(CommonFuncTest, ParseIPv4AndSubnets)
{
    EXPECT_EQ(ParseIPv4(L"192.168.1.10"), 0xC0A8010Au);
    EXPECT_EQ(ParseIPv4(L"1..2.3.4"), 0x01020304u);
    EXPECT_EQ(ParseIPv4(L"1.2.3.4.999"), 0x01020304u) << "the rest after four parts is ignored";
    EXPECT_EQ(ParseIPv4(L"1.2.3.x"), 0x01020300u);
    const char* formatError = "IP address format is incorrect.";
    const char* rangeError = "Each part of the IP address must be between 0 and 255.";
    struct Bad {
        const wchar_t* text;
        const char* error;
    };
    for (const Bad& bad : {Bad{L"1.2.3", formatError}, Bad{L"", formatError}, Bad{L"1.2.3.256", rangeError},
                           Bad{L"1.-2.3.4", rangeError}}) {
        try {
            ParseIPv4(bad.text);
            ADD_FAILURE() << "no error for " << kvt::WideToUtf8Str(bad.text);
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), bad.error);
        }
    }
    EXPECT_TRUE(IsSameSubnet(L"192.168.1.10", L"192.168.1.200", L"255.255.255.0"));
    EXPECT_FALSE(IsSameSubnet(L"192.168.1.10", L"192.168.2.1", L"255.255.255.0"));
    // ParseIPv4 throws for three parts, but here a malformed address or mask makes the call return
    // false.
    EXPECT_FALSE(IsSameSubnet(L"192.168.1", L"192.168.1.1", L"255.255.255.0"));
    EXPECT_FALSE(IsSameSubnet(L"192.168.1.1", L"192.168.1.1", L"255.255.256.0"));
}

class FolderFuncTest : public ProgramFolderTest {};

TEST_F(FolderFuncTest, ListAndCreateFolders)
{
    kvt::SetAnsiCodePage("CP936");
    const std::string ansiRoot = kvt::WideToAnsiStr(Wide(m_dir).str());
    WriteBytes(At("list/b.cfg"), "b");
    WriteBytes(At("list/配置.cfg"), "c");
    WriteBytes(At("list/a.cfg"), "a");
    std::filesystem::create_directories(At("list/子目录"));
    std::filesystem::create_directories(At("list/AutoSave"));

    // The entry put in first must survive: the file list is added to, holds full paths in the code
    // page in use, and comes back sorted, not in the order of creation.
    std::vector<std::string> files = {"kept"};
    ListFilesInFolder(ansiRoot + "/list", files);
    const std::vector<std::string> expectedFiles = {"kept", ansiRoot + "/list/a.cfg", ansiRoot + "/list/b.cfg",
                                                    ansiRoot + "/list/" + kvt::EncodeCodePage(936, L"配置.cfg")};
    EXPECT_EQ(files, expectedFiles);
    std::vector<std::string> folders;
    ListSubFolders(ansiRoot + "/list", folders);
    EXPECT_EQ(folders, (std::vector<std::string>{"AutoSave", kvt::EncodeCodePage(936, L"子目录")}));
    ListSubFolders(ansiRoot + "/missing", folders);
    EXPECT_EQ(folders.size(), 2u);

    // What follows the last separator is taken as a file name and not created; a path ending in a
    // separator therefore gets its whole tree.
    CreateDirectoryTree((Wide(m_dir) + L"/made/日志/20260101/run.log").GetString());
    EXPECT_TRUE(std::filesystem::is_directory(At("made/日志/20260101")));
    EXPECT_FALSE(Exists(At("made/日志/20260101/run.log"))) << "the file name is dropped";
    CreateDirectoryTree((Wide(m_dir) + L"/tree/a/b/").GetString());
    EXPECT_TRUE(std::filesystem::is_directory(At("tree/a/b")));
    CreateDirectoryTree(L"no-separator");
    EXPECT_FALSE(Exists("no-separator"));
    CreateDirectoryTree(nullptr);
}

}  // namespace

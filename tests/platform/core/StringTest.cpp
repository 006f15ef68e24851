#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "CodePage.h"
#include "String.h"

namespace {

TEST(CString, SlicingAndSearchingAtTheEdges)
{
    CString s(L"config/KvtCAD.cfg");
    EXPECT_EQ(s.Left(6), L"config");
    EXPECT_EQ(s.Left(-1), L"");
    EXPECT_EQ(s.Left(100), s);
    EXPECT_EQ(s.Right(3), L"cfg");
    EXPECT_EQ(s.Right(0), L"");
    EXPECT_EQ(s.Mid(7), L"KvtCAD.cfg");
    EXPECT_EQ(s.Mid(7, 3), L"Kvt");
    EXPECT_EQ(s.Mid(100), L"");
    EXPECT_EQ(s.Mid(-5, 6), L"config");
    EXPECT_EQ(s.Find(L'/'), 6);
    EXPECT_EQ(s.Find(L"cfg", 14), 14);
    EXPECT_EQ(s.Find(L"cfg", 100), -1);
    EXPECT_EQ(s.ReverseFind(L'.'), 13);
    EXPECT_EQ(s.FindOneOf(L"./"), 6);
    EXPECT_EQ(s.GetAt(100), L'\0');
    EXPECT_EQ(s.SpanExcluding(L"/"), L"config");
    EXPECT_EQ(CString(L"123abc").SpanIncluding(L"0123456789"), L"123");
}

TEST(CString, EditingOperations)
{
    CString s(L"  a=b=c \r\n");
    s.Trim();
    EXPECT_EQ(s, L"a=b=c");
    EXPECT_EQ(s.Replace(L"=", L"=="), 2);
    EXPECT_EQ(s, L"a==b==c");
    EXPECT_EQ(s.Remove(L'='), 4);
    EXPECT_EQ(s, L"abc");
    s.Insert(1, L"XY");
    EXPECT_EQ(s, L"aXYbc");
    s.Delete(1, 2);
    EXPECT_EQ(s, L"abc");
    s.Delete(10, 2);
    EXPECT_EQ(s, L"abc");
    EXPECT_EQ(CString(L"xxabcxx").Trim(L'x'), L"abc");
    EXPECT_EQ(CString(L"ABC").MakeLower(), L"abc");
    EXPECT_EQ(CString(L"abc").MakeReverse(), L"cba");
    EXPECT_EQ(CString(L"Abc").CompareNoCase(L"aBC"), 0);
    EXPECT_LT(CString(L"a").Compare(L"b"), 0);
    EXPECT_EQ(CString(L"a") + L"b" + CString(L"c") + L'd', L"abcd");
}

TEST(CString, CaseRulesDoNotFollowTheProcessLocale)
{
    // Names lower-cased before the program sets its locale must match after.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        std::setlocale(LC_ALL, locale);
        EXPECT_EQ(CString(L"ÄnDERUNG Ω").MakeLower(), L"änderung ω");
        EXPECT_EQ(CString(L"maß ä").MakeUpper(), L"MAß Ä");
        EXPECT_EQ(CString(L"Größe").CompareNoCase(L"GRÖßE"), 0);
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(CString, TokenizeSkipsEmptyFields)
{
    CString s(L",192.0.2.1,,255,");
    int pos = 0;
    std::vector<std::wstring> got;
    for (CString t = s.Tokenize(L",", pos); pos != -1; t = s.Tokenize(L",", pos))
        got.push_back(t.str());
    EXPECT_EQ(got, (std::vector<std::wstring>{L"192.0.2.1", L"255"}));
}

TEST(CString, BufferRoundTrip)
{
    CString s(L"abc");
    wchar_t* p = s.GetBuffer(10);
    wcscpy(p, L"hello");
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"hello");
    p = s.GetBuffer(0);
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, L"he");
}

// A buffer that is out travels with a copy or a move: each string releases
// its own, and a string without one only cuts its text.
TEST(CString, LentBufferCopiesAndMovesWithTheString)
{
    CString s(L"abc");
    wchar_t* p = s.GetBufferSetLength(4);
    wcscpy(p, L"wxyz");
    CString copy(s), assigned;
    assigned = s;
    p[0] = L'W';
    s.ReleaseBuffer();
    copy.ReleaseBuffer(2);
    assigned.ReleaseBuffer();
    EXPECT_EQ(s, L"Wxyz");
    EXPECT_EQ(copy, L"wx");
    EXPECT_EQ(assigned, L"wxyz");

    wcscpy(s.GetBuffer(8), L"moved");
    CString moved(std::move(s));
    moved.ReleaseBuffer();
    EXPECT_EQ(moved, L"moved");

    CString plain(L"plain");
    plain.ReleaseBuffer(3);
    plain.ReleaseBuffer();
    EXPECT_EQ(plain, L"pla");
}

TEST(CString, FormatAndNarrowConversion)
{
    CString s;
    s.Format(L"%s=%d", L"key", 5);
    s.AppendFormat(L";%.1f", 0.25);
    EXPECT_EQ(s, L"key=5;0.2");
    CStringA a(CString(L"\x4E2D\x6587"));
    EXPECT_EQ(a.str(), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(CString(a), L"\x4E2D\x6587");
}

TEST(CodePage, Cp936RoundTripAndInvalidBytes)
{
    kvt::SetAnsiCodePage("CP936");
    const std::string gbk = "\xD6\xD0\xCE\xC4";  // the two characters for "Chinese" in GBK
    EXPECT_EQ(kvt::AnsiToWideStr(gbk), L"\x4E2D\x6587");
    EXPECT_EQ(kvt::WideToAnsiStr(L"\x4E2D\x6587"), gbk);
    wchar_t buf[8] = {};
    // A double-byte character cut in half is invalid with MB_ERR_INVALID_CHARS.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, gbk.data(), 3, buf, 8), 0);
    EXPECT_GT(MultiByteToWideChar(CP_ACP, 0, gbk.data(), 3, buf, 8), 0);
    kvt::SetAnsiCodePage("");
    EXPECT_EQ(kvt::AnsiCodePageName(), "UTF-8");
}

// What a code page cannot read comes back byte for byte, and only the code
// points that stand for such bytes turn into bytes.
TEST(CodePage, KeepingBytesRoundTrip)
{
    // Every byte alone, before ASCII and before each byte, cut sequences,
    // an encoded surrogate, GBK and UTF-8 side by side.
    std::vector<std::string> inputs = {"\xE4\xB8", "\xED\xB2\x80", "a\xD6\xD0\xCE\xC4\xE4\xB8\xADz\xFF", "\x81\x30"};
    std::string pairs;
    for (int a = 0; a < 256; ++a) {
        inputs.push_back(std::string(1, static_cast<char>(a)));
        inputs.push_back(std::string(1, static_cast<char>(a)) + "a");
        for (int b = 0; b < 256; ++b)
            pairs += {static_cast<char>(a), static_cast<char>(b)};
    }
    inputs.push_back(pairs);
    for (const char* codePage : {"", "CP936"}) {
        SCOPED_TRACE(codePage);
        kvt::SetAnsiCodePage(codePage);
        for (size_t i = 0; i < inputs.size(); ++i) {
            const std::string& bytes = inputs[i];
            const std::wstring text = kvt::DecodeKeepingBytes(CP_ACP, bytes);
            ASSERT_EQ(kvt::EncodeKeepingBytes(CP_ACP, text), bytes) << "input " << i;
            // Decodable text is decoded as ever.
            std::wstring plain = text;
            std::replace_if(plain.begin(), plain.end(), kvt::IsKeptByte, L'\xFFFD');
            ASSERT_EQ(plain, kvt::AnsiToWideStr(bytes));
        }
    }
    // Only U+DC80..U+DCFF stand for bytes: other lone surrogates never
    // become one (least of all a line end).
    kvt::SetAnsiCodePage("");
    EXPECT_EQ(kvt::EncodeKeepingBytes(CP_ACP, L"\xDC0A\xDC7F\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(kvt::EncodeKeepingBytes(CP_UTF8, L"\x4E2D\xDCD6"), "\xE4\xB8\xAD\xD6");
    kvt::SetAnsiCodePage("CP936");
    EXPECT_EQ(kvt::EncodeKeepingBytes(CP_ACP, L"\xDC0A\x4E2D\xDCFF"), "?\xD6\xD0\xFF");
    kvt::SetAnsiCodePage("");
}

TEST(CodePage, UnknownCodePageFallsBackToUtf8)
{
    // Otherwise every conversion gives nothing, and a profile write would
    // rewrite its file from nothing.
    // The setting is read once per process: check it first, in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KVT_ANSI_CODEPAGE", "NO-SUCH-CODEPAGE", 1);
            std::exit(kvt::WideToAnsiStr(L"\x6587") == "\xE6\x96\x87" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "KVT_ANSI_CODEPAGE=NO-SUCH-CODEPAGE");
    kvt::SetAnsiCodePage("NO-SUCH-CODEPAGE");
    EXPECT_EQ(kvt::AnsiCodePageName(), "UTF-8");
    EXPECT_EQ(kvt::WideToAnsiStr(L"\x6587"), "\xE6\x96\x87");
    kvt::SetAnsiCodePage("");
}

TEST(CodePage, Win32SizingRules)
{
    const char* text = "ab\xE4\xB8\xAD";
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 4);  // with the NUL
    wchar_t small[2];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, small, 2), 0);
    BOOL usedDefault = FALSE;
    char out[8] = {};
    kvt::SetAnsiCodePage("CP936");
    int n = WideCharToMultiByte(CP_ACP, 0, L"a\x263A", 2, out, 8, "?", &usedDefault);
    kvt::SetAnsiCodePage("");
    EXPECT_EQ(std::string(out, n), "a?");
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(kvt::Utf16ToWide(kvt::WideToUtf16(L"a\x1F600z")), L"a\x1F600z");
    EXPECT_EQ(kvt::WideToUtf16(L"\x1F600").size(), 2u);
}

// Each bad byte becomes one U+FFFD, and decoding goes on after it.
TEST(CodePage, Utf8DecodingKeepsGoingPastBadBytes)
{
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"plain ascii", L"plain ascii"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"\xE4\xB8\xAD\xE6\x96\x87 ok", L"\x4E2D\x6587 ok"},
        {"\xF0\x9F\x98\x80", L"\x1F600"},
        {"a\xFF"
         "b",
         L"a\xFFFD"
         L"b"},
        {"\xE4\xB8", L"\xFFFD\xFFFD"},              // cut at the end
        {"\xC0\xAF", L"\xFFFD\xFFFD"},              // overlong
        {"\xED\xA0\x80x", L"\xFFFD\xFFFD\xFFFDx"},  // a surrogate
        {"\x80\x80\xE4\xB8\xAD", L"\xFFFD\xFFFD\x4E2D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvt::Utf8ToWideStr(c.utf8), c.wide) << c.utf8;
}

}  // namespace

/*
 * Writes exact bytes to a file, reads them through CTextFileRead and compares the decoded text,
 * the encoding found and the marks for bad bytes; the last test goes the other way with
 * CTextFileWrite. The reader takes the encoding from the byte order mark and falls back on the
 * ANSI code page, so tests of double-byte text set that page before reading. Most cases go through
 * ReadAs, which joins the lines with a visible separator so that each line end shows in the
 * result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CodePage.h"
#include "CoreTestFolder.h"
#include "TextFileRead.h"
#include "TextFileWrite.h"

using namespace coretest;

namespace {

class TextFileTest : public ProgramFolderTest {
protected:
    // The file's text read with the separator "|".
    std::wstring ReadAs(const std::string& bytes, int* encoding = nullptr)
    {
        WriteBytes(At("t.txt"), bytes);
        CTextFileRead file(Wide(At("t.txt")));
        // Starts with old text so that a Read that appends, or leaves the string alone, is
        // noticed.
        std::wstring text = L"stale";
        EXPECT_TRUE(file.Read(text, L"|"));
        if (encoding)
            *encoding = file.GetEncoding();
        return text;
    }
};

// Splits each unit by hand, so the bytes do not depend on the machine: U+4E2D gives 2D 4E. No mark
// is added; the caller puts FF FE in front.
std::string Utf16Le(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// High byte first: U+4E2D gives 4E 2D. The caller adds the mark FE FF.
std::string Utf16Be(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

TEST_F(TextFileTest, EncodingsByByteOrderMark)
{
    struct Case {
        const char* name;
        std::string bytes;
        int encoding;
        std::wstring text;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: \xFE and
    // a letter A written together would be one escape. The case with a zero inside needs its
    // length, 9, or the string would end at the zero.
    const Case cases[] = {
        {"empty", "", CTextFileBase::ENC_ANSI, L""},
        {"one byte", "a", CTextFileBase::ENC_ANSI, L"a"},
        {"UTF-16 LE",
         "\xFF\xFE"
         "A\0",
         CTextFileBase::ENC_UTF16_LE, L"A"},
        {"UTF-16 LE with a surrogate pair", "\xFF\xFE" + Utf16Le(u"G1 \U0001F600\r\nX"), CTextFileBase::ENC_UTF16_LE,
         L"G1 \U0001F600|X"},
        {"UTF-16 BE", "\xFE\xFF" + Utf16Be(u"中文\nM30"), CTextFileBase::ENC_UTF16_BE, L"中文|M30"},
        {"UTF-8", "\xEF\xBB\xBF" + kvt::WideToUtf8Str(L"激光打标 G0 X1\r\n"), CTextFileBase::ENC_UTF8,
         L"激光打标 G0 X1|"},
        {"UTF-8 four bytes and a stray continuation byte", "\xEF\xBB\xBF\xF0\x9F\x98\x80\x80z", CTextFileBase::ENC_UTF8,
         L"\U0001F600\uFFFDz"},
        {"a zero character ends the line's text", std::string("ab\0cd\r\nef", 9), CTextFileBase::ENC_ANSI, L"ab|ef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int encoding = -1;
        EXPECT_EQ(ReadAs(c.bytes, &encoding), c.text);
        EXPECT_EQ(encoding, c.encoding);
    }
}

TEST_F(TextFileTest, StrictUtf8)
{
    // One replacement character per bad sequence; the byte that broke a
    // sequence starts the next one, so a line end always ends its line.
    struct Case {
        const char* name;
        std::string bytes;  // after the mark
        std::wstring text;
    };
    // A cut sequence counts once, however many of its bytes were good: E4 B8 before a line feed
    // gives one U+FFFD. In E0 80 AF the second byte is already not allowed after E0, so E0 is bad
    // alone and 80 and AF are stray bytes: three in all. The | between the overlong forms is part
    // of the file, not a separator.
    const Case cases[] = {
        {"a cut two-byte sequence before CR LF", "a\xC3\r\nline2\r\nline3", L"a\uFFFD|line2|line3"},
        {"a cut three-byte sequence before LF", "\xE4\xB8\nline2", L"\uFFFD|line2"},
        {"a cut four-byte sequence before CR", "\xF0\x9F\x98\rline2", L"\uFFFD|line2"},
        {"a cut sequence before an ASCII letter", "\xE4z", L"\uFFFDz"},
        {"a cut sequence at the end of the file", "ok\n\xE4\xB8", L"ok|\uFFFD"},
        {"a cut sequence before another lead", "\xE4\xE4\xB8\xAD", L"\uFFFD中"},
        {"overlong two-byte forms of / and NUL", "\xC0\xAF\xC1\x80\xC0\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong three- and four-byte forms", "\xE0\x80\xAF|\xF0\x80\x80\xAF",
         L"\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogates", "\xED\xA0\x80\xED\xBF\xBF", L"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF and bytes that are never valid", "\xF4\x90\x80\x80\xF5\xFF",
         L"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"the edges that are valid", "\xC2\x80\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF",
         L"\u0080\u0800\uD7FF\uE000\U0010FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAs("\xEF\xBB\xBF" + c.bytes), c.text);
    }

    // Line by line, as the variable texts ask for line n.
    WriteBytes(At("v.txt"), "\xEF\xBB\xBFone\xC3\r\ntwo\r\nthree\r\n");
    CTextFileRead file(Wide(At("v.txt")));
    std::wstring line;
    ASSERT_TRUE(file.ReadLine(line));
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line, L"two");
}

TEST_F(TextFileTest, AnsiInADoubleByteCodePage)
{
    kvt::SetAnsiCodePage("CP936");
    const std::wstring text = L"打标文字 G1 X10";
    EXPECT_EQ(ReadAs(kvt::EncodeCodePage(936, text)), text);
    int encoding = -1;
    // In code page 936 EF BB is one double-byte character, so the file's first two bytes must come
    // out as text.
    EXPECT_EQ(ReadAs("\xEF\xBB"
                     "A",
                     &encoding),
              L"锘A")
        << "EF BB without BF is no mark";
    EXPECT_EQ(encoding, CTextFileBase::ENC_ANSI);
    // A double-byte character across the 1024-byte block boundary.
    const std::wstring longLine = std::wstring(1023, L'a') + L"中" + std::wstring(3000, L'b') + L"文";
    // The 1023 letters put the first byte of 中 at offset 1023, the last of the first block, and
    // its second byte at 1024.
    EXPECT_EQ(ReadAs(kvt::EncodeCodePage(936, longLine + L"\r\nnext")), longLine + L"|next");
}

// Each line says whether its bytes were text in the file's encoding: a
// GBK line read as UTF-8 was not, though it shows as replacement characters
// as a real U+FFFD would; read in CP936 it is.
TEST_F(TextFileTest, EachLineSaysWhetherItsBytesWereText)
{
    const std::string gbk = kvt::EncodeCodePage(936, L"批001");
    struct Case {
        const char* name;
        const char* codePage;  // the ANSI code page
        std::string bytes;
        std::vector<bool> bad;  // per line
    };
    // The flags belong to lines, not characters. D83D DE00 is a proper surrogate pair and good;
    // D800 before a letter, or DC00 with nothing before it, is bad.
    const Case cases[] = {
        {"GBK read as UTF-8", "", "ok\r\n" + gbk + "\r\n\xEF\xBF\xBD real", {false, true, false}},
        {"GBK read as CP936", "CP936", "ok\r\n" + gbk + "\r\n", {false, false}},
        {"UTF-8 with its mark",
         "",
         "\xEF\xBB\xBF"
         "a\xC3\nb\n\xEF\xBF\xBD",
         {true, false, false}},
        {"a bad byte after a zero is not read", "", std::string("a\0\xC3\nb", 5), {false, false}},
        {"UTF-16 LE, a lone surrogate",
         "",
         "\xFF\xFE" + Utf16Le(u"a\xD800"
                              u"b\nc\n\xD83D\xDE00"),
         {true, false, false}},
        {"UTF-16 BE, a lone low surrogate", "", "\xFE\xFF" + Utf16Be(u"\xDC00\nc"), {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvt::SetAnsiCodePage(c.codePage);
        WriteBytes(At("b.txt"), c.bytes);
        CTextFileRead file(Wide(At("b.txt")));
        std::vector<bool> bad;
        std::wstring line;
        // An empty line at the end of the file is what follows a closing line end and is not
        // counted; an empty line further up would be. The flag is about the line just read, so it
        // is asked for before the next ReadLine.
        while (file.ReadLine(line) && !(line.empty() && file.AtEnd()))
            bad.push_back(file.LineHadBadBytes());
        EXPECT_EQ(bad, c.bad);
    }
}

TEST_F(TextFileTest, LineEnds)
{
    struct Case {
        std::string bytes;
        std::wstring text;
    };
    // CR LF is one line end, but LF CR is two, with an empty line between them. A line end that
    // closes the file gives a separator with nothing after it.
    const Case cases[] = {
        {"a\r\nb", L"a|b"},   {"a\nb", L"a|b"}, {"a\rb", L"a|b"},        {"a\n\rb", L"a||b"},
        {"abc\r\n", L"abc|"}, {"\r\n", L"|"},   {"a\r\n\r\nb", L"a||b"}, {"a\r", L"a|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAs(c.bytes), c.text) << c.bytes;
    const std::wstring longLine(5000, L'x');
    EXPECT_EQ(ReadAs("\xEF\xBB\xBF" + kvt::WideToUtf8Str(longLine) + "\nend"), longLine + L"|end");

    WriteBytes(At("crlf.txt"), "abc\r\n");
    CTextFileRead file(Wide(At("crlf.txt")));
    CString text;
    // The last line end is replaced too, so a CR LF file read with CR LF as separator comes back
    // unchanged.
    EXPECT_TRUE(file.Read(text, L"\r\n"));
    EXPECT_STREQ(text.GetString(), L"abc\r\n");
}

TEST_F(TextFileTest, MissingFileFailsToRead)
{
    CTextFileRead file(Wide(At("missing.txt")));
    EXPECT_FALSE(file.IsOpen());
    std::wstring text = L"stale";
    // A failed Read empties the string, so a caller that ignores the result does not go on with
    // old text.
    EXPECT_FALSE(file.Read(text, L"\r\n"));
    EXPECT_TRUE(text.empty());

    // On Linux a folder can be opened for reading and fails later, so an open that succeeds does
    // not yet prove a file.
    CTextFileRead folder(Wide(At("config")));
    EXPECT_FALSE(folder.IsOpen()) << "a folder is no text file";
    text = L"stale";
    EXPECT_FALSE(folder.Read(text, L"\r\n"));
    EXPECT_TRUE(text.empty());
}

TEST_F(TextFileTest, Writer)
{
    {
        // The block ends the writer's life before the file is read back; the second writer calls
        // Close for the same purpose.
        CTextFileWrite file(Wide(At("ascii.txt")));
        EXPECT_TRUE(file.Write(std::wstring(5000, L'g').c_str()));
    }
    EXPECT_EQ(ReadBytes(At("ascii.txt")), std::string(5000, 'g'));

    kvt::SetAnsiCodePage("CP936");
    {
        CTextFileWrite file(Wide(At("gbk.txt")));
        file.Write(L"中文\r\n");
        file.Write(L"\U0001F600");  // not in the code page
        file.Close();
        EXPECT_FALSE(file.IsOpen());
    }
    // The character missing from the code page becomes a single question mark, and CR LF is
    // written as given.
    EXPECT_EQ(ReadBytes(At("gbk.txt")), "\xD6\xD0\xCE\xC4\r\n?");
    EXPECT_EQ(ReadAs(ReadBytes(At("gbk.txt"))), L"中文|?");

    // The writer does not make missing folders. Write then reports failure, and Close may still be
    // called.
    CTextFileWrite nowhere(Wide(At("no/such/folder.txt")));
    EXPECT_FALSE(nowhere.IsGood());
    EXPECT_FALSE(nowhere.Write(L"dropped"));
    nowhere.Close();
    EXPECT_FALSE(Exists(At("no/such/folder.txt")));
}

}  // namespace

// Texts of the language file that the program formats: a damaged one is
// refused at load, so formatting it never reads arguments it was not given.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Lang.h"
#include "LangFormats.h"

namespace fs = std::filesystem;

namespace {

fs::path LangFolder()
{
    return fs::path(KVT_TEST_SOURCE_DIR) / "dist/lang";
}

std::string ReadLangFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(LangFormatsTest, DamagedFormatTextsAreRefusedTheRestKept)
{
    const fs::path file = fs::temp_directory_path() / ("kvt-lang-" + std::to_string(getpid()) + ".ini");
    {
        std::ofstream out(file, std::ios::binary);
        out << "IDS_IMGLIB_TOO_DEEP=nested %s deep\n"          // a text where a number is given
               "IDS_SCAN_DPI_RANGE=from %d to %d to %s dpi\n"  // one more than given
               "IDS_SELECTED_MANY=%*d selected\n"              // a width taken from the arguments
               "IDS_FILE_NOTEXIST=%d\n"                        // a number where a text is given
               "IDS_SCAN_BAD_IMAGE=unusable %s\n"              // no format text at all
               "IDS_PEN_POWER=Leistung (%)\n"                  // as the shipped text has it
               "IDS_SAVE_OR_NOT=Sichern: %s?\n"                // right
               "IDS_MCD_PROGRESS=%s %d%%, %s\n";               // right, with a percent sign
    }
    CLang lang;
    ASSERT_EQ(0, lang.LoadLangIni(CString(file.wstring().c_str())));
    fs::remove(file);
    for (const wchar_t* key : {L"IDS_IMGLIB_TOO_DEEP", L"IDS_SCAN_DPI_RANGE", L"IDS_SELECTED_MANY",
                               L"IDS_FILE_NOTEXIST", L"IDS_SCAN_BAD_IMAGE"})
        EXPECT_FALSE(lang.HasString(key)) << CString(key).GetString();
    EXPECT_EQ(CString(L"Leistung (%)"), lang.GetString(L"IDS_PEN_POWER"));
    CString s;
    s.Format(lang.GetString(L"IDS_SAVE_OR_NOT").GetString(), L"a.qdx");
    EXPECT_EQ(CString(L"Sichern: a.qdx?"), s);
    s.Format(lang.GetString(L"IDS_MCD_PROGRESS").GetString(), L"Marking", 50, L"2 s");
    EXPECT_EQ(CString(L"Marking 50%, 2 s"), s);
    // Formatted as the program formats them: no argument read that is not there.
    s.Format(lang.GetString(L"IDS_IMGLIB_TOO_DEEP").GetString(), 64);
    s.Format(lang.GetString(L"IDS_SCAN_DPI_RANGE").GetString(), 50, 1200);
    s.Format(lang.GetString(L"IDS_SELECTED_MANY").GetString(), 3);
    s.Format(lang.GetString(L"IDS_FILE_NOTEXIST").GetString(), L"/x");
}

// The shipped files format as the program does, and every formatted text is
// in both: the table the load checks against is the program's own.
TEST(LangFormatsTest, ShippedFilesAgreeWithTheTable)
{
    for (const char* name : {"lang_chs.ini", "lang_en.ini"}) {
        const auto texts = CLang::Parse(ReadLangFile(LangFolder() / name));
        ASSERT_GT(texts.size(), 100u) << name;
        int formatted = 0;
        for (const auto& [key, text] : texts) {
            EXPECT_EQ(LangKeyConversions(key), LangTextConversions(text)) << name << " " << CString(key).GetString();
            formatted += LangKeyConversions(key).empty() ? 0 : 1;
        }
        EXPECT_EQ(72, formatted) << name << ": a formatted text is missing";
    }
    const struct {
        const wchar_t* text;
        const wchar_t* conversions;
    } cases[] = {
        {L"plain (%) 100%% %", L""},
        {L"%-08.3f|%+d|% i|%#x", L"f d i x"},
        {L"%*.*ls%I64d", L"* * ls I64d"},
        {L"%*5d", L"*"},
        {L"%hhu%lld%zu%S%c", L"hhu lld zu S c"},
        {L"%q%5)%n", L"n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.conversions), LangTextConversions(c.text)) << CString(c.text).GetString();
}

/*
 * Checks the text made by the wide and narrow formatters and the values and stop positions given
 * by the number parsers. Format follows the Windows convention: %s takes wide text in a wide
 * format and narrow text in a narrow one, and %S takes the other width.
 */
#include <clocale>

#include <gtest/gtest.h>

#include "CodePage.h"
#include "Format.h"
#include "String.h"

namespace {

TEST(Format, WindowsRulesTable)
{
    struct Case {
        std::wstring got;
        const wchar_t* want;
    };
    // Some results need working out: %hd keeps 16 bits, so 70000 - 65536 gives 4464; %.0f rounds
    // the tie 2.5 to the even 2; 1.0005 is stored slightly low and prints as 1.000. An unknown
    // conversion or a lone final percent sign is copied as it stands.
    const Case cases[] = {
        {kvt::Format(L"%d|%5d|%-5d|%05d", 42, 42, 42, -42), L"42|   42|42   |-0042"},
        {kvt::Format(L"%s and %S", L"wide", "narrow"), L"wide and narrow"},
        {kvt::Format(L"%hs|%ls|%ws", "h", L"l", L"w"), L"h|l|w"},
        {kvt::Format(L"%I64d %I64u %lld", (long long)-9000000000LL, 18000000000ULL, 5LL), L"-9000000000 18000000000 5"},
        {kvt::Format(L"%ld %lu %lx", (LONG)-7, (DWORD)7, (DWORD)255), L"-7 7 ff"},
        {kvt::Format(L"%e", 1.5), L"1.500000e+00"},
        {kvt::Format(L"%f|%.3f|%.0f|%g", 2.25, 1.0005, 2.5, 0.0001), L"2.250000|1.000|2|0.0001"},
        {kvt::Format(L"%.2s|%5s|%-5s|", L"abcdef", L"ab", L"ab"), L"ab|   ab|ab   |"},
        {kvt::Format(L"%c%C", L'\x4E2D', 'x'), L"\x4E2Dx"},
        {kvt::Format(L"%x %X %#x %o", 255u, 255u, 255u, 8u), L"ff FF 0xff 10"},
        {kvt::Format(L"%*d|%.*f", 4, 7, 1, 3.14159), L"   7|3.1"},
        {kvt::Format(L"100%% %s", (const wchar_t*)nullptr), L"100% (null)"},
        {kvt::Format(L"%hd %hu", 70000, 70000), L"4464 4464"},
        {kvt::Format(L"%04d%02d%02d", 2026, 3, 7), L"20260307"},
        {kvt::Format(L"%q tail%"), L"%q tail%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Format, PercentNWritesNothing)
{
    int sentinel = 1234;
    EXPECT_EQ(kvt::Format(L"ab%ncd", &sentinel), L"abcd");
    EXPECT_EQ(sentinel, 1234);
}

TEST(Format, NarrowFormatsSwapStringWidths)
{
    EXPECT_EQ(kvt::FormatA("%s|%S|%ls|%d", "a", L"b", L"c", 3), "a|b|c|3");
    EXPECT_EQ(kvt::FormatA("%.2f", 0.126), "0.13");
}

TEST(Format, NumbersIgnoreTheLocale)
{
    // A locale with a decimal comma must not change the output or the parsing.
    const char* old = setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string the pointer refers to.
    std::string saved = old ? old : "C";
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE locale installed";
    EXPECT_EQ(kvt::Format(L"%.2f", 1.25), L"1.25");
    EXPECT_DOUBLE_EQ(kvt::ParseDouble(L"3.75"), 3.75);
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Format, ParseNumbers)
{
    const wchar_t* end = nullptr;
    EXPECT_EQ(kvt::ParseInt(L"  -42abc", &end), -42);
    EXPECT_STREQ(end, L"abc");
    // Overflow clamps to LLONG_MAX instead of wrapping, and text without leading digits gives 0.
    EXPECT_EQ(kvt::ParseInt(L"99999999999999999999999"), LLONG_MAX);
    EXPECT_EQ(kvt::ParseInt(L"x1"), 0);
    EXPECT_DOUBLE_EQ(kvt::ParseDouble(L" 1.500000e+00", &end), 1.5);
    EXPECT_STREQ(end, L"");
    EXPECT_DOUBLE_EQ(kvt::ParseDoubleA("-2.5mm"), -2.5);
}

}  // namespace

/*
 * Reduces a printf-style text to the list of its conversions, and looks up the list that a key's
 * text is expected to have. LangTextConversions scans the text itself, while LangKeyConversions
 * searches a fixed table. Both give the same form, tokens in argument order parted by single
 * spaces, so the two results can be compared as plain strings to see whether a text still fits the
 * arguments its key is formatted with.
 */
#include "LangFormats.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {
// One key and the arguments its text takes. A new row must go in at its sorted place, because the
// lookup is a binary search. An underscore sorts after capital letters, so APP_RUNNING_NOT_READY
// comes before APP_RUNNING_NO_HANDOVER.
struct FormatRow {
    const wchar_t* pszKey;
    // Must be spelled exactly as LangTextConversions would write it: a text like "%d: %s" needs "d
    // s", and a second space or another order would no longer match.
    const wchar_t* pszConversions;
};
// Sorted by key. Both language files agree with it (a test checks them).
constexpr FormatRow kFormatRows[] = {
    {L"AFX_IDP_ASK_TO_SAVE", L"s"},
    {L"AFX_IDP_FAILED_TO_OPEN_DOC", L"s"},
    {L"AFX_IDP_FAILED_TO_SAVE_DOC", L"s"},
    {L"AFX_IDP_PARSE_INT_RANGE", L"d d"},
    {L"AFX_IDP_PARSE_REAL_RANGE", L"s s"},
    {L"AFX_IDP_PARSE_STRING_SIZE", L"d"},
    {L"AFX_IDS_USER_TOOLBAR", L"d"},
    {L"APP_HANDED_FILE", L"s"},
    {L"APP_HANDOVER_UNAVAILABLE", L"s"},
    {L"APP_LOCK_FAILED", L"s"},
    {L"APP_RUNDIR_REFUSED", L"s"},
    {L"APP_RUNNING_NOT_READY", L"s"},
    {L"APP_RUNNING_NO_HANDOVER", L"s"},
    {L"IDC_AXISCFG_AXIS_N", L"d"},
    {L"IDC_DEVICEMANAGE_STATIC_TIPS5", L"d"},
    {L"IDC_GIVE_UP_SAVE", L"s"},
    {L"IDC_STATIC_CURRENT_FLASH", L"s s"},
    {L"IDC_STATIC_CURRENT_VERSION", L"s s"},
    {L"IDC_STATIC_FPGA_VERSION", L"s s"},
    {L"IDC_STATIC_UPDATE_FAILURE_REASON", L"s"},
    {L"IDS_AXISCFG_NUMBER", L"d s"},
    {L"IDS_AXISCFG_RANGE", L"u s s s"},
    {L"IDS_AXISCFG_SPEEDS", L"u"},
    {L"IDS_AXISCFG_TRAVEL", L"u"},
    {L"IDS_CAILIAO_RANGEERR", L"s g g g"},
    {L"IDS_CAL_POINT", L"d f f"},
    {L"IDS_CAL_RESIDUAL", L"f"},
    {L"IDS_DEVICE_ID_SHOWN", L"s"},
    {L"IDS_EXT_PARTS", L"d"},
    {L"IDS_FILESMARK_BAD_COUNT", L"d"},
    {L"IDS_FILESMARK_FAILED", L"s"},
    {L"IDS_FILESMARK_LOAD_FAILED", L"s s"},
    {L"IDS_FILESMARK_MARKING", L"d d s"},
    {L"IDS_FILESMARK_SAVE_FAILED", L"s s"},
    {L"IDS_FILESMARK_STOPPED", L"s"},
    {L"IDS_FILE_NOTEXIST", L"s"},
    {L"IDS_FPGA_ERR_COMMAND", L"X"},
    {L"IDS_HELPDOC_OPEN_FAIL", L"s"},
    {L"IDS_IMGLIB_CREATE_FAIL", L"s"},
    {L"IDS_IMGLIB_ELEMENTS_EMPTY", L"d"},
    {L"IDS_IMGLIB_TOO_DEEP", L"d"},
    {L"IDS_IMGLIB_TOO_FAR", L"d"},
    {L"IDS_MARK_NO_POSITION", L"s s s f f f"},
    {L"IDS_MARK_OUT_OF_FIELD", L"s s f f f f s f f f"},
    {L"IDS_MARK_STORE_FULL", L"s s"},
    {L"IDS_MARK_STORE_UNREADABLE", L"s s"},
    {L"IDS_MARK_STORE_UNWRITABLE", L"s s"},
    {L"IDS_MARK_TEXT_EXHAUSTED", L"s s s s"},
    {L"IDS_MARK_TEXT_LOCKED", L"s s s s"},
    {L"IDS_MARK_TEXT_NOT_TEXT", L"s s s d s s"},
    {L"IDS_MARK_TEXT_TOO_LONG", L"s s s d s d"},
    {L"IDS_MARK_TEXT_UNREADABLE", L"s s s s"},
    {L"IDS_MCD_DONE_IN", L"s s"},
    {L"IDS_MCD_PROGRESS", L"s d s"},
    {L"IDS_MOVEMARK_BAD_MOVE", L"g"},
    {L"IDS_OPEN_SHAPES_LEFT_OUT", L"d d"},
    {L"IDS_PELLWICK_INSTALL_FAILED", L"d"},
    {L"IDS_PELLWICK_NO_PACKAGE", L"s"},
    {L"IDS_PELLWICK_NO_PROGRAM_FILES", L"d"},
    {L"IDS_PELLWICK_NO_WATCH", L"d"},
    {L"IDS_PELLWICK_OTHER_STATE", L"x"},
    {L"IDS_PELLWICK_PROBLEM", L"d"},
    {L"IDS_PELLWICK_ROW", L"s s s s s s"},
    {L"IDS_PELLWICK_START_FAILED", L"d"},
    {L"IDS_PELLWICK_UNINSTALL_FAILED", L"d"},
    {L"IDS_SAVE_OR_NOT", L"s"},
    {L"IDS_SCAN_DPI_RANGE", L"d d"},
    {L"IDS_SELECTED_MANY", L"d"},
    {L"IDS_SET_LOGIN", L"s"},
    {L"IDS_SIM_SVG_NOT_WRITTEN", L"s"},
    {L"IDS_SIM_SVG_NO_FOLDER", L"s"},
    {L"IDS_SVG_CLIP_PATHS", L"s"},
    {L"IDS_SVG_DAMAGED_PATH", L"s"},
    {L"IDS_SVG_FOREIGN_CONTENT", L"s"},
    {L"IDS_SVG_GRADIENT_CHAIN", L"s d"},
    {L"IDS_SVG_MARKERS", L"s"},
    {L"IDS_SVG_MASKS", L"s"},
    {L"IDS_SVG_NESTED_SVG", L"s"},
    {L"IDS_SVG_NESTED_USES", L"s d d"},
    {L"IDS_SVG_SELF_REFERENCE", L"s"},
    {L"IDS_SVG_SYMBOL_PLACED", L"s"},
    {L"IDS_SVG_TEXT_LEFT_OUT", L"s"},
    {L"IDS_SVG_TEXT_PARTS_PLACED", L"s"},
    {L"IDS_SVG_UNPLACED_SHAPES", L"s"},
    {L"IDS_VECTOR_DEPTH_LIMIT", L"s d"},
    {L"IDS_VECTOR_FILE_LIMIT", L"s d"},
    {L"IDS_VECTOR_OPERATOR_LIMIT", L"s d"},
    {L"IDS_VECTOR_POINT_LIMIT", L"s d"},
    {L"IDS_VECTOR_SHAPE_LIMIT", L"s d"},
    {L"IDS_VECTOR_UNPACKED_LIMIT", L"s d"},
};
}  // namespace

// Keeps what decides the type of an argument and drops what only shapes the output: "%8.3f" and
// "%f" both give "f", but "%ld" gives "ld" and so differs from "%d". A '*' is a token of its own,
// as it uses up an argument: "%-*.*f" gives "* * f".
std::wstring LangTextConversions(const std::wstring& text)
{
    std::wstring out;
    const auto add = [&out](const std::wstring& token) {
        if (!out.empty())
            out += L' ';
        out += token;
    };
    const size_t n = text.size();
    // Reads past the end give a null character, so the steps below can look ahead without testing
    // the length. Since i moves on only over characters that matched, it never passes n, which
    // text.compare needs: it throws for a start beyond the end.
    const auto at = [&](size_t i) { return i < n ? text[i] : L'\0'; };
    for (size_t i = 0; i < n;) {
        if (text[i] != L'%') {
            ++i;
            continue;
        }
        ++i;
        // "%%" prints a percent sign and takes no argument, so "100%%" adds no token.
        if (at(i) == L'%') {
            ++i;
            continue;
        }
        // The test for a null character comes first because wcschr also finds the terminator of
        // its own list; without it the loop would not stop at the end of the text. The space is a
        // flag too, so "50% off" reads as the conversion "o".
        while (at(i) && std::wcschr(L"-+ #0", at(i)))
            ++i;
        // A width or precision: a '*' takes an int from the arguments, in
        // place of the digits.
        const auto skipCount = [&] {
            if (at(i) == L'*') {
                add(L"*");
                ++i;
                return;
            }
            while (at(i) >= L'0' && at(i) <= L'9')
                ++i;
        };
        skipCount();
        if (at(i) == L'.') {
            ++i;
            skipCount();
        }
        std::wstring prefix;
        // Longer prefixes stand before those they begin with, as the first match ends the loop:
        // with "h" ahead of "hh", "%hhd" would leave a second 'h' where the conversion letter is
        // expected.
        for (const wchar_t* p : {L"I64", L"I32", L"hh", L"ll", L"h", L"l", L"L", L"I", L"w", L"j", L"z", L"t"})
            if (text.compare(i, std::wcslen(p), p) == 0) {
                prefix = p;
                i += prefix.size();
                break;
            }
        // A letter outside this list adds nothing and is not skipped; the outer loop goes on from
        // it as ordinary text.
        if (at(i) && std::wcschr(L"diouxXcCsSZeEfFgGaApn", at(i))) {
            add(prefix + at(i));
            ++i;
        }
    }
    return out;
}

std::wstring LangKeyConversions(const std::wstring& key)
{
    // The comparison asks whether the row's key is less than the one sought, by the same character
    // order the table is sorted in.
    const auto it = std::lower_bound(std::begin(kFormatRows), std::end(kFormatRows), key,
                                     [](const FormatRow& r, const std::wstring& k) { return k.compare(r.pszKey) > 0; });
    // lower_bound gives the first row not less than the key. For an unknown key that is some other
    // row or the end, so both are tested before the row is used.
    return it != std::end(kFormatRows) && key == it->pszKey ? it->pszConversions : L"";
}

size_t LangFormattedKeyCount()
{
    return std::size(kFormatRows);
}

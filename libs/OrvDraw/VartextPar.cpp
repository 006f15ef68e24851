/*
 * Builds the text of a mark from a row of parts, such as a serial number, a date, a VIN, a line of
 * a text file or a database row. VARTEXT_PAR owns the parts: GetText joins what their ProduceText
 * returns, and VarChangeSn passes one mode on to them, where 0 steps forward, 1 steps back and 2
 * returns to the start. Parts keep their position between marks, so producing a text repeats the
 * current value and only a step moves on. Saving and reading share IoMembers, whose order of
 * members is the file layout. Sources that fail give an empty text, a state and a log line.
 */
#include "VartextPar.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <deque>
#include <memory>
#include <string>

#include "CodePage.h"
#include "DrawModule.h"
#include "Files.h"
#include "Logger.h"
#include "ShapeArchive.h"
#include "SqlRowReader.h"
#include "TextFileRead.h"

namespace {

// Saturates instead of wrapping, so a serial that runs past the 64-bit range stays at its limit.
long long Clamp128(__int128 v)
{
    return v > LLONG_MAX ? LLONG_MAX : v < LLONG_MIN ? LLONG_MIN : (long long)v;
}

// The upper limit is always INT_MAX; callers choose only the lower one, 0 for rows and 1 for text
// lines.
int ClampInt(long long v, int lo)
{
    return int(std::clamp<long long>(v, lo, INT_MAX));
}

// The whole text as a signed decimal number.
bool ParseNumber(const CString& s, long long& v)
{
    // On failure v may be untouched (blank or overlong text) or overwritten by wcstoll, so a
    // caller with a fallback value must set it again.
    std::wstring w(s.GetString());
    const size_t a = w.find_first_not_of(L" \t");
    if (a == std::wstring::npos)
        return false;
    w = w.substr(a, w.find_last_not_of(L" \t") - a + 1);
    // A 64-bit number needs at most 20 characters with its sign. Text over 24 is refused even when
    // the excess is only leading zeros, as in a serial padded to 40 digits.
    if (w.size() > 24)
        return false;
    wchar_t* end = nullptr;
    // wcstoll reports overflow through errno and does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    v = std::wcstoll(w.c_str(), &end, 10);
    // The end checks refuse trailing characters: "12a" stops at the a and is no number.
    return errno == 0 && end && *end == 0 && end != w.c_str();
}

// Logs a failure of a part once until it changes, so a text laid out on
// every mark does not fill the run log.
void LogOnce(CString& last, const CString& msg)
{
    // Only the latest message is remembered, so two failures that alternate are both logged each
    // time.
    if (msg == last)
        return;
    last = msg;
    CLogger::Instance()->Log(2, L"variable text: %s", msg.GetString());
}

QString ToQ(const CString& s)
{
    return QString::fromWCharArray(s.GetString(), s.GetLength());
}

CString FromQ(const QString& s)
{
    // Goes through std::wstring because QString holds UTF-16 while wchar_t is 32 bits wide on
    // Linux.
    return CString(s.toStdWString());
}

}  // namespace

// ---- base, fixed and date parts ----

TEXT_BASE_PAR::~TEXT_BASE_PAR() = default;

CString TEXT_BASE_PAR::ProduceText(bool bNow)
{
    (void)bNow;
    return strText;
}

// Steps a clone with mode 0 and asks it for its value, so this part keeps its own position and
// text.
bool TEXT_BASE_PAR::GetNextValue(long long& v) const
{
    if (!GetCurValue(v))
        return false;  // a part without a stored value
    const std::unique_ptr<TEXT_BASE_PAR> next = ClonePart();
    next->VarChangeSn(0);
    return next->GetCurValue(v);
}

// Gives null for an unknown type; Read turns that into a failed archive, and AddPart ignores a
// null part.
std::unique_ptr<TEXT_BASE_PAR> TEXT_BASE_PAR::CreatePart(int nType)
{
    switch (nType) {
        case VARTEXT_ITEM_FIXED:
            return std::make_unique<TEXT_FIXED_PAR>();
        case VARTEXT_ITEM_SERIAL:
            return std::make_unique<TEXT_SN_PAR>();
        case VARTEXT_ITEM_DATE:
            return std::make_unique<TEXT_DATE_PAR>();
        case VARTEXT_ITEM_DATABASE:
            return std::make_unique<TEXT_SQL_PAR>();
        case VARTEXT_ITEM_TEXT_FILES:
            return std::make_unique<TEXT_FILES_PAR>();
        case VARTEXT_ITEM_KEYINPUT:
            return std::make_unique<TEXT_KEYIN_PAR>();
        case VARTEXT_ITEM_CARVIN:
            return std::make_unique<TEXT_CARVIN_PAR>();
        default:
            return nullptr;
    }
}

CString TEXT_DATE_PAR::ProduceText(bool bNow)
{
    // Without bNow the text is that of time 0, the Unix epoch in local time, so it does not depend
    // on the clock.
    const std::time_t t = bNow ? std::time(nullptr) : 0;
    std::tm tmv{};
    localtime_r(&t, &tmv);
    wchar_t buf[256];
    const wchar_t* fmt = strFormat.IsEmpty() ? L"%Y-%m-%d" : strFormat.GetString();
    // wcsftime returns 0 when the result does not fit into the 256 characters, and buf is then not
    // usable, so the text becomes empty.
    strText = std::wcsftime(buf, 256, fmt, &tmv) > 0 ? CString(buf) : CString();
    return strText;
}

// ---- serial numbers ----

CString TEXT_SN_PAR::Format(long long v) const
{
    // Digits by hand, from the right: every copy of an array and every mark
    // formats a serial, and the wide printf is many times slower.
    wchar_t buf[64];
    wchar_t* const end = buf + 64;
    wchar_t* p = end;
    // The magnitude is taken in unsigned arithmetic because LLONG_MIN has no positive counterpart
    // in long long.
    unsigned long long mag = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
    do {
        *--p = wchar_t(L'0' + mag % 10);
        mag /= 10;
    } while (mag);
    // The limit of 40 keeps the zeros and the sign inside the 64 characters of buf.
    const long digits = std::clamp(nDigits, 0, 40);
    while (end - p < digits)
        *--p = L'0';
    // The sign comes on top of the padded width: -7 with four digits gives -0007.
    if (v < 0)
        *--p = L'-';
    // buf has no terminating zero, so the length must be passed along.
    return CString(p, int(end - p));
}

// Finds the value n steps from v by arithmetic, without a loop, so large counts cost no more than
// small ones. Past llReset the count goes on from llStart. With start 1, step 1 and reset 10, five
// steps from 8 run 9, 10, 1, 2, 3 and give 3.
long long TEXT_SN_PAR::Advance(long long v, long long n) const
{
    if (n == 0 || llStep == 0)
        return v;
    if (n < 0) {
        // Back, never before the start.
        const __int128 r = __int128(v) + __int128(n) * llStep;
        // Going back does not wrap through the reset value: a result on the far side of llStart,
        // as seen in the direction of the step, becomes llStart.
        if ((llStep > 0 && r < llStart) || (llStep < 0 && r > llStart))
            return llStart;
        return Clamp128(r);
    }
    // A reset value of 0 means that the serial does not start over.
    if (llReset == 0)
        return Clamp128(__int128(v) + __int128(n) * llStep);
    // Count in the direction of the step, so one rule serves both signs.
    const int sign = llStep > 0 ? 1 : -1;
    // 128 bits hold the negated limits and the products of two 64-bit numbers, so nothing
    // overflows before Clamp128. For start 10, step -1 and reset 1 the values become -10, 1 and
    // -1, and counting goes upward again.
    const __int128 step = __int128(llStep) * sign, cur = __int128(v) * sign;
    const __int128 start = __int128(llStart) * sign, reset = __int128(llReset) * sign;
    __int128 left = n;
    if (cur <= reset) {
        // The reset value itself is still used. From 8 with reset 10 and step 1 this is 3: the
        // third step would give 11 and lands on the start instead.
        const __int128 toWrap = (reset - cur) / step + 1;  // steps until one passes the reset value
        if (left < toWrap)
            return Clamp128((cur + left * step) * sign);
        left -= toWrap;
    } else {
        // The value is already past the reset, so the first step goes to the start.
        left -= 1;
    }
    if (reset < start)
        return llStart;  // from the start every step passes the reset value
    // The number of different values in one round: start 1, step 3 and reset 9 give 1, 4 and 7, so
    // the period is (9 - 1) / 3 + 1 = 3.
    const __int128 period = (reset - start) / step + 1;
    return Clamp128((start + (left % period) * step) * sign);
}

// Steps from the number in strText, which may differ from llCurrent, and returns the result.
// Without bApply it is only a look ahead and the part is left as it was.
CString TEXT_SN_PAR::SnPlus(int n, bool bApply)
{
    long long base = llCurrent;
    // The failed parse may have overwritten base, hence the second assignment of llCurrent.
    if (!ParseNumber(strText, base))
        base = llCurrent;
    const long long v = Advance(base, n);
    const CString s = Format(v);
    if (bApply) {
        llCurrent = v;
        strText = s;
    }
    return s;
}

CString TEXT_SN_PAR::ProduceText(bool bNow)
{
    (void)bNow;
    strText = Format(llCurrent);
    return strText;
}

// Works from llCurrent, not from strText as SnPlus does. An unknown mode moves nothing but still
// renews the text.
void TEXT_SN_PAR::VarChangeSn(int mode)
{
    if (mode == 2)
        llCurrent = llStart;
    else if (mode == 0 || mode == 1)
        llCurrent = Advance(llCurrent, mode == 0 ? Steps() : -(long long)Steps());
    strText = Format(llCurrent);
}

void TEXT_SN_PAR::SetCurValue(long long v)
{
    llCurrent = v;
    strText = Format(v);
}

// ---- vehicle identification numbers ----

namespace {

// Positions in a VIN count from 0 here: the check digit is at 8, and the serial takes the last
// characters.
constexpr int kVinLen = 17;

// The value of a VIN character, or -1 for one a VIN cannot hold.
int VinValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    // The letters I, O and Q have no value and make a VIN invalid. Only capitals are looked up, so
    // text must pass UpperVin first.
    static const int letters[26] = {1, 2, 3, 4, 5, 6, 7, 8, -1, 1, 2, 3, 4, 5, -1, 7, -1, 9, 2, 3, 4, 5, 6, 7, 8, 9};
    return (c >= L'A' && c <= L'Z') ? letters[c - L'A'] : -1;
}

CString UpperVin(const CString& s)
{
    std::wstring w(s.GetString());
    for (wchar_t& c : w)
        c = wchar_t(std::towupper(c));
    return CString(w);
}

long long Pow10(int n)
{
    // Fits long long up to n = 18; the callers pass 1 to 8.
    long long p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

}  // namespace

// Returns 0 for a wrong length or a character without a value. The weight at position 8 is 0, so
// the old check digit does not affect the new one, though it must be a valid character. Seventeen
// ones give the sum 89, and 89 % 11 = 1, so the check digit is 1.
wchar_t TEXT_CARVIN_PAR::CheckDigit(const CString& vin)
{
    static const int weights[kVinLen] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
    if (vin.GetLength() != kVinLen)
        return 0;
    int sum = 0;
    for (int i = 0; i < kVinLen; ++i) {
        const int v = VinValue(vin.GetString()[i]);
        if (v < 0)
            return 0;
        sum += v * weights[i];
    }
    const int r = sum % 11;
    return r == 10 ? L'X' : wchar_t(L'0' + r);
}

// Also serves as the test for a valid VIN: the callers take an empty result to mean that there is
// none.
CString TEXT_CARVIN_PAR::WithCheckDigit(const CString& vin)
{
    const CString up = UpperVin(vin);
    const wchar_t c = CheckDigit(up);
    if (!c)
        return CString();
    std::wstring w(up.GetString());
    // In range because CheckDigit returns a character only for a text of 17.
    w[8] = c;
    return CString(w);
}

namespace {

// The serial at the end of a VIN; false when those characters are not digits.
bool VinSerial(const CString& vin, int len, long long& v)
{
    // With at most 8 characters the serial starts at position 9 or later, so it cannot overlap the
    // check digit.
    if (vin.GetLength() != kVinLen || len < 1 || len > 8)
        return false;
    v = 0;
    for (int i = kVinLen - len; i < kVinLen; ++i) {
        const wchar_t c = vin.GetString()[i];
        // On a letter v keeps the digits read so far, so it counts only when the function returns
        // true.
        if (c < L'0' || c > L'9')
            return false;
        v = v * 10 + (c - L'0');
    }
    return true;
}

// Writes the lowest len digits of v with leading zeros and drops higher ones; v must not be
// negative. The check digit has to be computed anew because the serial's digits carry weight in
// it.
CString VinWithSerial(const CString& vin, int len, long long v)
{
    std::wstring w(vin.GetString());
    for (int i = kVinLen - 1; i >= kVinLen - len; --i, v /= 10)
        w[size_t(i)] = wchar_t(L'0' + v % 10);
    return TEXT_CARVIN_PAR::WithCheckDigit(CString(w));
}

}  // namespace

CString TEXT_CARVIN_PAR::CarSnPlus(int n, bool bApply)
{
    const int len = std::clamp(nSnLen, 1, 8);
    // The current text is stepped if it is a VIN with a numeric serial, otherwise the start VIN.
    // If neither is, nothing changes and strText comes back.
    CString base = WithCheckDigit(strText);
    long long serial = 0;
    if (base.IsEmpty() || !VinSerial(base, len, serial)) {
        base = WithCheckDigit(strStart);
        if (base.IsEmpty() || !VinSerial(base, len, serial))
            return strText;  // no VIN to step
    }
    const long long mod = Pow10(len);
    // The serial goes round within its len digits. With three digits, 998 plus 5 is 1003 and
    // becomes 003. The remainder of a negative number is negative in C++, so 2 minus 5 gives -3
    // and needs the 1000 added below to become 997.
    long long next = (long long)((__int128(serial) + __int128(n) * llStep) % mod);
    if (next < 0)
        next += mod;
    const CString s = VinWithSerial(base, len, next);
    if (bApply)
        strText = s;
    return s;
}

CString TEXT_CARVIN_PAR::ProduceText(bool bNow)
{
    (void)bNow;
    // An invalid VIN is not corrected: the typed text is shown as it is, or the start text when
    // there is none.
    const CString v = WithCheckDigit(strText.IsEmpty() ? strStart : strText);
    if (!v.IsEmpty())
        strText = v;
    else if (strText.IsEmpty())
        strText = strStart;
    return strText;
}

void TEXT_CARVIN_PAR::VarChangeSn(int mode)
{
    const int len = std::clamp(nSnLen, 1, 8);
    if (mode == 2) {
        strText = strStart;
        // strStart may be in lower case or carry another check digit; this brings it into the form
        // that is shown.
        ProduceText(false);
        return;
    }
    if (mode == 0) {
        CarSnPlus(Steps(), true);
        return;
    }
    if (mode != 1)
        return;
    // Back, never before the start's serial.
    long long cur = 0, start = 0;
    // CarSnPlus wraps below zero, so prev alone cannot tell that the start was passed. The test
    // below uses the difference before wrapping: from 7, three steps of 1 give 4, and with a start
    // of 5 the text returns to the start VIN.
    const CString prev = CarSnPlus(-Steps(), false);
    const CString first = WithCheckDigit(strStart);
    if (VinSerial(WithCheckDigit(strText), len, cur) && VinSerial(first, len, start) &&
        __int128(cur) - __int128(Steps()) * llStep < start)
        strText = first;
    else
        strText = prev;
}

bool TEXT_CARVIN_PAR::GetCurValue(long long& v) const
{
    // False when the text is no VIN or its last nSnLen characters are not digits; GetNextValue
    // then has no value either.
    return VinSerial(WithCheckDigit(strText), std::clamp(nSnLen, 1, 8), v);
}

// Replaces only the serial and the check digit and keeps the other characters. A negative value or
// one with more than len digits is ignored and leaves the text alone.
void TEXT_CARVIN_PAR::SetCurValue(long long v)
{
    const int len = std::clamp(nSnLen, 1, 8);
    CString base = WithCheckDigit(strText);
    long long old = 0;
    if (base.IsEmpty() || !VinSerial(base, len, old))
        base = WithCheckDigit(strStart);
    if (!base.IsEmpty() && VinSerial(base, len, old) && v >= 0 && v < Pow10(len))
        strText = VinWithSerial(base, len, v);
}

// ---- lines of a text file ----

namespace {
// 64 MiB.
const off_t kMaxTextFileBytes = off_t(64) << 20;
}

// Lines count from 1. strPos holds the position as text; when it is empty, not a number or below
// 1, the start line applies.
int TEXT_FILES_PAR::GetLineNo() const
{
    long long v = 0;
    if (ParseNumber(strPos, v) && v >= 1)
        return ClampInt(v, 1);
    return std::max(1, nStartLine);
}

namespace {

// Nothing a mark could show: an empty line, or white space alone.
bool IsBlank(const std::wstring& w)
{
    return std::all_of(w.begin(), w.end(), [](wchar_t c) { return std::iswspace(wint_t(c)) != 0; });
}

CString Num(long long v)
{
    return CString(std::to_wstring(v));
}

// The text file opened for reading, or why not (logged once).
bool OpenTextFile(const CString& path, std::unique_ptr<CTextFileRead>& f, CString& last)
{
    if (path.IsEmpty()) {
        LogOnce(last, L"no text file given");
        return false;
    }
    // A regular file of bounded size only: a pipe or device named by a
    // document would block the layout or never end, and a file without line
    // ends is read whole as one line.
    struct stat st {};
    // Must come before the file is opened, since opening a pipe can already block. stat follows
    // symbolic links, so a link to a regular file is accepted.
    if (stat(kvt::FsPath(path.GetString()).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        LogOnce(last, L"cannot read the text file " + path);
        return false;
    }
    if (st.st_size > kMaxTextFileBytes) {
        LogOnce(last, L"the text file is too large: " + path);
        return false;
    }
    f = std::make_unique<CTextFileRead>(path.GetString());
    if (!f->IsOpen()) {
        LogOnce(last, L"cannot read the text file " + path);
        return false;
    }
    return true;
}

// The next line of f; false at the end (the empty "line" after the last line end is no line).
bool NextLine(CTextFileRead& f, std::wstring& w)
{
    return f.ReadLine(w) && !(w.empty() && f.AtEnd());
}

// The encoding a file is read in, by its name.
CString EncodingName(const CTextFileRead& f)
{
    switch (f.GetEncoding()) {
        case CTextFileBase::ENC_UTF8:
            return L"UTF-8";
        case CTextFileBase::ENC_UTF16_LE:
            return L"UTF-16 LE";
        case CTextFileBase::ENC_UTF16_BE:
            return L"UTF-16 BE";
        default:
            // Names the 8-bit code page in use, for the message about bytes that do not fit the
            // encoding.
            return CString(kvt::AnsiToWideStr(kvt::AnsiCodePageName()));
    }
}

}  // namespace

CString TEXT_FILES_PAR::FindLine(int from, int skip, int& line, int& state)
{
    static thread_local CString s_last;
    // Set before the file is opened, so the early return reports the source as unreadable.
    state = VARTEXT_SOURCE_UNREADABLE;
    line = from;
    std::unique_ptr<CTextFileRead> f;
    if (!OpenTextFile(strPath, f, s_last))
        return CString();
    strReadAs = EncodingName(*f);
    std::wstring w;
    int n = 0, found = 0;
    while (NextLine(*f, w)) {
        if (++n < from)
            continue;
        // A blank line would mark the other parts alone.
        if (IsBlank(w)) {
            LogOnce(s_last, L"line " + Num(n) + L" of the text file " + strPath + L" is blank: passed over");
            continue;
        }
        // Blank lines do not get here, so only lines with text use up the skip.
        if (found++ < skip)
            continue;
        // Set before the checks below, so a line refused as too long or badly encoded still
        // becomes the position and the next step goes past it.
        line = n;
        if (w.size() > VARTEXT_MAX_VALUE_CHARS) {
            state = VARTEXT_SOURCE_TOO_LONG;
            LogOnce(s_last, L"line " + Num(n) + L" of the text file " + strPath + L" is longer than " +
                                Num(VARTEXT_MAX_VALUE_CHARS) + L" characters");
            return CString();
        }
        // Replacement characters would be marked as if they were the text.
        if (f->LineHadBadBytes()) {
            state = VARTEXT_SOURCE_NOT_TEXT;
            LogOnce(s_last, L"line " + Num(n) + L" of the text file " + strPath + L" is not " + strReadAs + L" text");
            return CString();
        }
        state = VARTEXT_SOURCE_OK;
        return CString(w);
    }
    // Where the line would come once the file has more.
    state = VARTEXT_SOURCE_EXHAUSTED;
    line = ClampInt((long long)std::max(from, n + 1) + (skip - found), 1);
    LogOnce(s_last, L"no line " + Num(line) + L" in the text file " + strPath);
    return CString();
}

int TEXT_FILES_PAR::LineBefore(int cur, int n, int first) const
{
    static thread_local CString s_last;
    std::unique_ptr<CTextFileRead> f;
    if (!OpenTextFile(strPath, f, s_last))
        return std::max<long long>(first, (long long)cur - n);
    // The last n lines with text before cur, oldest first.
    std::deque<int> kept;
    std::wstring w;
    for (int k = 1; k < cur && NextLine(*f, w); ++k) {
        if (k < first || IsBlank(w))
            continue;
        kept.push_back(k);
        // Keeps at most n entries, so the front one is the line n steps back.
        if (int(kept.size()) > n)
            kept.pop_front();
    }
    return int(kept.size()) == n ? kept.front() : first;
}

CString TEXT_FILES_PAR::GetTxtLine(int n)
{
    const int cur = GetLineNo();
    int line = cur;
    strText = n < 1 ? FindLine(cur, 0, line, nSourceState)
                    : FindLine(ClampInt((long long)cur + 1, 1), n - 1, line, nSourceState);
    // The position advances even when the file cannot be read, so the count of marks is not lost
    // meanwhile.
    if (nSourceState == VARTEXT_SOURCE_UNREADABLE)
        line = ClampInt((long long)cur + std::max(n, 0), 1);
    strPos = Num(line);
    return strText;
}

CString TEXT_FILES_PAR::ProduceText(bool bNow)
{
    (void)bNow;
    int line = GetLineNo();
    strText = FindLine(line, 0, line, nSourceState);
    // Blank lines move the position on to the line actually shown, so the next step starts from
    // there. An unreadable file leaves it as it was.
    if (nSourceState != VARTEXT_SOURCE_UNREADABLE)
        strPos = Num(line);
    return strText;
}

void TEXT_FILES_PAR::VarChangeSn(int mode)
{
    if (mode == 0) {
        GetTxtLine(Steps());
        return;
    }
    const int first = std::max(1, nStartLine);
    if (mode == 1)
        SetCurValue(LineBefore(GetLineNo(), Steps(), first));
    else if (mode == 2)
        SetCurValue(first);
}

bool TEXT_FILES_PAR::GetCurValue(long long& v) const
{
    v = GetLineNo();
    return true;
}

void TEXT_FILES_PAR::SetCurValue(long long v)
{
    strPos = Num(ClampInt(v, 1));
    // Reads the line at once, so strText, the state and the position agree after the call.
    ProduceText(false);
}

// ---- database rows ----

namespace {

// The column's value in the row at offset (rowid order) of the rows with a
// value; state says whether the table had it (VARTEXT_SOURCE_*), why what
// went wrong.
QString ReadRow(const QString& db, const QString& table, const QString& column, long long offset, int& state,
                QString& why)
{
    why.clear();
    // Stays in force for the early returns and for unexpected results of the reader.
    state = VARTEXT_SOURCE_UNREADABLE;
    if (table.isEmpty() || column.isEmpty() || table.contains(QChar(0)) || column.contains(QChar(0))) {
        why = QStringLiteral("no database table or column given");
        return {};
    }
    if (!QFileInfo(db).isFile()) {
        why = QStringLiteral("no database file ") + db;
        return {};
    }
    // The reader is looked up by name in a shared library, so a library that cannot be loaded only
    // leaves this source unreadable.
    const auto read = DrawModuleFunction<KvtReadSqlRowFn>("libOrvDrawSql.so", "KvtReadSqlRow");
    if (!read) {
        why = QStringLiteral("the database reader (libOrvDrawSql.so) cannot be loaded");
        return {};
    }
    QString value;
    switch (read(db, table, column, offset, VARTEXT_MAX_VALUE_CHARS, &value, &why)) {
        case KVT_SQL_ROW_FOUND:
            break;
        case KVT_SQL_ROW_NONE:
            state = VARTEXT_SOURCE_EXHAUSTED;
            // Offsets count from 0, the message from 1. The three names are filled in by one call,
            // so a percent sign in one is not taken as a placeholder for the next.
            why = QStringLiteral("no row %1 in %2.%3 of the database %4").arg(offset + 1).arg(table, column, db);
            return {};
        case KVT_SQL_ROW_LOCKED:
            state = VARTEXT_SOURCE_LOCKED;
            // The reader's own explanation is still in why and becomes part of the longer message
            // before it is replaced.
            why = QStringLiteral("the database %1 is locked by another program (%2)").arg(db, why);
            return {};
        case KVT_SQL_ROW_TOO_LONG:
            state = VARTEXT_SOURCE_TOO_LONG;
            why = QStringLiteral("row %1 of %2.%3 in the database %4 is longer than %5 characters")
                      .arg(offset + 1)
                      .arg(table, column, db)
                      .arg(VARTEXT_MAX_VALUE_CHARS);
            return {};
        default:
            return {};
    }
    state = VARTEXT_SOURCE_OK;
    return value;
}

}  // namespace

void TEXT_SQL_PAR::SetStartPos(int n)
{
    nStartPos = n;
}

CString TEXT_SQL_PAR::ProduceText(bool bNow)
{
    (void)bNow;
    static thread_local CString s_last;
    // A reset is carried out here, when the next text is made, and only once.
    if (bReset) {
        nRow = 0;
        bReset = 0;
    }
    // Added in 64 bits, because two large int values would overflow. nRow counts the steps and
    // nStartPos shifts them to the first row wanted.
    const long long row = (long long)nRow + nStartPos;
    // A start position below zero can put the row before the table; that gives an empty text
    // without asking the database.
    if (row < 0) {
        strText.Empty();
        nSourceState = VARTEXT_SOURCE_EXHAUSTED;
        return strText;
    }
    QString why;
    strText = FromQ(ReadRow(ToQ(strDbPath), ToQ(strTable), ToQ(strColumn), row, nSourceState, why));
    if (!why.isEmpty())
        LogOnce(s_last, FromQ(why));
    return strText;
}

void TEXT_SQL_PAR::VarChangeSn(int mode)
{
    if (mode == 0)
        nRow = ClampInt((long long)nRow + Steps(), 0);
    else if (mode == 1)
        nRow = std::max(0, nRow - Steps());
    else if (mode == 2)
        nRow = 0;
    ProduceText(false);
}

// Overrides the clone and step of the base class, which would read the database just to learn a
// number.
bool TEXT_SQL_PAR::GetNextValue(long long& v) const
{
    // As VarChangeSn(0) and the text it makes: a pending reset starts again.
    v = bReset ? 0 : ClampInt((long long)nRow + Steps(), 0);
    return true;
}

void TEXT_SQL_PAR::SetCurValue(long long v)
{
    nRow = ClampInt(v, 0);
    ProduceText(false);
}

// ---- members in the document file ----

// Writes the members it is shown, or reads them in the same order.
class CVarPartIo {
public:
    explicit CVarPartIo(CShapeArchiveOut& out) : m_out(&out) {}
    explicit CVarPartIo(CShapeArchiveIn& in) : m_in(&in) {}
    // Only a read writes the members: a save may run beside other readers
    // of the same text (drawing, marking, the remote server).
    bool Reading() const { return m_in != nullptr; }
    // Returns the object itself so that IoMembers can chain the members in file order.
    CVarPartIo& operator()(int& v)
    {
        if (m_in)
            v = m_in->I32();
        else
            m_out->I32(v);
        return *this;
    }
    CVarPartIo& operator()(long long& v)
    {
        // Signed values travel as the same 64 bits unsigned: -1 is stored with all bits set and
        // comes back as -1. A save changes only this local copy.
        unsigned long long u = (unsigned long long)v;
        (*this)(u);
        if (m_in)
            v = (long long)u;
        return *this;
    }
    CVarPartIo& operator()(unsigned long long& v)
    {
        if (m_in)
            v = m_in->U64();
        else
            m_out->U64(v);
        return *this;
    }
    CVarPartIo& operator()(CString& v)
    {
        if (m_in)
            v = m_in->Text();
        else
            m_out->Text(v);
        return *this;
    }

private:
    // Each constructor sets one of the two pointers, and that alone decides the direction.
    CShapeArchiveOut* m_out = nullptr;
    CShapeArchiveIn* m_in = nullptr;
};

// Used by a part that has no members beyond the ones Save writes for each part.
void TEXT_BASE_PAR::IoMembers(CVarPartIo& io)
{
    (void)io;
}

void TEXT_DATE_PAR::IoMembers(CVarPartIo& io)
{
    io(strFormat);
}

void TEXT_SN_PAR::IoMembers(CVarPartIo& io)
{
    // The order is the file layout for writing and reading alike; moving a member here makes saved
    // documents unreadable.
    io(llStart)(llCurrent)(llStep)(llReset)(nDigits)(strText2);
    // Limits are applied only after a read, as a save must not change the part.
    if (io.Reading())
        nDigits = std::clamp(nDigits, 0, 40);
}

void TEXT_CARVIN_PAR::IoMembers(CVarPartIo& io)
{
    io(strStart)(nSnLen)(llStep)(strText2);
    if (io.Reading())
        nSnLen = std::clamp(nSnLen, 1, 8);
}

void TEXT_FILES_PAR::IoMembers(CVarPartIo& io)
{
    io(strPath)(strPos)(nStartLine);
    // Line numbers start at 1, so a smaller stored value is raised.
    if (io.Reading())
        nStartLine = std::max(1, nStartLine);
}

void TEXT_SQL_PAR::IoMembers(CVarPartIo& io)
{
    io(strDbPath)(strTable)(strColumn)(nRow)(nStartPos)(bReset);
    if (io.Reading())
        nRow = std::max(0, nRow);
}

void TEXT_KEYIN_PAR::IoMembers(CVarPartIo& io)
{
    io(bExactLen)(nExactLen)(bMin)(ullMin)(bMax)(ullMax)(nStored)(strStored)(nInputNo);
}

// ---- the whole variable text ----

VARTEXT_PAR::VARTEXT_PAR(const VARTEXT_PAR& o) : nMode(o.nMode)
{
    // A deep copy: each part is cloned, so the two texts step independently. Empty entries are
    // left out, and later parts then move up.
    vecParts.reserve(o.vecParts.size());
    for (const auto& p : o.vecParts)
        if (p)
            vecParts.push_back(p->ClonePart());
}

VARTEXT_PAR& VARTEXT_PAR::operator=(const VARTEXT_PAR& o)
{
    if (this != &o) {
        // The clones are made before anything is replaced, so an exception while cloning leaves
        // this text as it was.
        VARTEXT_PAR copy(o);
        *this = std::move(copy);
    }
    return *this;
}

VARTEXT_PAR::~VARTEXT_PAR() = default;

// The part stays owned by vecParts. The returned pointer remains good when more parts are added,
// since only the owning pointers move, but not after the parts are replaced.
TEXT_BASE_PAR* VARTEXT_PAR::AddPart(std::unique_ptr<TEXT_BASE_PAR> part)
{
    if (!part)
        return nullptr;
    vecParts.push_back(std::move(part));
    return vecParts.back().get();
}

void VARTEXT_PAR::VarChangeSn(int mode)
{
    for (auto& p : vecParts)
        if (p)
            p->VarChangeSn(mode);
}

CString VARTEXT_PAR::GetText(int bNow)
{
    CString out;
    // Not const: the parts keep the produced text, and some also correct their position.
    for (auto& p : vecParts)
        if (p)
            out += p->ProduceText(bNow != 0);
    if (!vecParts.empty() && vecParts.front())
        vecParts.front()->bReady = 1;
    return out;
}

namespace {
// Given to Count on both sides, so a save and a read apply the same limit.
constexpr uint32_t kMaxParts = 10000;
}

void VARTEXT_PAR::Save(CShapeArchiveOut& ar) const
{
    ar.I32(nMode);
    uint32_t n = 0;
    // Empty entries are not written, so the count must leave them out too, or Read would expect
    // more parts than follow.
    for (const auto& p : vecParts)
        n += p ? 1 : 0;
    ar.Count(n, kMaxParts);
    for (const auto& p : vecParts) {
        if (!p)
            continue;
        // The type goes first because Read needs it to create the right class before it can read
        // the members.
        ar.I32(p->nType);
        ar.I32(p->nIncrement);
        ar.I32(p->bReady);
        ar.Text(p->strText);
        CVarPartIo io(ar);
        // Writing only reads the members.
        const_cast<TEXT_BASE_PAR&>(*p).IoMembers(io);
    }
}

bool VARTEXT_PAR::Read(CShapeArchiveIn& ar)
{
    nMode = ar.I32();
    const uint32_t n = ar.Count(kMaxParts);
    vecParts.clear();
    // Ok is asked before each part, so a damaged count does not keep the loop running on a failed
    // archive.
    for (uint32_t i = 0; i < n && ar.Ok(); ++i) {
        std::unique_ptr<TEXT_BASE_PAR> p = TEXT_BASE_PAR::CreatePart(ar.I32());
        if (!p) {
            // The length of an unknown part is not stored, so it cannot be skipped and the read
            // ends here. Parts already read stay in vecParts.
            ar.Fail("a variable-text part of an unknown type");
            break;
        }
        p->nIncrement = ar.I32();
        p->bReady = ar.I32();
        p->strText = ar.Text();
        CVarPartIo io(ar);
        p->IoMembers(io);
        vecParts.push_back(std::move(p));
    }
    return ar.Ok();
}

// Version 1 kept flat items: type, text (the format of a date), serial
// start, current, step, reset, digits and a reset flag; database items
// named no database.
bool VARTEXT_PAR::ReadVersion1(CShapeArchiveIn& ar)
{
    nMode = ar.I32();
    const uint32_t n = ar.Count(kMaxParts);
    vecParts.clear();
    for (uint32_t i = 0; i < n && ar.Ok(); ++i) {
        const int type = ar.I32();
        const CString text = ar.Text();
        // Each variable is initialised before the next one, so the values are taken from the file
        // in the order written.
        const long long start = (long long)ar.U64(), cur = (long long)ar.U64();
        const long long step = (long long)ar.U64(), reset = (long long)ar.U64();
        const int digits = std::clamp(int(ar.I32()), 0, 40);
        // Read although unused, so that the next item starts at the right place.
        ar.I32();  // reset flag
        if (type == VARTEXT_ITEM_SERIAL) {
            auto sn = std::make_unique<TEXT_SN_PAR>();
            sn->llStart = start;
            sn->llCurrent = cur;
            sn->llStep = step;
            sn->llReset = reset;
            sn->nDigits = digits;
            // The text is made from the current value; the stored one is not used for serials.
            sn->strText = sn->Format(cur);
            vecParts.push_back(std::move(sn));
        } else if (type == VARTEXT_ITEM_DATE) {
            auto d = std::make_unique<TEXT_DATE_PAR>();
            d->strFormat = text;
            vecParts.push_back(std::move(d));
        } else {
            // Version 1 named no database: its database items keep their text.
            auto fx = std::make_unique<TEXT_FIXED_PAR>();
            fx->strText = text;
            vecParts.push_back(std::move(fx));
        }
    }
    return ar.Ok();
}

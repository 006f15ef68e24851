/*
 * Checks, writes and deletes the one udev rule file that serves as the card's driver package.
 * InstallFrom passes the package text to IsAcceptable, which joins continued lines and has each
 * rule split into items and held against short key lists; only then is the text written, behind a
 * header line. Uninstall looks for that header before it deletes. The object holds just the
 * folder, so each query reads the disk afresh.
 */
#include "UdevRule.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

#include "CodePage.h"
#include "Files.h"
#include "Kernel.h"

namespace {
// The first line of every rule file we write; a file without it is not ours.
const char kHeader[] = "# USB marking card access, written by Pellwick";

std::string Lower(std::string s)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsMatchKey(const std::string& key)
{
    // TAG is in both lists, since TAG=="x" tests a tag and TAG+="x" sets one; the operator decides
    // which list applies.
    static const char* const keys[] = {"ACTION", "SUBSYSTEM", "SUBSYSTEMS", "KERNEL", "KERNELS", "DRIVER", "DRIVERS",
                                       "ATTR",   "ATTRS",     "ENV",        "TAG",    "TAGS",    "DEVPATH"};
    for (const char* k : keys)
        if (key == k)
            return true;
    return false;
}

bool IsAssignKey(const std::string& key)
{
    return key == "MODE" || key == "OWNER" || key == "GROUP" || key == "TAG" || key == "SYMLINK";
}

// ATTRS{idVendor}=="04B4" becomes key ATTRS, attr idVendor, op == and value 04b4.
struct RuleItem {
    std::string key, attr, op, value;
};

// Reads one KEY[{attr}] op "value" item at pos; false when there is none.
bool ReadItem(const std::string& line, size_t& pos, RuleItem& item)
{
    auto skipSpace = [&] {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
    };
    skipSpace();
    const size_t keyStart = pos;
    while (pos < line.size() && (std::isalpha(static_cast<unsigned char>(line[pos])) || line[pos] == '_'))
        ++pos;
    item.key = line.substr(keyStart, pos - keyStart);
    if (item.key.empty())
        return false;
    item.attr.clear();
    if (pos < line.size() && line[pos] == '{') {
        const size_t close = line.find('}', pos);
        if (close == std::string::npos)
            return false;
        item.attr = line.substr(pos + 1, close - pos - 1);
        pos = close + 1;
    }
    skipSpace();
    // The two-character operators stand before "=", or "==" would be taken for "=" and the item
    // would fail at the missing quote.
    static const char* const ops[] = {"==", "!=", "+=", "-=", ":=", "="};
    item.op.clear();
    // At the end of the line compare sees an empty piece, so no operator matches and the item is
    // refused.
    for (const char* op : ops)
        if (line.compare(pos, std::strlen(op), op) == 0) {
            item.op = op;
            break;
        }
    if (item.op.empty())
        return false;
    pos += item.op.size();
    skipSpace();
    if (pos >= line.size() || line[pos] != '"')
        return false;
    const size_t end = line.find('"', pos + 1);
    if (end == std::string::npos)
        return false;
    // Lower case makes 04B4 and 04b4 equal for the check. The text that gets installed is not
    // changed by it.
    item.value = Lower(line.substr(pos + 1, end - pos - 1));
    pos = end + 1;
    skipSpace();
    return true;
}

// One rule line: items separated by commas.
bool CheckRuleLine(const std::string& line)
{
    // Example that passes: SUBSYSTEM=="usb", ATTR{idVendor}=="04b4", ATTR{idProduct}=="1004",
    // GROUP="users". Without the idProduct item, or with != in it, product stays false and the
    // line is refused.
    bool vendor = false, product = false;
    size_t pos = 0;
    RuleItem item;
    while (pos < line.size()) {
        if (!ReadItem(line, pos, item))
            return false;
        // Keys are taken from a short list, so no program or service is ever
        // started (RUN, PROGRAM, IMPORT, ENV{SYSTEMD_WANTS}...).
        const bool match = item.op == "==" || item.op == "!=";
        if (match ? !IsMatchKey(item.key) : !IsAssignKey(item.key))
            return false;
        if ((item.key == "ATTR" || item.key == "ATTRS") && item.op == "==") {
            vendor = vendor || (item.attr == "idVendor" && item.value == "04b4");
            product = product || (item.attr == "idProduct" && item.value == "1004");
        }
        if (pos < line.size()) {
            if (line[pos] != ',')
                return false;
            ++pos;
        }
    }
    // A line that does not select the card would open other devices too.
    return vendor && product;
}
}  // namespace

CUdevRule::CUdevRule() : m_folder(DefaultFolder()) {}

CUdevRule::CUdevRule(std::wstring rulesFolder) : m_folder(std::move(rulesFolder)) {}

std::wstring CUdevRule::DefaultFolder()
{
    // An empty variable counts as unset.
    const char* env = std::getenv("KVT_UDEV_RULES_DIR");
    return env && *env ? kvt::Utf8ToWideStr(env) : L"/etc/udev/rules.d";
}

const wchar_t* CUdevRule::FileName()
{
    return L"70-kvt-usbcard.rules";
}

std::wstring CUdevRule::FilePath() const
{
    return m_folder + L"/" + FileName();
}

bool CUdevRule::IsInstalled() const
{
    // Only a regular file of that name is asked for; the header is not read here.
    struct stat st {};
    return ::stat(kvt::FsPath(FilePath().c_str()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

CString CUdevRule::GetDate() const
{
    struct stat st {};
    if (::stat(kvt::FsPath(FilePath().c_str()).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return CString();
    struct tm t {};
    localtime_r(&st.st_mtime, &t);
    CString s;
    // tm_mon counts from 0 and tm_year from 1900, and nothing is padded: 4 March 2021 gives
    // "3-4-2021".
    s.Format(L"%d-%d-%d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
    return s;
}

bool CUdevRule::IsAcceptable(const std::string& text)
{
    std::istringstream in(text);
    std::string line, joined;
    int rules = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Continued lines form one rule.
        if (!line.empty() && line.back() == '\\') {
            // The backslash goes and the next line is appended directly, so a rule split over two
            // lines is checked as one.
            line.pop_back();
            joined += line;
            continue;
        }
        joined += line;
        const size_t first = joined.find_first_not_of(" \t");
        if (first != std::string::npos && joined[first] != '#') {
            if (!CheckRuleLine(joined.substr(first)))
                return false;
            ++rules;
        }
        joined.clear();
    }
    // Text left in joined means the last line still asked for a continuation, and such a file is
    // refused. So is one with nothing but comments and blank lines.
    return joined.find_first_not_of(" \t") == std::string::npos && rules > 0;
}

bool CUdevRule::InstallFrom(const std::wstring& packageFile) const
{
    std::string text;
    if (!kvt::ReadFileBytes(packageFile.c_str(), text))
        return false;
    if (!IsAcceptable(text)) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    // The header goes in front because Uninstall refuses a file that does not begin with it.
    if (!kvt::WriteFileAtomic(FilePath().c_str(), std::string(kHeader) + "\n" + text))
        return false;
    // udev reads rules as root; everybody may read them.
    ::chmod(kvt::FsPath(FilePath().c_str()).c_str(), 0644);
    return true;
}

bool CUdevRule::Uninstall(const CString& strInfName) const
{
    if (strInfName.Compare(FileName()) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string text;
    if (!kvt::ReadFileBytes(FilePath().c_str(), text))
        return false;
    // The -1 leaves out the terminating zero. A file shorter than the header compares unequal and
    // is kept.
    if (text.compare(0, sizeof(kHeader) - 1, kHeader) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return DeleteFileW(FilePath().c_str()) != FALSE;
}

#include "TextFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "CodePage.h"
#include "Files.h"

namespace {
const wchar_t kReplacement = 0xFFFD;
}

CTextFileRead::CTextFileRead(const wchar_t* fileName)
{
    if (fileName)
        m_fd = open(kvt::FsPath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (m_fd >= 0 && (fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        // A folder opens on POSIX but is no file to read.
        close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0) {
        m_bEndOfFile = true;
        return;
    }
    DetectEncoding();
}

void CTextFileRead::DetectEncoding()
{
    const BYTE b0 = ReadByte();
    const BYTE b1 = ReadByte();
    if (!m_bEndOfFile) {
        if (b0 == 0xFF && b1 == 0xFE) {
            m_nEncoding = ENC_UTF16_LE;
            return;
        }
        if (b0 == 0xFE && b1 == 0xFF) {
            m_nEncoding = ENC_UTF16_BE;
            return;
        }
        if (b0 == 0xEF && b1 == 0xBB && ReadByte() == 0xBF && !m_bEndOfFile) {
            m_nEncoding = ENC_UTF8;
            return;
        }
    }
    // No mark: ANSI from the first byte.
    m_nEncoding = ENC_ANSI;
    lseek(m_fd, 0, SEEK_SET);
    m_nBufferPos = -1;
    m_nBufferBytes = 0;
    m_bEndOfFile = false;
}

BYTE CTextFileRead::ReadByte()
{
    if (m_bBytePending) {
        m_bBytePending = false;
        return m_byPending;
    }
    if (m_bEndOfFile)
        return 0;
    if (m_nBufferPos < 0 || m_nBufferPos + 1 >= m_nBufferBytes) {
        ssize_t n;
        do {
            n = read(m_fd, m_buffer, kBufferSize);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            m_bEndOfFile = true;
            m_nBufferPos = -1;
            m_nBufferBytes = 0;
            return 0;
        }
        m_nBufferBytes = static_cast<int>(n);
        m_nBufferPos = -1;
    }
    return m_buffer[++m_nBufferPos];
}

wchar_t CTextFileRead::ReadChar()
{
    if (m_nEncoding == ENC_UTF16_BE || m_nEncoding == ENC_UTF16_LE) {
        auto unit = [this]() -> wchar_t {
            if (m_bLookahead) {
                m_bLookahead = false;
                return m_chLookahead;
            }
            const BYTE first = ReadByte();
            const BYTE second = ReadByte();
            return m_nEncoding == ENC_UTF16_BE ? static_cast<wchar_t>((first << 8) | second)
                                               : static_cast<wchar_t>((second << 8) | first);
        };
        const wchar_t c = unit();
        if (c < 0xD800 || c > 0xDFFF)
            return c;
        m_bUnitBad = true;
        if (c >= 0xDC00 || m_bEndOfFile)
            return kReplacement;
        // wchar_t holds a whole code point here: join the surrogate pair.
        const wchar_t low = unit();
        if (low >= 0xDC00 && low <= 0xDFFF) {
            m_bUnitBad = false;
            return static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        }
        m_bLookahead = !m_bEndOfFile;
        m_chLookahead = low;
        return kReplacement;
    }
    return ReadUtf8Char();
}

wchar_t CTextFileRead::ReadUtf8Char()
{
    // Strict: a sequence either is the shortest form of a scalar value or
    // gives one replacement character for its longest valid start; the byte
    // that broke it is read again, so a cut sequence never eats a line end.
    const BYTE lead = ReadByte();
    if (lead < 0x80)
        return lead;
    int more;
    unsigned cp;
    BYTE low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0;  // overlong below
        else if (lead == 0xED)
            high = 0x9F;  // encoded surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        // wchar_t holds a whole code point here: four-byte sequences too.
        more = 3;
        cp = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;  // above U+10FFFF
    } else {
        m_bUnitBad = true;
        return kReplacement;  // a stray continuation byte, an overlong lead, or no lead at all
    }
    for (int i = 0; i < more; ++i) {
        const BYTE b = ReadByte();
        if (m_bEndOfFile) {
            m_bUnitBad = true;
            return kReplacement;
        }
        if (b < low || b > high) {
            m_bBytePending = true;
            m_byPending = b;
            m_bUnitBad = true;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return static_cast<wchar_t>(cp);
}

wchar_t CTextFileRead::ReadUnit()
{
    m_bUnitBad = false;
    if (m_bPending) {
        m_bPending = false;
        return m_chPending;
    }
    return m_nEncoding == ENC_ANSI ? static_cast<wchar_t>(ReadByte()) : ReadChar();
}

bool CTextFileRead::ReadLine(std::wstring& line)
{
    line.clear();
    m_bLineBad = false;
    if (m_bEndOfFile && !m_bPending)
        return false;
    wchar_t c = ReadUnit();
    if (!m_bFirstLine) {
        // The line end left pending by the last line: CR LF, CR or LF.
        if (c == L'\r')
            c = ReadUnit();
        if (c == L'\n')
            c = ReadUnit();
    }
    m_bFirstLine = false;

    std::wstring units;  // bytes of an ANSI line, characters otherwise
    bool cut = false;    // a zero character ends the line's text
    while (!(m_bEndOfFile && c == 0) && c != L'\r' && c != L'\n') {
        if (c == 0) {
            cut = true;
        } else if (!cut) {
            units += c;
            m_bLineBad = m_bLineBad || m_bUnitBad;
        }
        c = ReadUnit();
    }
    if (c == L'\r' || c == L'\n') {
        m_bPending = true;
        m_chPending = c;
    }
    if (m_nEncoding == ENC_ANSI) {
        // The whole line at once, so a double-byte character is never split.
        std::string bytes(units.begin(), units.end());
        bool bad = false;
        line = kvt::AnsiToWideStr(bytes, bad);
        m_bLineBad = bad;
    } else {
        line.swap(units);
    }
    return true;
}

bool CTextFileRead::Read(std::wstring& text, std::wstring separator)
{
    text.clear();
    if (!IsOpen())
        return false;
    struct stat st;
    if (fstat(m_fd, &st) == 0 && st.st_size > 0) {
        const size_t bytes = static_cast<size_t>(st.st_size);
        text.reserve((m_nEncoding == ENC_UTF16_BE || m_nEncoding == ENC_UTF16_LE ? bytes / 2 : bytes) + 2);
    }
    std::wstring line;
    bool first = true;
    while (ReadLine(line)) {
        if (!first)
            text += separator;
        text += line;
        first = false;
    }
    return true;
}

bool CTextFileRead::Read(CString& text, CString separator)
{
    std::wstring whole;
    const bool ok = Read(whole, separator.str());
    text = CString(std::move(whole));
    return ok;
}

// Reads a whole text file in the ANSI code page, UTF-16 LE or BE, or UTF-8,
// told apart by the byte-order mark. CR LF, CR and LF each end a line; lines
// have no length limit.
#pragma once

#include <string>

#include "String.h"
#include "TextFileBase.h"

class CTextFileRead : public CTextFileBase {
public:
    // Opens the file and reads its byte-order mark; when the file cannot be
    // opened every read fails.
    explicit CTextFileRead(const wchar_t* fileName);
    ~CTextFileRead() = default;

    // Replaces text with every line of the file, separator between each two;
    // a file ending with a line end gives a last, empty line. False when the
    // file is not open.
    bool Read(std::wstring& text, std::wstring separator);
    bool Read(CString& text, CString separator);

    // The next line without its end; false at the end of the file.
    bool ReadLine(std::wstring& line);
    // The line last read held bytes that are no text in the file's encoding
    // (the ANSI code page without a byte-order mark): each shows as U+FFFD.
    bool LineHadBadBytes() const { return m_bLineBad; }
    // Nothing is left to read: after a read that took the file's last
    // characters, an empty line is only what follows its last line end.
    bool AtEnd() const { return m_bEndOfFile && !m_bPending && !m_bLookahead && !m_bBytePending; }

private:
    // The next byte; 0 and the end-of-file flag when none is left.
    BYTE ReadByte();
    // The next character of encodings UTF-16 and UTF-8; a pending one first.
    wchar_t ReadChar();
    // The next character of a UTF-8 file, decoded strictly.
    wchar_t ReadUtf8Char();
    // A byte (ANSI files) or a character (the others), pending one first.
    wchar_t ReadUnit();
    void DetectEncoding();

    bool m_bPending = false;
    wchar_t m_chPending = 0;
    bool m_bFirstLine = true;
    bool m_bLookahead = false;  // a UTF-16 unit read past an unpaired high surrogate
    wchar_t m_chLookahead = 0;
    bool m_bBytePending = false;  // a UTF-8 byte that broke a sequence, read again next
    BYTE m_byPending = 0;
    bool m_bUnitBad = false;  // the unit last read stands for bytes that are no text
    bool m_bLineBad = false;
};

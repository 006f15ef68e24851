// What the text-file reader and writer share: the open file, its encoding
// and a 1024-byte buffer.
#pragma once

#include "WinTypes.h"

class CTextFileBase {
public:
    enum { ENC_ANSI = 0, ENC_UTF16_BE = 1, ENC_UTF16_LE = 2, ENC_UTF8 = 3 };

    // Closes the file; the writer first writes out its buffer.
    virtual void Close();
    int GetEncoding() const { return m_nEncoding; }
    bool IsOpen() const { return m_fd >= 0; }

protected:
    CTextFileBase() = default;
    // Not virtual, and not for deleting through a base pointer: protected.
    ~CTextFileBase();
    CTextFileBase(const CTextFileBase&) = delete;
    CTextFileBase& operator=(const CTextFileBase&) = delete;

    static const int kBufferSize = 1024;

    int m_nEncoding = ENC_ANSI;
    int m_fd = -1;  // owned
    bool m_bEndOfFile = false;
    BYTE m_buffer[kBufferSize] = {};
    int m_nBufferPos = -1;  // the last byte taken or put; -1 when empty
    int m_nBufferBytes = 0;
    UINT m_nCodePage = 0;  // encoding ENC_ANSI: 0 = the ANSI code page
};

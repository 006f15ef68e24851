// Writes wide text to a new file in the ANSI code page, without byte-order
// mark, through a 1024-byte buffer.
#pragma once

#include "TextFileBase.h"

class CTextFileWrite : public CTextFileBase {
public:
    // Creates the file or truncates it.
    explicit CTextFileWrite(const wchar_t* fileName);
    ~CTextFileWrite();

    // Appends the text; characters the code page lacks become '?'. False
    // when the file was not created or a write has failed.
    bool Write(const wchar_t* text);
    // Writes out the buffer and closes the file.
    void Close() override;
    // No write has failed and the file was created.
    bool IsGood() const { return !m_bFailed; }

private:
    bool Flush();

    bool m_bFailed = false;
};

// CFile: a binary file with the class library's interface over a POSIX file
// descriptor. Failures do not throw: Open returns FALSE, Read returns the
// bytes it got (0 on failure), Write returns FALSE; GetLastError tells why.
// Sharing modes are accepted and ignored (POSIX has no mandatory locks).
#pragma once

#include "String.h"
#include "WinTypes.h"

class CFileException;

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };
    static const HANDLE hFileNull;

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // modeCreate makes or empties the file (kept with modeNoTruncate);
    // without it the file must exist. pError is not filled.
    virtual BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* pError = nullptr);
    virtual UINT Read(void* buffer, UINT count);
    virtual BOOL Write(const void* buffer, UINT count);
    // The new position; (ULONGLONG)-1 when the seek fails.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual BOOL SetLength(ULONGLONG length);
    virtual void Flush();
    virtual void Close();
    virtual void Abort() { Close(); }
    virtual CString GetFilePath() const { return m_strFileName; }
    virtual CString GetFileName() const;

    // The open file as a handle value (hFileNull when closed).
    HANDLE m_hFile = hFileNull;

private:
    int Fd() const;
    CString m_strFileName;
};

/*
 * Converts text to ANSI bytes and gathers them in the inherited buffer, which goes out when full
 * or on closing; after a failed write nothing more is written.
 */
#include "TextFileWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "CodePage.h"
#include "Files.h"
#include "PosixIo.h"

CTextFileWrite::CTextFileWrite(const wchar_t* fileName)
{
    if (fileName)
        m_fd = open(kvt::FsPath(fileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    m_bFailed = m_fd < 0;
}

CTextFileWrite::~CTextFileWrite()
{
    // The buffer must go out here, since the base destructor only closes the descriptor.
    CTextFileWrite::Close();
}

bool CTextFileWrite::Flush()
{
    // The position is the last filled index, so 1023 means 1024 bytes and -1 none.
    if (!WriteAllToFd(m_fd, m_buffer, static_cast<size_t>(m_nBufferPos + 1)))
        m_bFailed = true;
    m_nBufferPos = -1;
    return !m_bFailed;
}

bool CTextFileWrite::Write(const wchar_t* text)
{
    if (!IsOpen() || m_bFailed)
        return false;
    if (!text)
        return true;
    const std::string bytes = kvt::WideToAnsiStr(text);
    for (const char byte : bytes) {
        m_buffer[++m_nBufferPos] = static_cast<BYTE>(byte);
        if (m_nBufferPos + 1 == kBufferSize && !Flush())
            return false;
    }
    return true;
}

void CTextFileWrite::Close()
{
    if (IsOpen() && m_nBufferPos >= 0 && !m_bFailed)
        Flush();
    CTextFileBase::Close();
}

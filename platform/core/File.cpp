/*
 * Keeps one POSIX descriptor in the handle member and turns each operation into the matching
 * system call. While the object is closed, Fd gives -1, so the kernel refuses data calls with
 * EBADF. Open, Read, Write, Seek and SetLength pass errno through ErrorFromErrno into the last
 * error; the position and length queries just answer 0. The object owns the descriptor, and Close
 * returns it to an empty state from which Open can start again.
 */
#include "File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Files.h"
#include "Kernel.h"

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::~CFile()
{
    Close();
}

int CFile::Fd() const
{
    return m_hFile == hFileNull ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(m_hFile));
}

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException*)
{
    // The old file is let go before the arguments are checked, so a failed Open leaves the object
    // closed, not on its former file.
    Close();
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int flags = O_CLOEXEC;
    switch (openFlags & 0x3) {
        case modeWrite:
            flags |= O_WRONLY;
            break;
        case modeReadWrite:
            flags |= O_RDWR;
            break;
        default:
            flags |= O_RDONLY;
            break;
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    int fd = ::open(kvt::FsPath(fileName).c_str(), flags, 0666);
    // POSIX lets a folder be opened for reading; it is refused here with EISDIR, which becomes
    // ERROR_ACCESS_DENIED.
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            fd = -1;
            errno = EISDIR;
        }
    }
    if (fd < 0) {
        SetLastError(kvt::ErrorFromErrno(errno));
        return FALSE;
    }
    m_hFile = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
    m_strFileName = fileName;
    return TRUE;
}

// Loops over short reads, so a result below count means end of file or an error; bytes read before
// the error are still counted.
UINT CFile::Read(void* buffer, UINT count)
{
    UINT total = 0;
    char* p = static_cast<char*>(buffer);
    while (total < count) {
        ssize_t r = ::read(Fd(), p + total, count - total);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            SetLastError(kvt::ErrorFromErrno(errno));
            break;
        }
        if (r == 0)
            break;
        total += static_cast<UINT>(r);
    }
    return total;
}

// On failure part of the data may already be in the file, with the position moved past it.
BOOL CFile::Write(const void* buffer, UINT count)
{
    const char* p = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t w = ::write(Fd(), p, count);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0) {
            SetLastError(kvt::ErrorFromErrno(errno));
            return FALSE;
        }
        p += w;
        count -= static_cast<UINT>(w);
    }
    return TRUE;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(Fd(), static_cast<off_t>(offset), whence);
    if (pos < 0) {
        SetLastError(kvt::ErrorFromErrno(errno));
        return static_cast<ULONGLONG>(-1);
    }
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const
{
    off_t pos = ::lseek(Fd(), 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st {};
    return ::fstat(Fd(), &st) == 0 ? static_cast<ULONGLONG>(st.st_size) : 0;
}

BOOL CFile::SetLength(ULONGLONG length)
{
    if (::ftruncate(Fd(), static_cast<off_t>(length)) != 0) {
        SetLastError(kvt::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

void CFile::Flush()
{
    if (Fd() >= 0)
        ::fsync(Fd());
}

void CFile::Close()
{
    if (Fd() >= 0)
        ::close(Fd());
    // Resetting the handle keeps a second Close, such as the destructor's, from closing a
    // descriptor number that may by then belong to another file.
    m_hFile = hFileNull;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const
{
    int slash = m_strFileName.ReverseFind(L'/');
    return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}

/*
 * Carries out Win32-style file calls with POSIX system calls. Wide paths pass through FsPath into
 * UTF-8, and errno comes back through ErrorFromErrno as the last error, so it has to be taken
 * before another call can change it. WriteFileAtomic and CopyFileW each hand WriteViaTemp a
 * function that fills a descriptor; it creates the temporary file, flushes it and puts it in
 * place. MoveFileExW can fall back on CopyFileW and DeleteFileW across file systems, and the two
 * Path queries rest on GetFileAttributesW.
 */
#include "Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <functional>

#include "CodePage.h"

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126u
#endif

namespace {

BOOL Fail(int e)
{
    SetLastError(kvt::ErrorFromErrno(e));
    return FALSE;
}

BOOL FailParam()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Copies a wide text into a caller's buffer with the GetTempPath convention.
DWORD CopyOut(const std::wstring& s, DWORD size, LPWSTR buffer)
{
    // The size needed counts the NUL, the length on success does not: for "/tmp/" a size of 5
    // copies nothing and returns 6, a size of 6 copies and returns 5.
    if (!buffer || size < s.size() + 1)
        return static_cast<DWORD>(s.size() + 1);
    wmemcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<DWORD>(s.size());
}

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool CopyFd(int from, int to)
{
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(from, buf, sizeof buf);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            return true;
        if (!WriteAll(to, buf, static_cast<size_t>(r)))
            return false;
    }
}

// Gives the parent as a path that can be opened: "a/b" gives "a", "/a" gives "/", and a bare "a"
// gives ".".
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes a new file through a temporary sibling and puts it in place: renamed
// over the target, or (noReplace) linked only when the target is still absent.
// On failure the temporary file is gone and errno tells why.
bool WriteViaTemp(const std::string& target, const std::function<bool(int)>& fill, bool noReplace, int mode)
{
    // The process id and this counter keep the names of processes and threads apart; "cfg" could
    // get "cfg.~kvt812-0".
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".~kvt%d-%u", static_cast<int>(getpid()), counter++);
        temp = target + suffix;
        // O_EXCL refuses a name that is already taken, and the loop then tries the next number, up
        // to 100 times. Another error ends the attempt at once.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // fchmod sets the exact bits, which the umask could otherwise cut; a negative mode keeps what
    // open gave. fsync comes before the rename or link, so the target name is not switched to data
    // that has yet to be flushed.
    bool ok = (mode < 0 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0) && fill(fd) && ::fsync(fd) == 0;
    // Kept because the close and unlink calls below may overwrite errno, which callers read after
    // the return.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        if (noReplace) {
            // link fails with EEXIST when the target name is taken, even if it appeared after the
            // caller's own check; rename would replace it.
            ok = ::link(temp.c_str(), target.c_str()) == 0;
            err = errno;
            ::unlink(temp.c_str());
        } else {
            ok = ::rename(temp.c_str(), target.c_str()) == 0;
            err = errno;
        }
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    // Flushing the folder is meant to make the new name itself durable. Its result is ignored,
    // since the file is already in place.
    int dirFd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace

namespace kvt {

// Codes without a case of their own, such as the EFBIG and EINVAL raised by ReadFileBytes, come
// out as ERROR_INVALID_PARAMETER.
DWORD ErrorFromErrno(int e)
{
    switch (e) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EBUSY:
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        case EIO:
            return ERROR_WRITE_FAULT;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

std::string FsPath(const wchar_t* path)
{
    return path ? WideToUtf8Str(path) : std::string();
}

std::wstring ModuleFileOfAddress(const void* addr)
{
    // /proc/self/maps names the file of every mapping with its full path,
    // the program's own as well as the shared objects'.
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return std::wstring();
    const uintptr_t a = reinterpret_cast<uintptr_t>(addr);
    std::wstring result;
    char line[PATH_MAX + 256];
    while (std::fgets(line, sizeof line, maps)) {
        uintptr_t start = 0, end = 0;
        int pathAt = 0;
        // A line holds the address range, permissions, offset, device, inode and path. %n records
        // where the path begins without adding to the count, so 2 means both bounds were read. The
        // end is exclusive: an address equal to it is outside this mapping.
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2 || a < start ||
            a >= end)
            continue;
        std::string path = line + pathAt;
        while (!path.empty() && (path.back() == '\n' || path.back() == ' '))
            path.pop_back();
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        // Mappings such as [heap] and nameless ones have no file, so for them the result stays
        // empty.
        if (!path.empty() && path[0] == '/')
            result = Utf8ToWideStr(path);
        break;
    }
    std::fclose(maps);
    return result;
}

std::wstring ProgramFile()
{
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::wstring();
    return Utf8ToWideStr(std::string(buf, static_cast<size_t>(n)));
}

// "/opt/app/prog" gives "/opt/app/". When the program file is unknown the result is "./", so a
// file name can still be appended.
std::wstring ProgramFolder()
{
    std::wstring file = ProgramFile();
    size_t slash = file.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring(L"./") : file.substr(0, slash + 1);
}

bool ListFolder(const wchar_t* folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    std::string fsFolder = FsPath(folder);
    DIR* dir = ::opendir(fsFolder.c_str());
    if (!dir)
        return Fail(errno);
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool isDir = e->d_type == DT_DIR;
        // d_type describes the entry, not what a link points to, and some file systems leave it
        // unknown. stat follows the link, so a link to a folder counts as a folder and a dangling
        // one does not.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            isDir = ::stat((fsFolder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({Utf8ToWideStr(name), isDir});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

bool ReadFileBytes(const wchar_t* path, std::string& bytes, size_t maxBytes)
{
    bytes.clear();
    // Non-blocking: opening a FIFO for reading would wait for a writer.
    int fd = ::open(FsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        return Fail(dir ? EISDIR : EINVAL);
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return Fail(EFBIG);
    }
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            break;
        // A file that grows while it is read is refused at the bound, not followed.
        const int err = r < 0 ? errno : bytes.size() + size_t(r) > maxBytes ? EFBIG : 0;
        if (err) {
            ::close(fd);
            bytes.clear();
            return Fail(err);
        }
        bytes.append(buf, static_cast<size_t>(r));
    }
    ::close(fd);
    return true;
}

bool WriteFileAtomic(const wchar_t* path, const std::string& bytes)
{
    if (!path || !*path)
        return FailParam();
    std::string target = FsPath(path);
    int mode = -1;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // Write through a link, so the link stays a link.
            char real[PATH_MAX];
            if (::realpath(target.c_str(), real))
                target = real;
        }
        // The rename puts a different inode in place, so the old file's permission bits are
        // carried over by hand. For a target that does not exist yet, mode stays -1 and the umask
        // decides.
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            mode = static_cast<int>(st.st_mode & 07777);
    }
    bool ok = WriteViaTemp(
        target, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); }, false, mode);
    return ok ? true : Fail(errno);
}

}  // namespace kvt

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    std::wstring path = module ? kvt::ModuleFileOfAddress(module) : kvt::ProgramFile();
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A path of exactly size characters is cut too, because the NUL needs a place: 8 characters
    // with size 8 store 7 and return 8.
    if (path.size() >= size) {
        wmemcpy(buffer, path.c_str(), size - 1);
        buffer[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    wmemcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES)
{
    if (!path || !*path)
        return FailParam();
    if (::mkdir(kvt::FsPath(path).c_str(), 0777) == 0)
        return TRUE;
    // Here ENOENT points to a missing parent folder, so it is reported as a path error and not as
    // the ERROR_FILE_NOT_FOUND that ErrorFromErrno would give.
    if (errno == ENOENT) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return Fail(errno);
}

BOOL RemoveDirectoryW(LPCWSTR path)
{
    if (!path || !*path)
        return FailParam();
    if (::rmdir(kvt::FsPath(path).c_str()) == 0)
        return TRUE;
    // Naming a file gives ENOTDIR; it is swapped for EISDIR so that it comes out as
    // ERROR_ACCESS_DENIED instead of ERROR_PATH_NOT_FOUND.
    return Fail(errno == ENOTDIR ? EISDIR : errno);
}

BOOL DeleteFileW(LPCWSTR path)
{
    if (!path || !*path)
        return FailParam();
    return ::unlink(kvt::FsPath(path).c_str()) == 0 ? TRUE : Fail(errno);
}

BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists)
{
    if (!existing || !*existing || !target || !*target)
        return FailParam();
    std::string from = kvt::FsPath(existing), to = kvt::FsPath(target);
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Fail(errno);
    struct stat src {
    }, dst{};
    if (::fstat(in, &src) != 0 || S_ISDIR(src.st_mode)) {
        ::close(in);
        return Fail(EACCES);
    }
    if (::stat(to.c_str(), &dst) == 0) {
        // Equal device and inode mean one file, so this also catches links to the source, which
        // comparing the path texts would miss.
        if (src.st_dev == dst.st_dev && src.st_ino == dst.st_ino) {
            ::close(in);
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
        if (failIfExists) {
            ::close(in);
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        if (S_ISDIR(dst.st_mode)) {
            ::close(in);
            return Fail(EACCES);
        }
    }
    // Only the read, write and execute bits are passed on; the set-user-ID, set-group-ID and
    // sticky bits are left out.
    bool ok = WriteViaTemp(
        to, [&](int out) { return CopyFd(in, out); }, failIfExists != FALSE, static_cast<int>(src.st_mode & 0777));
    int err = errno;
    ::close(in);
    if (ok)
        return TRUE;
    if (err == EEXIST) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    return Fail(err);
}

BOOL MoveFileW(LPCWSTR existing, LPCWSTR target)
{
    return MoveFileExW(existing, target, 0);
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags)
{
    if (!existing || !*existing || !target || !*target)
        return FailParam();
    std::string from = kvt::FsPath(existing), to = kvt::FsPath(target);
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    int rc = replace ? ::rename(from.c_str(), to.c_str())
                     : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace && errno == EINVAL) {
        // File systems without RENAME_NOREPLACE.
        struct stat st {};
        // lstat does not follow links, so a dangling link also counts as an existing target.
        if (::lstat(to.c_str(), &st) == 0)
            return Fail(EEXIST);
        rc = ::rename(from.c_str(), to.c_str());
    }
    if (rc == 0)
        return TRUE;
    // rename cannot cross file systems. The source is deleted only after the copy has succeeded;
    // if the deletion fails, the call returns FALSE with both files present. Folders do not get
    // across this way, since CopyFileW refuses them.
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED)) {
        if (!CopyFileW(existing, target, replace ? FALSE : TRUE))
            return FALSE;
        return DeleteFileW(existing);
    }
    return Fail(errno);
}

DWORD GetFileAttributesW(LPCWSTR path)
{
    struct stat st {};
    if (!path || !*path || ::stat(kvt::FsPath(path).c_str(), &st) != 0) {
        SetLastError(path && *path ? kvt::ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    // 0222 covers the write bits of owner, group and others: 0444 is read-only, 0644 normal. The
    // answer concerns the mode bits, not whether this process may write.
    return (st.st_mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

BOOL PathFileExistsW(LPCWSTR path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL PathIsDirectoryW(LPCWSTR path)
{
    DWORD attr = GetFileAttributesW(path);
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer)
{
    const char* env = ::getenv("TMPDIR");
    std::wstring folder = kvt::Utf8ToWideStr(env && *env ? env : "/tmp");
    // "/tmp" becomes "/tmp/", so callers can append a name directly. An unset or empty TMPDIR was
    // replaced above, so there is a last character to look at.
    if (folder.back() != L'/')
        folder += L'/';
    return CopyOut(folder, size, buffer);
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer)
{
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) {
        SetLastError(kvt::ErrorFromErrno(errno));
        return 0;
    }
    return CopyOut(kvt::Utf8ToWideStr(buf), size, buffer);
}

#include "SaveTempFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
const char kInfix[] = ".saving-";
const size_t kRandomChars = 6;  // mkstemp's "XXXXXX"

std::string FolderOf(const std::string& target, size_t slash)
{
    return slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
}

// Leftovers of earlier saves of target: a save holds a lock on its file while
// it writes, and the kernel drops it with the process, so a file whose lock
// can be taken belongs to no save any more.
void RemoveStaleTempFiles(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string dir = FolderOf(target, slash);
    const std::string prefix = target.substr(slash == std::string::npos ? 0 : slash + 1) + kInfix;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + kRandomChars || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dfd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(d);
}
}  // namespace

int CreateSaveTempFile(const std::string& target, std::string& tmpPath)
{
    RemoveStaleTempFiles(target);
    // Another save's clean-up may take a new file between its making and its
    // lock and remove it: such a file is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        tmpPath = target + kInfix + std::string(kRandomChars, 'X');
        const int fd = ::mkstemp(tmpPath.data());
        if (fd < 0)
            return -1;
        struct stat mine {
        }, named{};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0 && ::stat(tmpPath.c_str(), &named) == 0 &&
            mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

void SyncSaveFolder(const std::string& target)
{
    const int fd = ::open(FolderOf(target, target.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

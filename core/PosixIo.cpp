/*
 * Loops over write until the buffer is used up, advancing by what each call accepted.
 */
#include "PosixIo.h"

#include <unistd.h>

#include <cerrno>

bool WriteAllToFd(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero fails too: retrying without progress might never end.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

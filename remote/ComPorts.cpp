#include "ComPorts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "AsnComm.h"

int EnumComPorts(std::vector<int>& vecPorts)
{
    int nCount = 0;
    for (const auto& port : CAsnComm::GetPortDevices()) {
        int fd = ::open(port.second.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EBUSY || errno == EACCES)
                vecPorts.push_back(port.first);  // present, but in use or not ours
            continue;
        }
        // Held by another program (CAsnComm locks the ports it opens): listed, not counted.
        const bool bFree = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        vecPorts.push_back(port.first);
        if (bFree)
            ++nCount;
    }
    return nCount;
}

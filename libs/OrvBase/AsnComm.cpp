#include "AsnComm.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "Kernel.h"

namespace {

const char* const kDefaultPorts = "/dev/ttyS*;/dev/ttyUSB*;/dev/ttyACM*";
const int kMaxPort = 256;
const int kDefaultReadWaitMs = 50;
const int kSendWaitMs = 2000;

// "ttyS2" before "ttyS10": compare the trailing numbers as numbers.
bool NaturalLess(const std::string& a, const std::string& b)
{
    auto split = [](const std::string& s) {
        size_t i = s.size();
        while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9')
            --i;
        long n = i < s.size() ? std::strtol(s.c_str() + i, nullptr, 10) : -1;
        return std::make_pair(s.substr(0, i), n);
    };
    return split(a) < split(b);
}

std::map<int, std::string> PortMap()
{
    const char* env = std::getenv("KVT_COM_PORTS");
    std::string portList = env && *env ? env : kDefaultPorts;
    std::map<int, std::string> ports;
    std::vector<std::string> patterns;
    size_t start = 0;
    while (start <= portList.size()) {
        size_t end = portList.find(';', start);
        if (end == std::string::npos)
            end = portList.size();
        std::string entry = portList.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        size_t eq = entry.find('=');
        if (eq != std::string::npos) {
            std::string name = entry.substr(0, eq);
            if (name.size() > 3 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "com") == 0))
                name = name.substr(3);
            char* stop = nullptr;
            long n = std::strtol(name.c_str(), &stop, 10);
            if (stop && *stop == '\0' && n >= 1 && n <= kMaxPort && eq + 1 < entry.size())
                ports[static_cast<int>(n)] = entry.substr(eq + 1);
        } else {
            patterns.push_back(entry);
        }
    }
    // Patterns fill the numbers the explicit entries left free.
    int next = 1;
    for (const std::string& pattern : patterns) {
        glob_t g{};
        if (glob(pattern.c_str(), 0, nullptr, &g) == 0) {
            std::vector<std::string> found(g.gl_pathv, g.gl_pathv + g.gl_pathc);
            std::sort(found.begin(), found.end(), NaturalLess);
            for (const std::string& path : found) {
                while (next <= kMaxPort && ports.count(next))
                    ++next;
                if (next > kMaxPort)
                    break;
                ports[next++] = path;
            }
        }
        globfree(&g);
    }
    return ports;
}

speed_t NearestSpeed(int nBaud)
{
    static const std::pair<int, speed_t> rates[] = {
        {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
    speed_t best = B9600;
    long bestDiff = -1;
    for (const auto& rate : rates) {
        long diff = std::labs(static_cast<long>(rate.first) - nBaud);
        if (bestDiff < 0 || diff < bestDiff) {
            bestDiff = diff;
            best = rate.second;
        }
    }
    return best;
}

DWORD ErrnoToError(int err)
{
    switch (err) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EBUSY:
        case EWOULDBLOCK:
            return ERROR_ACCESS_DENIED;
        default:
            return ERROR_INVALID_HANDLE;
    }
}

}  // namespace

CAsnComm::CAsnComm() = default;

CAsnComm::~CAsnComm()
{
    Close();
}

void CAsnComm::PreOpenSetupQueue(int nInQueue, int nOutQueue)
{
    m_nInQueue = nInQueue;
    m_nOutQueue = nOutQueue;
}

void CAsnComm::SetParameter(int nDataBits, int nParity, int nStopBits)
{
    m_nDataBits = nDataBits;
    m_nParity = nParity;
    m_nStopBits = nStopBits;
}

BOOL CAsnComm::Open(int nPort, int nBaud)
{
    Close();
    std::string path = GetPortDevice(nPort);
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ErrnoToError(errno));
        return FALSE;
    }
    // Exclusive, as a serial port is on Windows: a second opener is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        SetLastError(ErrnoToError(err));
        return FALSE;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (m_nDataBits) {
        case 5:
            tio.c_cflag |= CS5;
            break;
        case 6:
            tio.c_cflag |= CS6;
            break;
        case 7:
            tio.c_cflag |= CS7;
            break;
        default:
            tio.c_cflag |= CS8;
            break;
    }
    switch (m_nParity) {
        case 1:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case 2:
            tio.c_cflag |= PARENB;
            break;
        case 3:
            tio.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case 4:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    if (m_nStopBits != 0)
        tio.c_cflag |= CSTOPB;  // termios knows no 1.5 stop bits
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, NearestSpeed(nBaud));
    cfsetospeed(&tio, NearestSpeed(nBaud));
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    m_fd.store(fd);
    return TRUE;
}

BOOL CAsnComm::GetOpenState() const
{
    return m_fd.load() >= 0 ? TRUE : FALSE;
}

int CAsnComm::SendData(const char* pData, int nLen)
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    int fd = m_fd.load();
    if (fd < 0 || !pData || nLen < 0)
        return -1;
    int sent = 0;
    int waited = 0;
    while (sent < nLen) {
        ssize_t n = ::write(fd, pData + sent, static_cast<size_t>(nLen - sent));
        if (n > 0) {
            sent += static_cast<int>(n);
            waited = 0;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return -1;
        // Output queue full: wait a bounded time for the line to drain, in
        // short slices so that a stop request is seen soon.
        if (waited >= kSendWaitMs || m_nStop.load())
            return -1;
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, kDefaultReadWaitMs);
        if (r < 0 && errno != EINTR)
            return -1;
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return -1;
        if (r == 0)
            waited += kDefaultReadWaitMs;
    }
    return sent;
}

int CAsnComm::ReadData(char* pBuf, int nMax, int nTimeoutMs)
{
    int fd = m_fd.load();
    if (fd < 0 || !pBuf || nMax <= 0)
        return -1;
    int left = nTimeoutMs < 0 ? kDefaultReadWaitMs : nTimeoutMs;
    for (;;) {
        ssize_t n = ::read(fd, pBuf, static_cast<size_t>(nMax));
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        if (left <= 0 || m_nStop.load())
            return 0;
        // Short slices so that a stop request is seen soon.
        int slice = std::min(left, kDefaultReadWaitMs);
        left -= slice;
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, slice);
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL)))
            return -1;
        if (r > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN))
            return 0;  // nobody on the other end (yet)
    }
}

void CAsnComm::Close()
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    int fd = m_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

void CAsnComm::SetStopFlag(BOOL bStop)
{
    m_nStop.store(bStop ? 1 : 0);
}

BOOL CAsnComm::GetStopFlag() const
{
    return m_nStop.load() ? TRUE : FALSE;
}

std::string CAsnComm::GetPortDevice(int nPort)
{
    std::map<int, std::string> ports = PortMap();
    auto it = ports.find(nPort);
    return it == ports.end() ? std::string() : it->second;
}

std::vector<std::pair<int, std::string>> CAsnComm::GetPortDevices()
{
    std::map<int, std::string> ports = PortMap();
    return std::vector<std::pair<int, std::string>>(ports.begin(), ports.end());
}

std::vector<CAsnComm::PortState> CAsnComm::ProbePorts()
{
    std::vector<PortState> found;
    for (const auto& port : GetPortDevices()) {
        const int fd = ::open(port.second.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EBUSY || errno == EACCES)
                found.push_back({port.first, false});
            continue;
        }
        // Open tells a held port only through the lock Open takes.
        const bool bFree = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        found.push_back({port.first, bFree});
    }
    return found;
}

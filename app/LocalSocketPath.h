// Unix sockets at paths of any length. An address holds at most 107 bytes
// of path (sun_path); runtime folders under users' homes and CI checkouts
// are often longer. A longer path is reached through its folder, held open
// as a descriptor, as /proc/self/fd/<n>/<name>: bind() and connect() follow
// it to the very file, and the folder's own permissions still decide who may
// reach the socket.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

class CLocalSocketPath {
public:
    explicit CLocalSocketPath(std::string path);
    ~CLocalSocketPath();
    CLocalSocketPath(const CLocalSocketPath&) = delete;
    CLocalSocketPath& operator=(const CLocalSocketPath&) = delete;

    const std::string& Path() const { return m_strPath; }
    // A listening socket bound at the path, only its user may use it (0600),
    // non-blocking, close-on-exec; a socket file left there is replaced. -1
    // on failure, with the cause in Error(). The address stays valid (and
    // this object must outlive the socket's server) until it is destroyed.
    int Listen(int backlog);
    // A socket connected to the path, non-blocking, close-on-exec; -1 with
    // errno set (EAGAIN: the listener's queue is full, try again) and the
    // cause in Error().
    int Connect();
    // Why the last call failed, in words for the user.
    const std::string& Error() const { return m_strError; }

private:
    // Fills m_addr; false (and m_strError) when the path cannot be addressed.
    bool MakeAddress();
    void Fail(const char* what, int err);

    std::string m_strPath;
    std::string m_strError;
    sockaddr_un m_addr{};
    int m_nDirFd = -1;
};

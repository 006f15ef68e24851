// One running instance per user. The first start takes a kernel file lock
// (flock, released by the kernel even when the process crashes) in the
// user's runtime folder; once its main window exists it listens on a
// user-only local socket. A later start hands its file over on that socket
// as UTF-16 (byte count, then the code units, no terminating zero), hears
// whether the file opened there ("+" taken, then "1" or "0") and ends.
// The lock file holds why the holder cannot take hand-overs, if it cannot:
// a later start that finds no socket tells its user that, not only that a
// program runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "String.h"

class CLocalSocketPath;
class QLocalServer;
class QLocalSocket;

class CSingleInstance {
public:
    enum Result { kFirst, kHandedOver, kNotOpened, kRunning, kNoHandOver, kRefused, kError, kStopped };

    explicit CSingleInstance(const CString& ident);
    ~CSingleInstance();

    // kFirst: this is the one instance (the lock is held). kHandedOver:
    // another instance with a window took pathToOpen (may be empty: it only
    // comes to the front). kNotOpened: it took the path but could not open the
    // file (it told its user). kRunning: another instance runs but has no window
    // yet. kNoHandOver: another instance runs with a window but could not
    // listen for hand-overs (GetCause() says why). kRefused: the runtime
    // folder is not a private folder of this user (one that another user made
    // or may change). kError: the lock could not be made (GetCause() says
    // why). kStopped: a stop signal came while it waited for the
    // running instance (its waits look every tenth of a second).
    // onTaken runs once the running instance took the path, before it opens
    // the file (which may take long, or wait for its user).
    Result Acquire(const std::wstring& pathToOpen, const std::function<void()>& onTaken = {});
    // First instance: accept hand-overs; onPath runs on the UI thread and
    // says whether the file was opened, which the later start hears back.
    // False when it cannot listen: GetCause() says why, and the lock file
    // keeps it for later starts.
    bool Listen(std::function<bool(const std::wstring& path)> onPath);
    void Release();

    // $KVT_RUNTIME_DIR, else $XDG_RUNTIME_DIR, else /tmp/kvtapp-<uid> (0700);
    // a variable naming no private folder of this user is passed over. What
    // was passed over or refused goes to pNotes, one sentence each.
    static std::string RuntimeDir(std::vector<std::string>* pNotes = nullptr);
    // The UTF-16 hand-over message of a path.
    static std::string EncodePath(const std::wstring& path);
    // The runtime folder chosen.
    std::string GetRuntimeFolder() const { return m_strBase.substr(0, m_strBase.rfind('/')); }
    // The hand-over socket's path.
    std::string GetSocketPath() const { return m_strBase + ".sock"; }
    // Why the last Acquire or Listen failed (kNoHandOver, kError, Listen's
    // false), in words for the user; else empty.
    const std::string& GetCause() const { return m_strCause; }

private:
    // Runs waitFor(slice) until it holds, for up to ms (-1: while the
    // connection lasts); false when the time passed, the connection ended or
    // a stop signal came (m_bStopped).
    bool WaitSliced(QLocalSocket& socket, int ms, const std::function<bool(int)>& waitFor);
    // What a wait that ended without the answer means.
    Result Unanswered() const;
    // Connects to the running instance's socket, retrying while its queue is
    // full, for up to ms; -1 when nothing listens.
    int ConnectSliced(int ms);
    // The running instance's note on why it takes no hand-overs (empty while
    // it starts, or when it listens).
    std::string ReadHolderNote() const;

    std::string m_strBase;  // runtime folder + sanitised ident
    bool m_bStopped = false;
    int m_nLockFd = -1;
    std::string m_strCause;
    // The socket's address outlives its server, which removes the socket
    // file through it when it closes.
    std::unique_ptr<CLocalSocketPath> m_address;
    std::unique_ptr<QLocalServer> m_server;
};

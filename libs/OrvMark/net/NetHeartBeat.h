// Keeps the heart beats of the connected network cards. The card service's
// passes leave connected cards alone while all of them are alive, so the
// marking manager counts their beats: every pass period each live card is
// asked with a tour on its own socket, one that answers gets its beats back,
// and then every live card loses one beat. A card that stops answering thus
// goes offline after the service's beat count; the service's passes find it
// again when it answers.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class CUDPServer;

class CNetHeartBeat {
public:
    explicit CNetHeartBeat(CUDPServer* server);  // not owned
    ~CNetHeartBeat();
    CNetHeartBeat(const CNetHeartBeat&) = delete;
    CNetHeartBeat& operator=(const CNetHeartBeat&) = delete;

    // Runs Beat every pass period on a thread of its own until Stop, while a
    // card is connected; without one the thread sleeps until one joins.
    void Start();
    void Stop();
    // One round: ask every live card, then count one beat down. Nothing while
    // the service is stopped or in work mode (its passes keep the beats then).
    void Beat();

private:
    // Whether connected card i (still live, MAC as copied) answered a tour.
    bool Ask(size_t i);
    bool AnyCard();
    void Loop();

    CUDPServer* m_pServer;
    std::mutex m_mtx;
    std::condition_variable m_cv;
    bool m_bQuit = false;
    bool m_bCardJoined = false;  // the service connected a card since the last look
    std::thread m_thread;
};

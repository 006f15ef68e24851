// A ready-made message receiver for services and tests: a thread-safe queue
// read by one thread. Posts are kept in order; a send from another thread
// waits until the reading thread answers it in Wait or Pump (with the
// handler's result, or 0 without a handler), or until Close (0).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "Messages.h"

namespace kvt {

class CMessageQueueTarget : public IMessageTarget, public std::enable_shared_from_this<CMessageQueueTarget> {
public:
    using Handler = std::function<LRESULT(const MSG&)>;

    explicit CMessageQueueTarget(Handler handler = nullptr);
    ~CMessageQueueTarget() override;
    CMessageQueueTarget(const CMessageQueueTarget&) = delete;
    CMessageQueueTarget& operator=(const CMessageQueueTarget&) = delete;

    // Registers this target (it must be owned by a shared_ptr) and returns
    // its handle, which also goes into every MSG it hands out.
    HWND Register();
    HWND GetHandle() const;

    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override;
    // From the reading thread itself the handler runs at once.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Answers the waiting sends, then takes the next posted message; false
    // after the time-out (ms or INFINITE) or once closed.
    bool Wait(MSG& out, DWORD timeoutMs);
    // Answers the waiting sends and passes every posted message to the
    // handler; returns how many messages were handled.
    size_t Pump();
    // Unregisters, ends waiting sends with 0 and refuses further messages.
    void Close();

private:
    struct PendingSend {
        MSG msg{};
        LRESULT result = 0;
        bool done = false;
    };

    MSG MakeMsg(UINT message, WPARAM wParam, LPARAM lParam) const;
    LRESULT Handle(const MSG& msg);
    // Answers the sends queued now and counts them; call without the lock held.
    size_t AnswerSends();

    Handler m_handler;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<MSG> m_posted;
    std::deque<std::shared_ptr<PendingSend>> m_sends;
    HWND m_hWnd = nullptr;
    bool m_closed = false;
    std::thread::id m_reader;
};

}  // namespace kvt

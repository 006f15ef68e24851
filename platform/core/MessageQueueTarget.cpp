/*
 * Queues window messages for one reading thread and carries a send's result back to its caller.
 * Post appends to m_posted; Send from another thread appends a record to m_sends and blocks until
 * AnswerSends, run by Wait or Pump, has stored the result. m_lock guards both queues, the handle,
 * the reader's id and the closed flag, and is released before the handler runs, so the handler may
 * post or send itself. Readers and senders share one condition variable, so each wait tests its
 * own condition.
 */
#include "MessageQueueTarget.h"

#include <chrono>

#include "SysTime.h"

namespace kvt {

CMessageQueueTarget::CMessageQueueTarget(Handler handler) : m_handler(std::move(handler)) {}

CMessageQueueTarget::~CMessageQueueTarget()
{
    Close();
}

HWND CMessageQueueTarget::Register()
{
    HWND h = RegisterMessageTarget(shared_from_this());
    std::lock_guard<std::mutex> guard(m_lock);
    m_hWnd = h;
    return h;
}

HWND CMessageQueueTarget::GetHandle() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hWnd;
}

// Reads m_hWnd without locking because Post and Send call it with m_lock held; locking here would
// deadlock.
MSG CMessageQueueTarget::MakeMsg(UINT message, WPARAM wParam, LPARAM lParam) const
{
    MSG msg{};
    msg.hwnd = m_hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    return msg;
}

LRESULT CMessageQueueTarget::Handle(const MSG& msg)
{
    return m_handler ? m_handler(msg) : 0;
}

bool CMessageQueueTarget::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_closed)
            return false;
        m_posted.push_back(MakeMsg(message, wParam, lParam));
    }
    m_changed.notify_all();
    return true;
}

LRESULT CMessageQueueTarget::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto pending = std::make_shared<PendingSend>();
    {
        std::unique_lock<std::mutex> lk(m_lock);
        if (m_closed)
            return 0;
        pending->msg = MakeMsg(message, wParam, lParam);
        // The reader would wait for itself if it queued this send, so it calls the handler
        // directly, unlocked first.
        if (m_reader == std::this_thread::get_id()) {
            lk.unlock();
            return Handle(pending->msg);
        }
        m_sends.push_back(pending);
    }
    m_changed.notify_all();
    std::unique_lock<std::mutex> lk(m_lock);
    m_changed.wait(lk, [&] { return pending->done || m_closed; });
    // An answer stored before Close still counts, even if the sender wakes after it.
    return pending->done ? pending->result : 0;
}

size_t CMessageQueueTarget::AnswerSends()
{
    for (size_t answered = 0;; ++answered) {
        std::shared_ptr<PendingSend> pending;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Whichever thread last came through here is the one Send treats as the reader.
            m_reader = std::this_thread::get_id();
            if (m_sends.empty())
                return answered;
            pending = m_sends.front();
            m_sends.pop_front();
        }
        LRESULT result = Handle(pending->msg);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            pending->result = result;
            pending->done = true;
        }
        m_changed.notify_all();
    }
}

bool CMessageQueueTarget::Wait(MSG& out, DWORD timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        AnswerSends();
        std::unique_lock<std::mutex> lk(m_lock);
        // Tested before m_closed, so posts queued before Close are still handed out.
        if (!m_posted.empty()) {
            out = m_posted.front();
            m_posted.pop_front();
            return true;
        }
        if (m_closed)
            return false;
        auto ready = [&] { return !m_posted.empty() || !m_sends.empty() || m_closed; };
        if (timeoutMs == INFINITE) {
            m_changed.wait(lk, ready);
        } else if (!m_changed.wait_until(lk, deadline, ready)) {
            return false;
        }
    }
}

size_t CMessageQueueTarget::Pump()
{
    size_t handled = 0;
    for (;;) {
        handled += AnswerSends();
        MSG msg;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_posted.empty())
                return handled;
            msg = m_posted.front();
            m_posted.pop_front();
        }
        Handle(msg);
        ++handled;
    }
}

void CMessageQueueTarget::Close()
{
    HWND h;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_closed)
            return;
        m_closed = true;
        m_sends.clear();
        // Copied so that unregistering happens without m_lock: dropping the registry's reference
        // may run the destructor, which calls Close and locks again.
        h = m_hWnd;
    }
    m_changed.notify_all();
    if (h)
        UnregisterMessageTarget(h);
}

}  // namespace kvt

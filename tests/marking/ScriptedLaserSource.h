// A scripted serial laser source for the tests.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A laser source on the master side of a pseudo-terminal: it keeps the four
// states, answers queries and sets, and records every line it got.
class ScriptedSource {
public:
    // The object keeps its own slave descriptor open beside the one a controller opens by
    // m_device. Without it, reads on the master would fail once the controller closed the port,
    // and Speed() would have nothing to ask.
    ScriptedSource()
    {
        char name[128] = {};
        EXPECT_EQ(0, openpty(&m_master, &m_slave, name, nullptr, nullptr));
        m_device = name;
        m_thread = std::thread([this] { Run(); });
    }
    // Run() sees the flag after at most one 20 ms poll. The join comes before the closes so that
    // the thread never polls a closed descriptor.
    ~ScriptedSource()
    {
        m_stop = true;
        m_thread.join();
        close(m_master);
        close(m_slave);
    }
    // A reply of the test's own for a line ("" : no reply at all).
    void Override(const std::string& line, const std::string& reply)
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_overrides[line] = reply;
    }
    // A state the source refuses to take on.
    void Stuck(const std::string& name) { Override(name + "=1", "OK\r"), m_stuck = name; }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_lines;
    }
    // A name that was never set reads as 0, the same as one switched off.
    int State(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_states[name];
    }
    // Both ends of the pair share one set of terminal settings, so this descriptor shows the rate
    // the controller set through its own.
    speed_t Speed() const
    {
        termios t{};
        tcgetattr(m_slave, &t);
        return cfgetospeed(&t);
    }
    std::string m_device;

private:
    void Run()
    {
        std::string buf;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char c[256];
            const ssize_t n = read(m_master, c, sizeof c);
            if (n <= 0)
                continue;
            // Bytes gather across reads because a line may arrive in pieces: "EXT=1\r\n?EX" yields
            // one line, and "?EX" waits for its "T\r\n".
            buf.append(c, size_t(n));
            for (size_t pos; (pos = buf.find("\r\n")) != std::string::npos;) {
                const std::string line = buf.substr(0, pos);
                buf.erase(0, pos + 2);
                const std::string reply = Answer(line);
                if (!reply.empty())
                    (void)!write(m_master, reply.data(), reply.size());
            }
        }
    }
    std::string Answer(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_lines.push_back(line);
        // Overrides come after the recording but before the state handling, so an overridden
        // "SHT=1" is listed and leaves SHT as it was.
        if (auto it = m_overrides.find(line); it != m_overrides.end())
            return it->second;
        // Must precede the four-character query below, which would also match it and answer "0".
        if (line == "?OKK")
            return "OK\r\n";
        if (line.size() == 4 && line[0] == '?')
            return std::to_string(m_states[line.substr(1)]) + "\r\n";
        if (line.size() == 5 && line[3] == '=') {
            const std::string name = line.substr(0, 3);
            // A stuck name is acknowledged with OK but keeps its old value, for "=0" too.
            if (name != m_stuck)
                m_states[name] = line[4] == '1';
            return "OK\r\n";
        }
        return "ERR\r\n";
    }
    int m_master = -1, m_slave = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mtx;
    std::vector<std::string> m_lines;
    std::map<std::string, int> m_states;
    std::map<std::string, std::string> m_overrides;
    std::string m_stuck;
};

// Hollisk: a simulated range finder for stations without the real device.
// It serves the focusing protocol on 127.0.0.1 (port KVT_RANGEFINDER_PORT,
// or the first argument, else 8068), one command per connection: "Read",
// "Up/<mm>", "Down/<mm>", "Stop", and "Auto/0", which walks the head to its
// focus in 0.5 mm steps, reporting each position, then "AutoOver".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

const double kFocus = 5.0;
const double kStep = 0.5;
const int kStepMs = 200;

// Guards g_position, which the detached connection threads share.
std::mutex g_mutex;
double g_position = 12.5;
std::atomic<bool> g_stop{false};

double Position()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_position;
}

// Rounding to tenths keeps repeated moves from building up error: 12.5 moved by 0.3 is stored as
// 12.8. The new position is returned from under the same lock, so a caller reports its own move.
double Move(double by)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_position = std::round((g_position + by) * 10) / 10;
    return g_position;
}

void Reply(int fd, const std::string& text)
{
    (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

std::string Number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Runs on the connection's own thread, so a "Stop" arriving on another connection can end the loop
// through g_stop. From 12.5 the gap is -7.5, which takes 15 steps: "Read/12.0" down to "Read/5.0".
void AutoFocus(int fd)
{
    // Clears a stop left by an earlier command, which would otherwise end this walk before its
    // first step.
    g_stop = false;
    Reply(fd, "Auto/1");
    while (!g_stop) {
        const double gap = kFocus - Position();
        if (std::fabs(gap) < 1e-6)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
        // A remainder shorter than a step is taken whole, so the head doesn't swing around the
        // focus: from 5.3 the gap of -0.3 leads straight to 5.0.
        const double pos = Move(std::fabs(gap) < kStep ? gap : std::copysign(kStep, gap));
        Reply(fd, "Read/" + Number(pos));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    Reply(fd, "AutoOver");
}

// Owns fd and closes it on every path. One recv is taken as the whole command, and "Read" and
// "Stop" must match exactly, without a line end.
void Serve(int fd)
{
    char buf[256];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
        const std::string cmd(buf, size_t(n));
        // The argument is the number after the prefix, at offset 3 for "Up/" and 5 for "Down/";
        // atof gives 0 when no number stands there, so the head stays put.
        const auto arg = [&](size_t at) { return std::atof(cmd.c_str() + at); };
        if (cmd == "Read")
            Reply(fd, "Read/" + Number(Position()));
        else if (cmd.rfind("Up/", 0) == 0)
            Move(arg(3)), Reply(fd, "Up/" + Number(arg(3)));
        else if (cmd.rfind("Down/", 0) == 0)
            Move(-arg(5)), Reply(fd, "Down/" + Number(arg(5)));
        else if (cmd == "Stop")
            g_stop = true, Reply(fd, "Stop/" + Number(Position()));
        else if (cmd.rfind("Auto/", 0) == 0)
            AutoFocus(fd);
        else
            Reply(fd, "Error");
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* env = std::getenv("KVT_RANGEFINDER_PORT");
    const int port = argc > 1 ? std::atoi(argv[1]) : env ? std::atoi(env) : 8068;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(server, 8) != 0) {
        std::fprintf(stderr, "Hollisk: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    for (;;) {
        const int fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        // A thread per connection keeps accept free while a walk is running, which is what lets
        // "Stop" get through.
        if (fd >= 0)
            std::thread(Serve, fd).detach();
    }
}

// Bytes from a host as the remote marking server receives them on its
// serial port (a pseudo-terminal here): cut into frames at "}#", each parsed
// as one JSON request and run through the command table, without a drawing
// window (what the commands answer then). The TCP clients' bytes go through
// the same cutting and parsing.
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "MsgBox.h"
#include "TcpMark.h"
#include "TcpMarkHost.h"

namespace {

class Host : public CTcpMarkHost {
public:
    bool PostToFrame(UINT, WPARAM, LPARAM) override { return false; }
};

struct Server {
    Host host;
    CTcpMark server;
    int master = -1;
    int slave = -1;
    Server()
    {
        kvtfuzz::Folder();
        kvt::SetMessageBoxHandler([](const kvt::MessageBoxRequest&) { return IDOK; });
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            std::abort();
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        setenv("KVT_COM_PORTS", (std::string("1=") + name).c_str(), 1);
        server.Init(&host);
        server.SetTcpMark(0);
        server.SetComParams(0, 6, 1, 0, 0, 1);
        server.Start();
        if (!server.IsComOpen())
            std::abort();
    }
    // The replies are read and dropped, so the port never fills.
    void Drain()
    {
        char buf[4096];
        while (read(master, buf, sizeof buf) > 0) {
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvtfuzz::EnsureGuiApp();
    static Server s;
    if (size > 0)
        s.server.OnComData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // A frame left open ends here, so that each input is read from a clean
    // buffer.
    static const char kEnd[] = "}#";
    s.server.OnComData(kEnd, 2);
    s.Drain();
    return 0;
}

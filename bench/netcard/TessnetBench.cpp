// Card service benchmark, inside a private network namespace with simulated
// cards on one veth LAN:
// - time from the start of the service's first pass to the presence notice of
//   every bound card, for 1, 24 and 100 cards, as a ratio of the pass period;
// - the process's CPU time while idle with 24 connected cards, as a ratio of
//   the wall time.
// Prints ratios measured in this run, not absolute times.
#include <arpa/inet.h>
#include <sys/resource.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "CardLan.h"
#include "CardSim.h"
#include "MessageQueueTarget.h"
#include "NetNamespace.h"
#include "UDPServer.h"

namespace {
using Clock = std::chrono::steady_clock;

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct SRun {
    std::unique_ptr<CCardLan> lan;
    std::unique_ptr<CCardSim> sim;
    std::unique_ptr<CUDPServer> service;
    std::shared_ptr<kvt::CMessageQueueTarget> window;
};

// N bound cards 192.0.2.10.. on one LAN; false when the LAN cannot be made.
bool Prepare(SRun& run, int cards, const std::filesystem::path& cfg)
{
    run.lan = std::make_unique<CCardLan>("kvtbench", "192.0.2.1", std::vector<std::string>{});
    if (!run.lan->Ok()) {
        std::fprintf(stderr, "cannot make the card LAN: %s\n", run.lan->Problem().c_str());
        return false;
    }
    run.sim = std::make_unique<CCardSim>(*run.lan);
    std::filesystem::remove(cfg);
    auto writer = CUDPServer::CreateInstance(CString(cfg.wstring().c_str()));
    for (int i = 0; i < cards; ++i) {
        SSimCard c;
        c.ip = "192.0.2." + std::to_string(10 + i);
        c.mac = {0x02, 0, 0, 0, static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i)};
        c.bind = 1;
        c.host = {192, 0, 2, 1};
        if (run.sim->AddCard(c) < 0)
            return false;
        tagIPandHost r{};
        inet_pton(AF_INET, c.ip.c_str(), r.szIp);
        std::memcpy(r.szCardMac, c.mac.data(), 6);
        r.bHaveBind = 1;
        std::memcpy(r.szHostAddr, c.host.data(), 4);
        writer->AddBindDevsInfo(r);
    }
    writer.reset();
    run.service = CUDPServer::CreateInstance(CString(cfg.wstring().c_str()));
    run.window = std::make_shared<kvt::CMessageQueueTarget>();
    run.service->AddListener(run.window->Register(), 0x4E7);
    return true;
}

// Seconds until `cards` notices "new card" arrived, or -1.
double OnlineSeconds(SRun& run, int cards)
{
    const auto start = Clock::now();
    run.service->Init(1);
    int online = 0;
    MSG msg{};
    while (online < cards && run.window->Wait(msg, 20000)) {
        delete reinterpret_cast<tagIPandHost*>(msg.lParam);
        online += msg.wParam == 1 ? 1 : 0;
    }
    if (online < cards)
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Finish(SRun& run)
{
    run.service->Stop();
    MSG msg{};
    while (run.window->Wait(msg, 0))
        delete reinterpret_cast<tagIPandHost*>(msg.lParam);
    run.window->Close();
}
}  // namespace

int main()
{
    std::string why;
    if (!tessnet_test::EnterPrivateNetNs(why)) {
        std::fprintf(stderr, "TessnetBench: no private network namespace (%s); nothing measured\n", why.c_str());
        return 0;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessnet-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const double pass = CUDPServer::STimings().uPassPauseMs / 1000.0;

    for (int cards : {1, 24, 100}) {
        SRun run;
        if (!Prepare(run, cards, dir / "udp.cfg"))
            return 1;
        const double s = OnlineSeconds(run, cards);
        if (s < 0)
            std::printf("cards online, %3d cards: not all came online\n", cards);
        else
            std::printf("cards online, %3d cards: %.2f pass periods\n", cards, s / pass);
        if (cards == 24 && s >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const double cpu0 = CpuSeconds();
            const auto wall0 = Clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(3));
            const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
            std::printf("idle with 24 connected cards: CPU %.4f of one core (process, simulator included)\n",
                        (CpuSeconds() - cpu0) / wall);
        }
        Finish(run);
    }
    std::filesystem::remove_all(dir);
    return 0;
}

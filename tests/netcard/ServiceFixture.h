// Shared set-up of the card-service tests: a temporary bound-card file, card
// LANs with simulators, a service with short timings and listener windows.
#pragma once

#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "CardLan.h"
#include "CardSim.h"
#include "MessageQueueTarget.h"
#include "UDPServer.h"

constexpr UINT kNoticeMessage = 0x4E7;  // the main frame's WM_UDP_DEVICE_CHANGED

struct SNotice {
    WPARAM code = 0;
    tagIPandHost rec{};
    int LastOctet() const { return rec.szIp[3]; }
};

// A listener window: a message queue with a window handle.
class CListener {
public:
    CListener();
    ~CListener();
    HWND Handle() const { return m_hWnd; }
    // The next notice, taking the record the service allocated; false after
    // timeoutMs (a notice comes in a moment, a loaded machine's in seconds).
    bool Next(SNotice& n, unsigned timeoutMs = 30000);
    // Unregisters the window, as a destroyed window would be.
    void Destroy();

private:
    std::shared_ptr<kvt::CMessageQueueTarget> m_target;
    HWND m_hWnd = nullptr;
};

class CServiceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A LAN "kvta" (192.0.2.0/24) or "kvtb" (198.51.100.0/24) with its simulator;
    // skips the test when the LAN cannot be made.
    CCardSim* AddLan(const std::string& name, const std::string& hostIp);
    SSimCard Card(const std::string& ip, int macLast, unsigned char bind = 0, const std::string& host = "0.0.0.0");
    std::unique_ptr<CUDPServer> MakeService();
    CString CfgPath() const { return CString(m_cfg.wstring().c_str()); }
    void SaveRecords(const std::vector<SSimCard>& cards);
    // Real time, bounded: what comes in a moment on an idle machine may take
    // seconds on a loaded one.
    static bool WaitFor(const std::function<bool()>& done, unsigned timeoutMs = 30000);

    CUDPServer::STimings m_timings;
    std::filesystem::path m_dir, m_cfg;
    std::vector<std::unique_ptr<CCardLan>> m_lans;
    std::vector<std::unique_ptr<CCardSim>> m_sims;
};

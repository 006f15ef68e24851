/*
 * Gives the card-service tests a temporary directory, simulated LANs and a message queue that acts
 * as a listener window. A notice carries a heap record in lParam; Next waits for the message,
 * copies the record out and frees it. SetUp has to run before MakeService or SaveRecords, since
 * both build a service on the path it chooses. AddLan fills two parallel vectors, which TearDown
 * empties.
 */
#include "ServiceFixture.h"

#include <arpa/inet.h>
#include <unistd.h>
#include <cstring>

#include "NetNamespace.h"

CListener::CListener() : m_target(std::make_shared<kvt::CMessageQueueTarget>())
{
    m_hWnd = m_target->Register();
}

CListener::~CListener()
{
    // Unread notices still own heap records, so they are taken and freed before the handle is
    // unregistered.
    SNotice n;
    while (Next(n, 0)) {
    }
    Destroy();
}

bool CListener::Next(SNotice& n, unsigned timeoutMs)
{
    MSG msg{};
    if (!m_target->Wait(msg, timeoutMs))
        return false;
    EXPECT_EQ(msg.message, kNoticeMessage);
    std::unique_ptr<tagIPandHost> rec(reinterpret_cast<tagIPandHost*>(msg.lParam));  // ours now
    n.code = msg.wParam;
    n.rec = *rec;
    return true;
}

void CListener::Destroy()
{
    if (m_hWnd)
        kvt::UnregisterMessageTarget(m_hWnd);
    // Clearing the handle lets a test call this early and the destructor call it again without
    // effect.
    m_hWnd = nullptr;
}

void CServiceFixture::SetUp()
{
    // Services enumerate adapters and bind the protocol's ports: never outside the private namespace.
    if (!tessnet_test::InPrivateNetNs())
        GTEST_SKIP() << "no private network namespace: " << tessnet_test::NetNsProblem();
    m_dir = std::filesystem::temp_directory_path() / ("tessnet-svc-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir / "config");
    m_cfg = m_dir / "config" / "udp.cfg";
    m_timings.uPassPauseMs = 20;
    m_timings.uReplyWaitMs = 80;
    m_timings.uCommandWaitMs = 40;
    m_timings.uSkipSleepMs = 10;
    m_timings.uCollectPauseMs = 2;
}

void CServiceFixture::TearDown()
{
    // Each simulator was built on a LAN in m_lans, so the simulators go first.
    m_sims.clear();
    m_lans.clear();
    // This default is static and tests lower it, so it would otherwise carry over into the next
    // test.
    CUDPClientInfo::m_ucDefaultHeartBeat = 30;
    std::filesystem::remove_all(m_dir);
}

CCardSim* CServiceFixture::AddLan(const std::string& name, const std::string& hostIp)
{
    m_lans.push_back(std::make_unique<CCardLan>(name, hostIp, std::vector<std::string>{}));
    // The failed LAN stays in the vector, so the caller can still read its Problem().
    if (!m_lans.back()->Ok())
        return nullptr;
    m_sims.push_back(std::make_unique<CCardSim>(*m_lans.back()));
    return m_sims.back()->Ok() ? m_sims.back().get() : nullptr;
}

SSimCard CServiceFixture::Card(const std::string& ip, int macLast, unsigned char bind, const std::string& host)
{
    SSimCard c;
    c.ip = ip;
    c.mac = {0x02, 0x00, 0x00, 0x00, 0x00, static_cast<unsigned char>(macLast)};
    in_addr a{};
    inet_pton(AF_INET, ip.c_str(), &a);
    std::memcpy(c.gate.data(), &a.s_addr, 3);
    c.gate[3] = 254;
    c.bind = bind;
    inet_pton(AF_INET, host.c_str(), &a);
    std::memcpy(c.host.data(), &a.s_addr, 4);
    return c;
}

std::unique_ptr<CUDPServer> CServiceFixture::MakeService()
{
    auto s = CUDPServer::CreateInstance(CfgPath());
    s->SetTimings(m_timings);
    return s;
}

void CServiceFixture::SaveRecords(const std::vector<SSimCard>& cards)
{
    // Saving through a short-lived service leaves the file in the form the service under test will
    // load.
    auto s = CUDPServer::CreateInstance(CfgPath());
    for (const auto& c : cards) {
        tagIPandHost r{};
        in_addr a{};
        inet_pton(AF_INET, c.ip.c_str(), &a);
        std::memcpy(r.szIp, &a.s_addr, 4);
        std::memcpy(r.szCardMac, c.mac.data(), 6);
        std::memcpy(r.szHostAddr, c.host.data(), 4);
        r.bHaveBind = c.bind;
        s->AddBindDevsInfo(r);
    }
}

bool CServiceFixture::WaitFor(const std::function<bool()>& done, unsigned timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

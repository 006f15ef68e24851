// Card records, the bound-card file "config/udp.cfg", sockets and the
// re-entrant lock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "AutoCS.h"
#include "SocketHC.h"
#include "UDPClientInfo.h"
#include "UDPServer.h"

namespace {
// Builds a record for 192.0.2.last on a /24 network. Fields not set here stay zero through the
// empty initializer, so two records made alike are equal byte for byte.
tagIPandHost Rec(unsigned char last, unsigned char macLast, unsigned char hostLast = 1, unsigned char bind = 1)
{
    tagIPandHost r{};
    const unsigned char ip[4] = {192, 0, 2, last};
    std::memcpy(r.szIp, ip, 4);
    const unsigned char mask[4] = {255, 255, 255, 0};
    std::memcpy(r.szMask, mask, 4);
    const unsigned char mac[6] = {0x02, 0, 0, 0, 0, macLast};
    std::memcpy(r.szCardMac, mac, 6);
    r.bHaveBind = bind;
    const unsigned char host[4] = {192, 0, 2, hostLast};
    std::memcpy(r.szHostAddr, host, 4);
    r.m_bNewProtocol = 1;
    return r;
}

std::string ReadText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class BindFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test programs that run at the same time out of
        // each other's files.
        m_dir =
            std::filesystem::temp_directory_path() / ("tessnet-cfg-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        // Only the directory is made, not the file, so a service made before WriteCfg or a save
        // starts with no records.
        std::filesystem::create_directories(m_dir / "config");
        m_cfg = m_dir / "config" / "udp.cfg";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    // Each call makes a separate service on the same path. Tests call it a second time to see what
    // reached the file rather than what the first service holds in memory.
    std::unique_ptr<CUDPServer> Service() { return CUDPServer::CreateInstance(CString(m_cfg.wstring().c_str())); }
    void WriteCfg(const std::string& text)
    {
        std::ofstream out(m_cfg, std::ios::binary);
        out << text;
    }
    std::filesystem::path m_dir, m_cfg;
};
}  // namespace

TEST(RecordTest, LayoutIsPacked27Bytes)
{
    // The byte-wise helpers below depend on there being no padding. The 19 bytes before bHaveBind
    // are address, mask and gateway of 4 each, the MAC of 6 and szData of 1.
    EXPECT_EQ(sizeof(tagIPandHost), 27u);
    EXPECT_EQ(offsetof(tagIPandHost, bHaveBind), 19u);
    EXPECT_EQ(CUDPClientInfo::m_ucDefaultHeartBeat, 30);
}

TEST(RecordTest, LibraryServiceIsMadeAtLoadAndWaits)
{
    CUDPServer* s = CUDPServer::GetInstance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, CUDPServer::m_pInstance);
    EXPECT_FALSE(s->Inited());  // no thread, no socket until Init
    EXPECT_EQ(s->DeviceCount(), 0u);
}

TEST(RecordTest, ClientInfoHeartBeatAndAddresses)
{
    CUDPClientInfo c;
    EXPECT_TRUE(c.IsAlive());
    CString text = L"old";
    in_addr a{};
    inet_pton(AF_INET, "192.0.2.10", &a);
    // The result tells whether the client was dead before the call. A new client is alive, so this
    // gives false, and the same call after the beats have run out gives true.
    EXPECT_FALSE(c.Set_sin_port_and_heart_beat(a, htons(2000)));
    EXPECT_TRUE(c.GetClientIP(false, text));
    EXPECT_EQ(text, CString(L"192.0.2.10"));
    EXPECT_EQ(c.GetIPAddress(), L"192.0.2.10");
    EXPECT_EQ(c.Get_sin_port(), htons(2000));
    // With a default of 30, 29 calls leave one beat and report nothing. The 30th call takes the
    // last beat and returns true.
    for (int i = 0; i < 29; ++i)
        EXPECT_FALSE(c.DecrementHeartBeat());
    EXPECT_TRUE(c.DecrementHeartBeat());
    EXPECT_FALSE(c.IsAlive());
    EXPECT_TRUE(c.DecrementHeartBeat());  // dead stays dead
    EXPECT_FALSE(c.GetClientIP(false, text));
    // A dead client also empties the caller's string, so the address from the earlier call cannot
    // be taken for a current one.
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(c.Set_sin_port_and_heart_beat(a, htons(2000)));  // was dead
    EXPECT_TRUE(c.IsAlive());

    // The port stays 0 here while the client has 2000, so the equality below shows that the
    // address alone is compared.
    sockaddr_in same{};
    same.sin_family = AF_INET;
    same.sin_addr = a;
    EXPECT_TRUE(c == reinterpret_cast<sockaddr*>(&same));
    EXPECT_FALSE(c == static_cast<const sockaddr*>(nullptr));
    CUDPClientInfo d;
    d.m_ipInfo = Rec(10, 7);
    // The addresses differ, .11 against .10, and only the MAC agrees. Changing its last byte from
    // 7 to 8 is then enough to make the clients unequal.
    c.m_ipInfo = Rec(11, 7);
    EXPECT_TRUE(c == d);  // same MAC
    d.m_ipInfo.szCardMac[5] = 8;
    EXPECT_FALSE(c == d);
}

TEST(RecordTest, SocketInitStates)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(40001);  // the program's own namespace: no one else uses it
    CSocketHC a;
    ASSERT_TRUE(a.init(CSocketHC::INIT_UDP, &addr));
    const SOCKET fd = a.GetSocket();
    EXPECT_TRUE(a.init(CSocketHC::INIT_UDP, &addr));  // same address: nothing reopened
    EXPECT_EQ(a.GetSocket(), fd);
    sockaddr_in other = addr;
    // The port is raised by one in host order and converted back. A socket that is already open
    // refuses another address instead of moving to it.
    other.sin_port = htons(static_cast<unsigned short>(ntohs(addr.sin_port) + 1));
    EXPECT_FALSE(a.init(CSocketHC::INIT_UDP, &other));
    EXPECT_FALSE(a.init(CSocketHC::INIT_UDP, nullptr));

    // The address is in use: false, and no descriptor is left open.
    CSocketHC b;
    // dup returns the lowest free descriptor, so this number is the next one to be handed out. If
    // the failed init left a socket open, that socket would hold the number and the second dup
    // would return a different one.
    const int probe = dup(0);
    close(probe);
    EXPECT_FALSE(b.init(CSocketHC::INIT_UDP, &addr));
    EXPECT_FALSE(b.Valid());
    const int after = dup(0);
    EXPECT_EQ(after, probe);
    close(after);

    CSocketHC copy = a;  // shares the handle
    EXPECT_EQ(copy.GetSocket(), fd);
    a.close();
    EXPECT_FALSE(a.Valid());
    EXPECT_EQ(a.GetState(), CSocketHC::INIT_NONE);
    a.close();  // no socket: only resets
    // INIT_NONE opens nothing and accepts a null address, unlike the INIT_UDP call above.
    EXPECT_TRUE(a.init(CSocketHC::INIT_NONE, nullptr));
}

TEST(RecordTest, AutoCSNestsAndHandsOver)
{
    CAutoCS::CCriticalSection cs;
    // Copies the book's entry for cs while holding the section that guards the map. Counts of -1
    // stand for a missing entry, which keeps it apart from a released lock with a count of 0.
    auto entry = [&cs]() {
        CAutoCS::CSimpleLock guard(CAutoCS::m_staticCS);
        auto it = CAutoCS::m_mapLockInfo.find(&cs);
        return it == CAutoCS::m_mapLockInfo.end() ? CAutoCS::SLockInfo{999, -1, -1} : it->second;
    };
    {
        // One thread takes the lock three times without blocking itself. The count rises to 3,
        // falls to 2 when the inner scope ends, and the entry goes with the last holder.
        CAutoCS l1(cs);
        CAutoCS l2(cs);
        {
            CAutoCS l3(cs);
            EXPECT_EQ(entry().iLockCount, 3);
            EXPECT_EQ(entry().ulOwner, CAutoCS::CurrentThreadId());
        }
        EXPECT_EQ(entry().iLockCount, 2);
    }
    EXPECT_EQ(entry().iLockCount, -1);  // gone

    std::atomic<bool> owned{false};
    // A plain struct is enough, because the main thread reads it only after join.
    CAutoCS::SLockInfo seen{};
    // Held through a pointer so that the lock can be released at a chosen point rather than at the
    // end of a scope.
    std::unique_ptr<CAutoCS> mine(new CAutoCS(cs));
    std::thread other([&] {
        CAutoCS l(cs);
        seen = entry();
        owned = true;
    });
    // The release must not come before the other thread is counted as waiting. Without a waiter
    // the entry would be erased, and the map lookup below would create a fresh one.
    while (entry().iWaitCount != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Holding the book's own section freezes the hand-over between the release and the waiter's entry.
    CAutoCS::m_staticCS.Lock();
    mine.reset();
    const CAutoCS::SLockInfo between = CAutoCS::m_mapLockInfo[&cs];
    CAutoCS::m_staticCS.Unlock();
    // With a waiter the entry outlives its owner: no owner, no lock held, one thread still
    // waiting. The waiter then takes it over with a count of 1.
    EXPECT_EQ(between.ulOwner, 0u);
    EXPECT_EQ(between.iLockCount, 0);
    EXPECT_EQ(between.iWaitCount, 1);
    other.join();
    EXPECT_TRUE(owned);
    EXPECT_EQ(seen.iLockCount, 1);
    EXPECT_NE(seen.ulOwner, 0u);
    EXPECT_EQ(entry().iLockCount, -1);
}

namespace {
// The 27 keys of record j as the file spells them, independent of the library.
std::string KeysOf(int j, const tagIPandHost& r)
{
    const auto* b = reinterpret_cast<const unsigned char*>(&r);
    std::ostringstream out;
    // Shared by both lambdas and advanced by one for every key written, so the calls below must
    // follow the field order of the record. For record 1, the fourth call of the first group
    // writes szIp1Ip[3] from byte 3.
    int i = 0;
    auto multi = [&](const char* stem, const char* elem, int n) {
        for (int k = 0; k < n; ++k)
            out << stem << j << elem << "[" << k << "]=" << int(b[i++]) << "\r\n";
    };
    auto single = [&](const char* stem) { out << stem << j << "=" << int(b[i++]) << "\r\n"; };
    multi("szIp", "Ip", 4);
    multi("szMask", "Mask", 4);
    multi("szGate", "Gate", 4);
    multi("szCardMac", "CardMac", 6);
    single("szData");
    single("bHaveBind");
    multi("szHostAddr", "HostAddr", 4);
    single("m_bSameIp");
    single("m_bLocalNet");
    single("m_bNewProtocol");
    return out.str();
}

std::string CfgOf(const std::vector<tagIPandHost>& recs, const std::string& extra = "")
{
    std::string text = "[FileBegin]\r\n[UDP]\r\niCountSize=" + std::to_string(recs.size()) + "\r\n";
    for (size_t j = 0; j < recs.size(); ++j)
        text += KeysOf(static_cast<int>(j), recs[j]);
    return text + extra + "[FileEnd]\r\n";
}

// Keeps the order of the list, so comparing the result checks sorting as well as content.
std::vector<int> LastOctets(const std::vector<tagIPandHost>& recs)
{
    std::vector<int> v;
    for (const auto& r : recs)
        v.push_back(r.szIp[3]);
    return v;
}
}  // namespace

TEST_F(BindFileTest, SavedRecordsLoadBackByteForByte)
{
    tagIPandHost a = Rec(20, 1);
    // These three fields are zero in a record from Rec. Giving them other values makes a field
    // lost on the way to the file or back show up in the comparison.
    a.m_bSameIp = 1;
    a.szData = 0xA5;
    a.szGate[3] = 254;
    {
        auto s = Service();
        EXPECT_TRUE(s->GetBindDevsInfo().empty());  // no file: empty list
        s->AddBindDevsInfo(a);
        s->AddBindDevsInfo(Rec(5, 2, 1, 3));
    }
    const std::string text = ReadText(m_cfg);
    EXPECT_NE(text.find("iCountSize=2"), std::string::npos);
    EXPECT_NE(text.find("szIp1Ip[3]=20"), std::string::npos);  // sorted: .5 first
    EXPECT_NE(text.find("szCardMac1CardMac[5]=1"), std::string::npos);
    // 0xA5 is written in decimal, 10 * 16 + 5 = 165.
    EXPECT_NE(text.find("szData1=165"), std::string::npos);
    EXPECT_NE(text.find("m_bSameIp1=1"), std::string::npos);
    EXPECT_NE(text.find("bHaveBind0=3"), std::string::npos);

    auto again = Service();
    const auto recs = again->GetBindDevsInfo();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(std::memcmp(&recs[1], &a, sizeof a), 0);
    const tagIPandHost b = Rec(5, 2, 1, 3);
    EXPECT_EQ(std::memcmp(&recs[0], &b, sizeof b), 0);
}

TEST_F(BindFileTest, ASaveThatCannotBeWrittenIsNotReportedSaved)
{
    auto s = Service();
    s->AddBindDevsInfo(Rec(20, 1));
    EXPECT_TRUE(s->SaveBindDevs());
    std::filesystem::remove(m_cfg);
    // A directory at this path makes opening it for writing fail for any user, whereas removed
    // write permission would not stop root.
    std::filesystem::create_directory(m_cfg);  // something that is no file stands in its place
    EXPECT_FALSE(s->SaveBindDevs());
    // The failed save does not drop the record from memory.
    EXPECT_EQ(s->GetBindDevsInfo().size(), 1u);
}

TEST_F(BindFileTest, ShorterListLeavesOldKeysButLoadsItsCount)
{
    {
        auto s = Service();
        for (unsigned char o : {3, 4, 5})
            s->AddBindDevsInfo(Rec(o, o));
        EXPECT_TRUE(s->DeleBindDevsInfo(L"192.0.2.4"));
        EXPECT_FALSE(s->DeleBindDevsInfo(L"192.0.2.99"));
    }
    const std::string text = ReadText(m_cfg);
    EXPECT_NE(text.find("iCountSize=2"), std::string::npos);
    // Deleting .4 rewrites .3 and .5 as records 0 and 1. Record 2 keeps its old keys, and the load
    // passes over them because it goes by the count of 2.
    EXPECT_NE(text.find("szIp2Ip[3]=5"), std::string::npos);  // left from the longer list
    EXPECT_EQ(LastOctets(Service()->GetBindDevsInfo()), (std::vector<int>{3, 5}));
}

TEST_F(BindFileTest, AddKeepsOneRecordPerAddressMacAndHost)
{
    auto s = Service();
    s->AddBindDevsInfo(Rec(20, 1));
    s->AddBindDevsInfo(Rec(5, 2));
    s->AddBindDevsInfo(Rec(12, 3));
    EXPECT_EQ(LastOctets(s->GetBindDevsInfo()), (std::vector<int>{5, 12, 20}));

    // With the file gone, any save would bring it back, so its absence afterwards proves that the
    // repeated record caused no write.
    std::filesystem::remove(m_cfg);
    tagIPandHost same = Rec(12, 3, 1, 3);  // differs only in bind state and mask
    same.szMask[3] = 128;
    s->AddBindDevsInfo(same);
    EXPECT_FALSE(std::filesystem::exists(m_cfg));  // nothing added, nothing written
    EXPECT_EQ(s->GetBindDevsInfo().size(), 3u);

    s->AddBindDevsInfo(Rec(12, 3, 77));  // another host address
    // The new record makes four, and the save writes the whole list again although the file had
    // been removed.
    EXPECT_NE(ReadText(m_cfg).find("iCountSize=4"), std::string::npos);
}

TEST_F(BindFileTest, DeleteRemovesOnlyTheFirstOfTwo)
{
    // Both records have the address .7 but different MACs, so the load keeps both. The MAC ending
    // in 2 then tells which one survived the delete.
    WriteCfg(CfgOf({Rec(7, 1, 1), Rec(7, 2, 9)}));
    auto s = Service();
    EXPECT_TRUE(s->DeleBindDevsInfo(L"192.0.2.7"));
    const auto recs = s->GetBindDevsInfo();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].szCardMac[5], 2);
    EXPECT_EQ(LastOctets(Service()->GetBindDevsInfo()), (std::vector<int>{7}));
}

TEST_F(BindFileTest, HandEditedValuesAreCutOrClamped)
{
    tagIPandHost r = Rec(9, 1);
    std::string text = CfgOf({r});
    // A failed ASSERT_NE returns from this lambda only, not from the test, but it does keep
    // replace from running with npos.
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("m_bSameIp0=0", "m_bSameIp0=7");
    replace("szIp0Ip[0]=192", "szIp0Ip[0]=449");  // 449 & 0xFF = 193
    replace("szCardMac0CardMac[0]=2\r\n", "");    // missing key reads 0
    WriteCfg(text);
    const auto recs = Service()->GetBindDevsInfo();
    ASSERT_EQ(recs.size(), 1u);
    // Any non-zero flag loads as 1, while an address byte keeps its low eight bits.
    EXPECT_EQ(recs[0].m_bSameIp, 1);
    EXPECT_EQ(recs[0].szIp[0], 193);
    EXPECT_EQ(recs[0].szCardMac[0], 0);

    for (const char* count : {"iCountSize=-3", "iCountSize=abc"}) {
        std::string bad = CfgOf({r});
        // The 12 is the length of "iCountSize=1", so the line end after it stays. A negative count
        // and one that is no number both load as an empty list.
        bad.replace(bad.find("iCountSize=1"), 12, count);
        WriteCfg(bad);
        EXPECT_TRUE(Service()->GetBindDevsInfo().empty()) << count;
    }

    // A damaged count does not stall the load on records that are not there.
    std::string huge = CfgOf({r});
    huge.replace(huge.find("iCountSize=1"), 12, "iCountSize=2000000000");
    WriteCfg(huge);
    const auto start = std::chrono::steady_clock::now();
    const auto many = Service()->GetBindDevsInfo();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_FALSE(many.empty());
    // Only the first record is checked, since the number of records a damaged count yields is not
    // fixed here.
    EXPECT_EQ(many[0].szIp[3], 9);
}

TEST_F(BindFileTest, RepeatsAreRemovedByMacAndAddress)
{
    // A(m, .5), B(m, .5), C(m, .6), D(m, .5) gives A, C, D.
    tagIPandHost a = Rec(5, 1), b = Rec(5, 1), c = Rec(6, 1), d = Rec(5, 1);
    // szData plays no part in the comparison of records, so it can mark which of the equal ones
    // was kept.
    a.szData = 1;
    b.szData = 2;
    c.szData = 3;
    d.szData = 4;
    WriteCfg(CfgOf({a, b, c, d}));
    auto s = Service();
    std::vector<int> data;
    for (const auto& r : s->GetBindDevsInfo())
        data.push_back(r.szData);
    // B goes because it repeats A directly before it. D also repeats A but stays, with C between
    // them, and the order .5, .6, .5 shows that loading does not sort.
    EXPECT_EQ(data, (std::vector<int>{1, 3, 4}));
}

TEST_F(BindFileTest, SetAddressReportsAFrameThatCouldNotBeSent)
{
    // This service is never started with Init, so it has found no cards and every command by
    // address below has nothing to act on.
    auto s = Service();
    CUDPClientInfo card;  // no adapter socket to send from
    card.m_ipInfo = Rec(10, 10);
    unsigned char ip[4] = {192, 0, 2, 77};
    EXPECT_EQ(s->SetIP(card, ip), -1);
    EXPECT_EQ(s->SetIP(card, nullptr), -1);
    // Commands for cards that were never found send nothing and fail.
    EXPECT_FALSE(s->BindIP(L"192.0.2.10", true));
    EXPECT_FALSE(s->UnBindIP(L"192.0.2.10", false));
    EXPECT_FALSE(s->ControlIP(L"192.0.2.10"));
    EXPECT_FALSE(s->BindIP(nullptr, true));
    EXPECT_FALSE(s->DeleBindDevsInfo(nullptr));
}

TEST_F(BindFileTest, TargetAddressTakesOnlyAWholeDottedAddress)
{
    auto s = Service();
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {"192.0.2.255", true},
        {"255.255.255.255", true},
        {"0.0.0.0", true},
        // inet_addr would read these as 255.255.255.255 (broadcast) or as a
        // shorthand, a hex or an octal form of some other address.
        {"256.1.1.1", false},
        {"1.2.3.4.5", false},
        {" 1.2.3.4", false},
        {"1.2.3.4 ", false},
        {"", false},
        {"1.2.3", false},
        {"0x7f.1", false},
        {"010.0.0.1", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s->SetBroadCastAddr(c.text), c.taken) << (c.text ? c.text : "(null)");
}

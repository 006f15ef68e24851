/*
 * Works out whether the set of found cards changed, how far connecting has come, which cards are
 * bound and how many lie outside their adapter's subnet. The functions keep no state and judge
 * what is passed in; AdapterMask alone asks the system for its network interfaces.
 * CountOutsideSubnet takes the mask lookup as a parameter, so another source can replace it.
 */
#include "DeviceSetupRules.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace kvt::devsetup {

bool SameDeviceSet(const DevSetMap& last, const DevSetMap& now)
{
    if (last.empty() || last.size() != now.size())
        return false;
    // With equal sizes, finding each old key among the new ones proves the key sets equal; the
    // mapped values are not compared.
    for (const auto& entry : last)
        if (now.find(entry.first) == now.end())
            return false;
    return true;
}

int ProgressValue(int connected, int found)
{
    if (found <= 0)
        return 100;
    // In double, 1 of 3 gives 33 where integer division would give 0; 5 of 4 gives 125 and is cut
    // to 100.
    const int value = static_cast<int>(double(connected) / found * 100.0);
    return value < 0 ? 0 : (value > 100 ? 100 : value);
}

CString AdapterMask(unsigned long hostAddr)
{
    CString mask = L"255.255.255.0";
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return mask;
    for (ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before its
        // family is read.
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET || !ifa->ifa_netmask)
            continue;
        if (reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr.s_addr != hostAddr)
            continue;
        const in_addr_t m = reinterpret_cast<const sockaddr_in*>(ifa->ifa_netmask)->sin_addr.s_addr;
        mask = Ipv4Text(reinterpret_cast<const unsigned char*>(&m));
        break;
    }
    ::freeifaddrs(list);
    return mask;
}

bool Bound(const tagIPandHost& rec)
{
    // The bit of value 2 is masked out: 0 and 2 give false, 1 and 3 give true.
    return (rec.bHaveBind & ~2u) != 0;
}

bool BoundHere(const tagIPandHost& rec)
{
    return Bound(rec) && rec.m_bSameIp;
}

bool NeedFindCard(int openDevices, int boundHere)
{
    return boundHere == 0 || openDevices == boundHere;
}

int CountOutsideSubnet(const std::vector<tagNetCardRow>& cards, CString (*maskOf)(unsigned long))
{
    int outside = 0;
    for (const tagNetCardRow& c : cards) {
        const CString host = Ipv4Text(reinterpret_cast<const unsigned char*>(&c.ulHostAddr));
        // An address that cannot be parsed makes the test false, so that card counts as outside.
        if (!IsSameSubnet(Ipv4Text(c.rec.szIp), host, maskOf(c.ulHostAddr)))
            ++outside;
    }
    return outside;
}

std::vector<int> BindStates(const std::vector<tagNetCardRow>& cards)
{
    std::vector<int> states;
    for (const tagNetCardRow& c : cards) {
        const int b = c.rec.bHaveBind;
        states.push_back(b == 1 || b == 3 ? 1 : (b == 0 || b == 2 ? 0 : -1));
    }
    return states;
}

CString MacText(const unsigned char mac[6])
{
    CString text;
    text.Format(L"%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

}  // namespace kvt::devsetup

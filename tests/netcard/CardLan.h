// A simulated LAN for the Tessnet tests: a network namespace of its own for
// the cards, joined by a veth pair to the test program's private namespace.
// The host end gets a documentation address (the host adapter), the card end
// the card addresses. Nothing here touches the machine's own namespace.
#pragma once

#include <string>
#include <vector>

class CCardLan {
public:
    // name: interface stem (host end "name", card end "name" + "c");
    // hostIp/cardIps: addresses of one /24, e.g. "192.0.2.1" and "192.0.2.10".
    CCardLan(const std::string& name, const std::string& hostIp, const std::vector<std::string>& cardIps);
    ~CCardLan();
    CCardLan(const CCardLan&) = delete;
    CCardLan& operator=(const CCardLan&) = delete;

    bool Ok() const { return m_bOk; }
    const std::string& Problem() const { return m_strProblem; }
    const std::string& HostIp() const { return m_strHostIp; }

    // One more card address on the card end.
    bool AddAddress(const std::string& ip);
    // A UDP socket made inside the LAN's namespace, bound to ip:port (with
    // SO_REUSEADDR, and SO_BROADCAST); -1 on failure.
    int MakeSocket(const std::string& ip, unsigned short port) const;

private:
    bool Run(const std::string& cmd);
    bool RunInLan(const std::string& cmd);

    std::string m_strName;
    std::string m_strHostIp;
    std::string m_strNsPath;
    int m_nsFd = -1;
    bool m_bOk = false;
    bool m_bLinked = false;
    std::string m_strProblem;
};

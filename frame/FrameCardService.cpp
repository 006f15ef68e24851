/*
 * Keeps the one process-wide pointer through which the card service is reached, and converts IPv4
 * addresses between dotted text and four bytes.
 */
#include "FrameCardService.h"

namespace {
CFrameCardService g_defaultService;
CFrameCardService* g_pService = &g_defaultService;
}  // namespace

void CFrameCardService::Install(CFrameCardService* pService)
{
    g_pService = pService ? pService : &g_defaultService;
}

CFrameCardService& CFrameCardService::Get()
{
    return *g_pService;
}

bool ParseIpv4(const CString& text, unsigned char out[4])
{
    const std::wstring s = text.GetString();
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= s.size() || s[pos] != L'.')
                return false;
            ++pos;
        }
        unsigned value = 0;
        size_t digits = 0;
        // Up to four digits are read so that a fourth is noticed and refused below: "0001" fails
        // by length, "256" by value, "007" gives 7.
        while (pos < s.size() && s[pos] >= L'0' && s[pos] <= L'9' && digits < 4) {
            value = value * 10 + unsigned(s[pos] - L'0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        out[i] = static_cast<unsigned char>(value);
    }
    // Text left after the fourth number refuses the whole address, though out is already filled by
    // then.
    return pos == s.size();
}

CString Ipv4Text(const unsigned char ip[4])
{
    CString text;
    text.Format(L"%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
    return text;
}

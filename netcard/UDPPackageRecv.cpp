/*
 * Receives a card's reply into the package's own buffer and classifies it by fixed byte positions:
 * control at 4, flags at 5, body from 6. A receive has to come first, because it sets the package
 * length that the length tests rely on. The tests then tell tour replies, command answers and
 * 12-byte markers apart, and CheckIp unpacks the card record of a tour reply and derives its local
 * flags.
 */
#include "UDPPackageRecv.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Logger.h"

const unsigned char CUDPPackageRecv::m_szTourMsg[12] = {0xF0, 0x13};
const unsigned char CUDPPackageRecv::m_szMsgAskResend[12] = {0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC,
                                                             0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC};
const unsigned char CUDPPackageRecv::m_szMsgReceivedFirst[12] = {0xFB, 0xFB, 0xFB, 0xFB, 0xFB, 0xFB,
                                                                 0xFB, 0xFB, 0xFB, 0xFB, 0xFB, 0xFB};
const unsigned char CUDPPackageRecv::m_szMsgReceivedNotFirst[12] = {0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA,
                                                                    0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA};

CUDPPackageRecv::CUDPPackageRecv() = default;
CUDPPackageRecv::~CUDPPackageRecv() = default;

bool CUDPPackageRecv::SendTo(SSocketInfo&) const
{
    return false;
}

bool CUDPPackageRecv::RecvFrom(SSocketInfo& info, timeval& timeout, int& result)
{
    const bool ok = CNetPackage::RecvFrom(info, timeout, result);
    // The length is the number of bytes that arrived, not the length field in the frame. A failed
    // receive leaves 0, so a reply kept in the buffer from before fails the tests that need a
    // minimum length.
    m_usPackageLen = ok ? static_cast<unsigned short>(info.m_nBytes) : 0;
    return ok;
}

bool CUDPPackageRecv::RecvFrom(SSocketInfo& info, timeval& timeout)
{
    int result = 0;
    return RecvFrom(info, timeout, result);
}

bool CUDPPackageRecv::RecvFrom(SSocketInfo& info, int& result)
{
    const bool ok = CNetPackage::RecvFrom(info, result);
    m_usPackageLen = ok ? static_cast<unsigned short>(info.m_nBytes) : 0;
    return ok;
}

bool CUDPPackageRecv::RecvFrom(SSocketInfo& info)
{
    int result = 0;
    return RecvFrom(info, result);
}

bool CUDPPackageRecv::GetTheData(void* dst, size_t n) const
{
    return GetBytes(dst, n, 6);
}

bool CUDPPackageRecv::SetPackageLen(unsigned short len)
{
    // A frame has eight bytes around its body, so nine is the shortest one that holds any body.
    if (len < 9)
        return false;
    m_usPackageLen = len;
    GrowToFit(len);
    // Low byte first: 300 is stored as 2C 01, the reverse of the order CUDPPackageSend writes.
    const unsigned char bytes[2] = {static_cast<unsigned char>(len & 0xFF), static_cast<unsigned char>(len >> 8)};
    return SetBytes(bytes, 2, 2);
}

bool CUDPPackageRecv::IsNetErrSuccess() const
{
    if (!IsValid())
        return false;
    // Bits 1 to 3 of the flags byte report an error: 0x10 passes, 0x02 fails and is logged.
    if ((GetNetERRKeep() & 0x0E) == 0)
        return true;
    std::wstring text;
    // Longer frames are logged with an empty text instead of a dump.
    if (m_usPackageLen < 50) {
        wchar_t hex[8];
        for (size_t i = 6; i < m_usPackageLen; ++i) {
            swprintf(hex, 8, L"%02x ", ByteAt(i));
            text += hex;
        }
    }
    CLogger::Instance()->Log(2, L"收到错误回包:%s", text.c_str());
    return false;
}

bool CUDPPackageRecv::GetPara1(char& value) const
{
    // On failure the caller's value stays unchanged.
    if (!IsNetErrSuccess())
        return false;
    value = static_cast<char>(ByteAt(8));
    return true;
}

bool CUDPPackageRecv::GetPara2(char& value) const
{
    if (!IsNetErrSuccess())
        return false;
    value = static_cast<char>(ByteAt(9));
    return true;
}

bool CUDPPackageRecv::IsMsgTour() const
{
    return IsNetErrSuccess() && ByteAt(6) == 0xF0 && ByteAt(7) == 0x13;
}

bool CUDPPackageRecv::IsTourReply() const
{
    // The length is tested first, so a short frame is refused without an error log entry. The
    // record fills bytes 10 to 33, and two trailing bytes make 36.
    return m_usPackageLen >= kTourReplyLen && IsMsgTour();
}

bool CUDPPackageRecv::IsAnswerTo(unsigned char c0, unsigned char c1) const
{
    // IsValid replaces IsNetErrSuccess here so that a refusal by the card still counts as its
    // answer.
    return m_usPackageLen >= 11 && IsValid() && ByteAt(6) == c0 && ByteAt(7) == c1;
}

bool CUDPPackageRecv::IsMarker(const unsigned char (&body)[12]) const
{
    // 6 bytes before the body, 12 of marker and 2 after it make 20.
    return IsValid() && m_usPackageLen == 20 && std::memcmp(m_pBuffer.get() + 6, body, 12) == 0;
}

bool CUDPPackageRecv::IsMsgAskResend() const
{
    return IsMarker(m_szMsgAskResend);
}

bool CUDPPackageRecv::IsMsgReceivedFirst() const
{
    // Control 0x80 has retry count 0 and can match here; 0x90 has retry count 1 and can only match
    // the other marker.
    return RetryCount() == 0 && IsMarker(m_szMsgReceivedFirst);
}

bool CUDPPackageRecv::IsMsgReceivedNotFirst() const
{
    return RetryCount() != 0 && IsMarker(m_szMsgReceivedNotFirst);
}

bool CUDPPackageRecv::IsMsgReceived() const
{
    return IsMsgReceivedFirst() || IsMsgReceivedNotFirst();
}

void CUDPPackageRecv::CheckIp(in_addr adapter, tagIPandHost& rec) const
{
    // The copy stops at the end of the buffer. With no bytes past 10, rec keeps its earlier
    // contents and the flags below follow from those.
    if (m_nCapacity > 10)
        std::memcpy(&rec, m_pBuffer.get() + 10, std::min(kIPandHostCardBytes, m_nCapacity - 10));
    const auto* a = reinterpret_cast<const unsigned char*>(&adapter.s_addr);
    // A bHaveBind of 1 means bound with the new protocol, 3 bound without it.
    const bool bound = rec.bHaveBind == 1 || rec.bHaveBind == 3;
    rec.m_bSameIp = bound && std::memcmp(a, rec.szHostAddr, 4) == 0;
    rec.m_bNewProtocol = rec.bHaveBind < 2;
    rec.m_bLocalNet = std::memcmp(a, rec.szIp, 3) == 0;
}

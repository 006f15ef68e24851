/*
 * Builds host-to-card frames in the package's buffer: header, length, control byte at 4, flags at
 * 5, body from 6 and two trailing bytes, the last being the checksum. The builders start from the
 * plain init(), which resets length and header, then fix the length and grow the buffer before
 * copying the body. The checksum comes after the body because its place depends on the final
 * length. SendTo passes that length on as the byte count to send.
 */
#include "UDPPackageSend.h"

#include <algorithm>
#include <cstring>

CUDPPackageSend::CUDPPackageSend()
{
    SetHeader();
}
CUDPPackageSend::~CUDPPackageSend() = default;

void CUDPPackageSend::init()
{
    CNetPackage::init();
    m_usPackageLen = 0;
    SetHeader();
}

bool CUDPPackageSend::SendTo(SSocketInfo& info) const
{
    info.m_nBytes = m_usPackageLen;
    return CNetPackage::SendTo(info);
}

bool CUDPPackageSend::RecvFrom(SSocketInfo&, timeval&)
{
    return false;
}
bool CUDPPackageSend::RecvFrom(SSocketInfo&)
{
    return false;
}

bool CUDPPackageSend::init(const unsigned char* data, int n, bool pad)
{
    init();
    if (n < 1 || data == nullptr)
        return false;
    int body = n;
    // Padding gives an even body of at least 12 bytes: 5 becomes 12 and 13 becomes 14, for frames
    // of 20 and 22 bytes.
    if (pad)
        body = std::max(12, (body + 1) & ~1);
    if (!PackageSize(body) || body > 0xFFFF)
        return false;
    m_usPackageLen = static_cast<unsigned short>(body);
    GrowToFit(m_usPackageLen);
    SetBytes(data, static_cast<size_t>(n), 6);
    CalculateCheckSum();
    return true;
}

bool CUDPPackageSend::init(CUDPPackageRecv::EInitType kind)
{
    init();
    // Another kind leaves an empty package of length 0 and still counts as success.
    if (kind != CUDPPackageRecv::INIT_TOUR)
        return true;
    SetPackageLen(20);
    SetControl(0x80);
    SetBytes(CUDPPackageRecv::m_szTourMsg, 12, 6);
    CalculateCheckSum();
    return true;
}

bool CUDPPackageSend::GetTheData(void* dst, size_t n) const
{
    return GetBytes(dst, n, 6);
}

bool CUDPPackageSend::IsMsgTour() const
{
    // All 12 body bytes must match, while the receiving class compares just the first two, since a
    // reply carries data behind them.
    return IsValid() && m_usPackageLen == 20 && std::memcmp(m_pBuffer.get() + 6, CUDPPackageRecv::m_szTourMsg, 12) == 0;
}

bool CUDPPackageSend::SetPackageLen(unsigned short len)
{
    if (len < 9)
        return false;
    m_usPackageLen = len;
    GrowToFit(len);
    // High byte first: 300 is stored as 01 2C.
    const unsigned char bytes[2] = {static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len & 0xFF)};
    return SetBytes(bytes, 2, 2);
}

bool CUDPPackageSend::SetHeader()
{
    const unsigned char header[2] = {0xFE, 0xFF};
    return SetBytes(header, 2, 0);
}

bool CUDPPackageSend::SetHeader(unsigned short word)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>(word >> 8)};
    SetBytes(bytes, 2, 0);
    // The word is stored whatever its value; the result only tells whether it equals the standard
    // header FE FF.
    return word == 0xFFFE;
}

void CUDPPackageSend::SetControl(unsigned char value)
{
    m_pBuffer[4] = static_cast<char>(value);
}

void CUDPPackageSend::SetSeqReCh(unsigned char channel, unsigned char sequence, unsigned char retry)
{
    // Channel 1, sequence 5 and retry 2 give 0xA5; bits beyond each field's width are cut off.
    SetControl(static_cast<unsigned char>((channel & 1) << 7 | (retry & 7) << 4 | (sequence & 15)));
}

void CUDPPackageSend::SetSeqReCh(CUDPPackageRecv::UnionChar value)
{
    SetControl(value.ucValue);
}

void CUDPPackageSend::SetMsgChannel(unsigned char channel, unsigned char retry)
{
    SetControl(static_cast<unsigned char>((channel & 1) << 7 | (retry & 7) << 4 | (GetSeqReCh() & 0x0F)));
}

void CUDPPackageSend::IncrementRetryNum()
{
    const unsigned char c = GetSeqReCh();
    // The count wraps within its three bits without touching channel or sequence: 0x83 becomes
    // 0x93, and 0xF3 becomes 0x83.
    SetControl(static_cast<unsigned char>((c & 0x8F) | ((((c >> 4) & 7) + 1) & 7) << 4));
}

void CUDPPackageSend::SetBroadCast(bool broadcast)
{
    m_pBuffer[5] = static_cast<char>(broadcast ? 0x10 : 0x00);
}

void CUDPPackageSend::CalculateCheckSum()
{
    // Without a body there is no checksum place to fill, and a length of 0 would index before the
    // buffer.
    if (m_usPackageLen <= 8)
        return;
    auto* b = reinterpret_cast<unsigned char*>(m_pBuffer.get());
    b[m_usPackageLen - 1] = CheckSum(b, m_usPackageLen);
}

bool CUDPPackageSend::PackageSize(int& n)
{
    // The upper limit keeps the addition within int: 0x7FFFFFF7 plus 8 is exactly 0x7FFFFFFF.
    if (n < 1 || n > 0x7FFFFFF7)
        return false;
    n += 8;
    return true;
}

bool CUDPPackageSend::BuildCommand(const unsigned char* body, unsigned short bodyLen, bool broadcast)
{
    init();
    int len = bodyLen;
    // The range is tested before the cast: a body of 65527 bytes gives 65535 and fits, one byte
    // more is refused. An empty body fails in PackageSize.
    if (!PackageSize(len) || len > 0xFFFF || !SetPackageLen(static_cast<unsigned short>(len)))
        return false;
    SetBytes(body, bodyLen, 6);
    CalculateCheckSum();
    // Keeps the sequence bits, clears the retry count and sets the channel bit.
    SetControl(static_cast<unsigned char>((GetSeqReCh() & 0x8F) | 0x80));
    SetBroadCast(broadcast);
    return true;
}

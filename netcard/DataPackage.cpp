/*
 * Stores a frame in a zero-filled buffer that grows on writes and never shrinks. Capacity and
 * frame length are separate: SetBytes may enlarge the first but leaves m_usPackageLen alone, and
 * IsValid judges the frame by that length.
 */
#include "DataPackage.h"

#include <algorithm>
#include <cstring>

CDataPackage::CDataPackage() : m_usPackageLen(0), m_pBuffer(new char[kGrowStep]()), m_nCapacity(kGrowStep) {}

CDataPackage::CDataPackage(const CDataPackage& other)
    : m_usPackageLen(other.m_usPackageLen), m_pBuffer(new char[other.m_nCapacity]), m_nCapacity(other.m_nCapacity)
{
    std::memcpy(m_pBuffer.get(), other.m_pBuffer.get(), m_nCapacity);
}

CDataPackage& CDataPackage::operator=(const CDataPackage& other)
{
    if (this == &other)
        return *this;
    // A larger buffer is kept and zeroed first, so no old bytes remain beyond the copied ones.
    if (m_nCapacity < other.m_nCapacity) {
        m_pBuffer.reset(new char[other.m_nCapacity]());
        m_nCapacity = other.m_nCapacity;
    } else {
        std::memset(m_pBuffer.get(), 0, m_nCapacity);
    }
    std::memcpy(m_pBuffer.get(), other.m_pBuffer.get(), other.m_nCapacity);
    m_usPackageLen = other.m_usPackageLen;
    return *this;
}

CDataPackage::~CDataPackage() = default;

void CDataPackage::init()
{
    std::memset(m_pBuffer.get(), 0, m_nCapacity);
}

// Needs len of at least 4 and a frame of at least 8 bytes. With L = 12 it adds bytes 6 to 9: 0x80
// + 0x90 + 0x01 + 0x02 = 0x113, kept as 0x13.
unsigned char CDataPackage::CheckSum(const unsigned char* frame, size_t len)
{
    return static_cast<unsigned char>(frame[6] + frame[7] + frame[len - 4] + frame[len - 3]);
}

bool CDataPackage::IsValid() const
{
    // These tests come first because they keep the checksum's indexes inside the buffer.
    if (!IsHeaderValid() || !HasPayload() || m_usPackageLen > m_nCapacity)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(m_pBuffer.get());
    return b[m_usPackageLen - 1] == CheckSum(b, m_usPackageLen);
}

bool CDataPackage::HasPayload() const
{
    return m_usPackageLen > 8;
}

unsigned short CDataPackage::GetHeader() const
{
    // The low byte comes first, so bytes FE FF read as 0xFFFE.
    return static_cast<unsigned short>(ByteAt(0) | (ByteAt(1) << 8));
}

bool CDataPackage::IsHeaderValid() const
{
    return GetHeader() == 0xFFFE;
}

void CDataPackage::Grow(size_t n)
{
    if (m_nCapacity >= n)
        return;
    std::unique_ptr<char[]> bigger(new char[n]());
    std::memcpy(bigger.get(), m_pBuffer.get(), m_nCapacity);
    m_pBuffer = std::move(bigger);
    m_nCapacity = n;
}

void CDataPackage::GrowToFit(size_t n)
{
    if (m_nCapacity >= n)
        return;
    // Rounds the shortfall up to whole steps: from 64 to fit 100, (36 + 63) / 64 = 1 step, giving
    // 128.
    const size_t steps = (n - m_nCapacity + kGrowStep - 1) / kGrowStep;
    Grow(m_nCapacity + steps * kGrowStep);
}

bool CDataPackage::SetBytes(const void* src, size_t n, size_t pos)
{
    if (src == nullptr || n == 0)
        return false;
    GrowToFit(pos + n);
    std::memcpy(m_pBuffer.get() + pos, src, n);
    return true;
}

bool CDataPackage::SetBytes(const void* src, size_t n)
{
    return SetBytes(src, n, 0);
}

bool CDataPackage::GetBytes(void* dst, size_t n, size_t pos) const
{
    if (dst == nullptr || n == 0)
        return false;
    // Copies only what the buffer holds: capacity 64, pos 60 and n 10 give 4 bytes, and the rest
    // of dst stays untouched.
    if (pos < m_nCapacity)
        std::memcpy(dst, m_pBuffer.get() + pos, std::min(n, m_nCapacity - pos));
    return true;
}

bool CDataPackage::GetBytes(void* dst, size_t n) const
{
    return GetBytes(dst, n, 0);
}

#include "Crc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Blocks under this go to zlib: folding pays off from a few cache lines on.
constexpr size_t kFoldMin = 256;

uint32_t ZlibCrc(uint32_t crc, const unsigned char* p, size_t n)
{
    return uint32_t(crc32_z(crc, p, n));
}

#if defined(__x86_64__)

// x^e mod P for the CRC-32 polynomial, most significant bit first.
constexpr uint32_t XPowModP(unsigned e)
{
    uint64_t r = 1;
    for (unsigned i = 0; i < e; ++i) {
        r <<= 1;
        if (r & (1ull << 32))
            r ^= 0x104C11DB7ull;
    }
    return uint32_t(r);
}

constexpr uint32_t Reflect32(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i)
        if (v & (1u << i))
            r |= 1u << (31 - i);
    return r;
}

// The multiplier that moves 64 bits of the bit-reflected stream e bits on
// (the extra shift is that of a reflected carry-less product).
constexpr uint64_t Fold(unsigned e)
{
    return uint64_t(Reflect32(XPowModP(e))) << 1;
}

// Four lanes of 128 bits, each moved 512 bits on per step; the low half of a
// lane comes first in the stream, so it moves 64 bits further than the high.
constexpr uint64_t kFold512Lo = Fold(512 + 32), kFold512Hi = Fold(512 - 32);
constexpr uint64_t kFold128Lo = Fold(128 + 32), kFold128Hi = Fold(128 - 32);
static_assert(kFold512Lo == 0x154442BD4ull && kFold128Hi == 0x0CCAA009Eull, "fold constants of CRC-32");

__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldInto(__m128i acc, __m128i k, __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00), hi = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// n is a multiple of 16 and at least 64. The running register is xored into
// the first four bytes; the folded 16 bytes then have the stream's remainder,
// and zlib finishes them from a zero register.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldedCrc(uint32_t crc, const unsigned char* p, size_t n)
{
    auto load = [](const unsigned char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    constexpr int kLanes = 4;
    __m128i a[kLanes];
    for (int i = 0; i < kLanes; ++i)
        a[i] = load(p + 16 * i);
    a[0] = _mm_xor_si128(a[0], _mm_cvtsi32_si128(int(~crc)));
    p += 16 * kLanes;
    n -= 16 * kLanes;
    const __m128i k512 = _mm_set_epi64x(int64_t(kFold512Hi), int64_t(kFold512Lo));
    for (; n >= 16 * kLanes; p += 16 * kLanes, n -= 16 * kLanes)
        for (int i = 0; i < kLanes; ++i)
            a[i] = FoldInto(a[i], k512, load(p + 16 * i));
    const __m128i k128 = _mm_set_epi64x(int64_t(kFold128Hi), int64_t(kFold128Lo));
    __m128i acc = a[0];
    for (int i = 1; i < kLanes; ++i)
        acc = FoldInto(acc, k128, a[i]);
    for (; n >= 16; p += 16, n -= 16)
        acc = FoldInto(acc, k128, load(p));
    alignas(16) unsigned char rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), acc);
    return ZlibCrc(0xFFFFFFFFu, rest, sizeof rest);
}

bool CpuFolds()
{
    static const bool folds = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return folds;
}

#endif

}  // namespace

bool Crc32Folds()
{
#if defined(__x86_64__)
    return CpuFolds();
#else
    return false;
#endif
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
    if (size >= kFoldMin && CpuFolds()) {
        const size_t body = size & ~size_t(15);
        return ZlibCrc(FoldedCrc(crc, p, body), p + body, size - body);
    }
#endif
    return ZlibCrc(crc, p, size);
}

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

// Folds four lanes (16-byte pieces one after the other in the stream) into
// one and goes on over the n bytes at p, 16 at a time (n a multiple of 16).
// The folded 16 bytes have the stream's remainder, and zlib finishes them
// from a zero register: the value is zlib's for the whole stream.
__attribute__((target("pclmul,sse4.1"))) uint32_t FinishFold(const __m128i lanes[4], const unsigned char* p, size_t n)
{
    const __m128i k128 = _mm_set_epi64x(int64_t(kFold128Hi), int64_t(kFold128Lo));
    __m128i acc = lanes[0];
    for (int i = 1; i < 4; ++i)
        acc = FoldInto(acc, k128, lanes[i]);
    for (; n >= 16; p += 16, n -= 16)
        acc = FoldInto(acc, k128, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    alignas(16) unsigned char rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), acc);
    return ZlibCrc(0xFFFFFFFFu, rest, sizeof rest);
}

// n is a multiple of 16 and at least 64. The running register is xored into
// the first four bytes.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldedCrc(uint32_t crc, const unsigned char* p, size_t n)
{
    auto load = [](const unsigned char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    __m128i a[4];
    for (int i = 0; i < 4; ++i)
        a[i] = load(p + 16 * i);
    a[0] = _mm_xor_si128(a[0], _mm_cvtsi32_si128(int(~crc)));
    p += 64;
    n -= 64;
    const __m128i k512 = _mm_set_epi64x(int64_t(kFold512Hi), int64_t(kFold512Lo));
    for (; n >= 64; p += 64, n -= 64)
        for (int i = 0; i < 4; ++i)
            a[i] = FoldInto(a[i], k512, load(p + 16 * i));
    return FinishFold(a, p, n);
}

// The same with four 512-bit registers of four lanes each, moved 2048 bits on
// per step; n is a multiple of 16 and at least 256.
constexpr uint64_t kFold2048Lo = Fold(2048 + 32), kFold2048Hi = Fold(2048 - 32);

__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i FoldInto512(__m512i acc, __m512i k, __m512i next)
{
    const __m512i lo = _mm512_clmulepi64_epi128(acc, k, 0x00), hi = _mm512_clmulepi64_epi128(acc, k, 0x11);
    return _mm512_ternarylogic_epi64(lo, hi, next, 0x96);  // lo ^ hi ^ next
}

__attribute__((target("avx512f,vpclmulqdq"))) __m512i Repeat4(uint64_t lo, uint64_t hi)
{
    return _mm512_set_epi64(int64_t(hi), int64_t(lo), int64_t(hi), int64_t(lo), int64_t(hi), int64_t(lo), int64_t(hi),
                            int64_t(lo));
}

__attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1"))) uint32_t WideFoldedCrc(uint32_t crc, const unsigned char* p,
                                                                                   size_t n)
{
    __m512i z0 = _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(int(~crc))));
    __m512i z1 = _mm512_loadu_si512(p + 64), z2 = _mm512_loadu_si512(p + 128), z3 = _mm512_loadu_si512(p + 192);
    p += 256;
    n -= 256;
    const __m512i k2048 = Repeat4(kFold2048Lo, kFold2048Hi);
    for (; n >= 256; p += 256, n -= 256) {
        z0 = FoldInto512(z0, k2048, _mm512_loadu_si512(p));
        z1 = FoldInto512(z1, k2048, _mm512_loadu_si512(p + 64));
        z2 = FoldInto512(z2, k2048, _mm512_loadu_si512(p + 128));
        z3 = FoldInto512(z3, k2048, _mm512_loadu_si512(p + 192));
    }
    const __m512i k512 = Repeat4(kFold512Lo, kFold512Hi);
    const __m512i z = FoldInto512(FoldInto512(FoldInto512(z0, k512, z1), k512, z2), k512, z3);
    // Its four lanes lie one after the other in the stream.
    alignas(64) __m128i lanes[4];
    _mm512_store_si512(lanes, z);
    return FinishFold(lanes, p, n);
}

#endif

}  // namespace

bool Crc32HasPath(Crc32Path path)
{
#if defined(__x86_64__)
    static const bool folds = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    static const bool wide = folds && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
    return path == Crc32Path::Tables || (path == Crc32Path::Folded && folds) || (path == Crc32Path::WideFolded && wide);
#else
    return path == Crc32Path::Tables;
#endif
}

uint32_t Crc32UpdateBy(Crc32Path path, uint32_t crc, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
    if (size >= kFoldMin && path != Crc32Path::Tables && Crc32HasPath(path)) {
        const size_t body = size & ~size_t(15);
        const uint32_t folded = path == Crc32Path::WideFolded ? WideFoldedCrc(crc, p, body) : FoldedCrc(crc, p, body);
        return ZlibCrc(folded, p + body, size - body);
    }
#endif
    return ZlibCrc(crc, p, size);
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size)
{
    static const Crc32Path best = Crc32HasPath(Crc32Path::WideFolded) ? Crc32Path::WideFolded
                                  : Crc32HasPath(Crc32Path::Folded)   ? Crc32Path::Folded
                                                                      : Crc32Path::Tables;
    return Crc32UpdateBy(best, crc, data, size);
}

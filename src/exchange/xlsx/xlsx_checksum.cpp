/*
 * Continues a CRC-32 over a run of bytes. On x86-64 builds with GCC or Clang, input of 64 bytes or
 * more is folded in whole 16-byte steps if the processor has the instructions. The remainder goes
 * through zlib's crc32_z, as does everything else. Both parts pass on the same running value, so
 * the split doesn't show in the result.
 */
#include "exchange/xlsx/xlsx_checksum.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZOR_CRC_FOLDING 1
#endif

namespace zor::xlsx {

namespace {

#ifdef ZOR_CRC_FOLDING

// The folding of the reflected polynomial 0xEDB88320: x^(k) mod P for the
// distances of four and of one 128-bit lane, then the reduction of 64 bits and
// Barrett's constants (the polynomial and its inverse).
constexpr long long kFold4Low = 0x154442bd4, kFold4High = 0x1c6e41596;
constexpr long long kFold1Low = 0x1751997d0, kFold1High = 0x0ccaa009e;
constexpr long long kFold64 = 0x163cd6124;
constexpr long long kPoly = 0x1db710641, kMu = 0x1f7011641;

// Carries x forward by the distance k stands for: each half is multiplied by its own constant, and
// both products are xored into the data found there.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// The inverted CRC over `size` bytes, a multiple of 16 and at least 64.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t foldedCrc(std::uint32_t crc,
                                                                 const unsigned char* p,
                                                                 std::size_t size) {
    auto load = [](const unsigned char* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    // Xoring the running value into the first four bytes is what makes this continue the CRC of
    // earlier bytes.
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    size -= 64;
    const __m128i k4 = _mm_set_epi64x(kFold4High, kFold4Low);
    // With size 208, 144 bytes remain here; two rounds leave 16 for the single-lane loop below.
    while (size >= 64) {
        x1 = fold(x1, k4, load(p));
        x2 = fold(x2, k4, load(p + 16));
        x3 = fold(x3, k4, load(p + 32));
        x4 = fold(x4, k4, load(p + 48));
        p += 64;
        size -= 64;
    }
    // The lanes are merged in data order, x1 being the earliest, each step crossing 16 bytes.
    const __m128i k1 = _mm_set_epi64x(kFold1High, kFold1Low);
    x1 = fold(x1, k1, x2);
    x1 = fold(x1, k1, x3);
    x1 = fold(x1, k1, x4);
    for (; size >= 16; p += 16, size -= 16) x1 = fold(x1, k1, load(p));

    // 128 bits to 64, then Barrett's reduction to 32.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    __m128i x = _mm_xor_si128(_mm_clmulepi64_si128(x1, k1, 0x10), _mm_srli_si128(x1, 8));
    const __m128i shifted = _mm_srli_si128(x, 4);
    x = _mm_clmulepi64_si128(_mm_and_si128(x, low32), _mm_set_epi64x(0, kFold64), 0x00);
    x = _mm_xor_si128(x, shifted);
    const __m128i barrett = _mm_set_epi64x(kMu, kPoly);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));
}

// The processor is asked once; initialising a local static is thread-safe, so several threads may
// call this.
bool canFold() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

#endif

}  // namespace

std::uint32_t crc32Of(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
#ifdef ZOR_CRC_FOLDING
    if (size >= 64 && canFold()) {
        // For 100 bytes, 96 are folded and 4 left to zlib. zlib's value is the inverted register,
        // hence the inversion on the way in and out.
        const std::size_t folded = size & ~std::size_t{15};
        crc = ~foldedCrc(~crc, p, folded);
        p += folded;
        size -= folded;
    }
#endif
    return static_cast<std::uint32_t>(crc32_z(crc, p, size));
}

}  // namespace zor::xlsx

#include "exchange/text/text_scan.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zor {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Bytes of the word equal to `b`, as their high bits. Exact for each byte:
// the shorter (x - ones) & ~x test also marks a 0x01 above a match.
std::uint64_t bytesEqual(std::uint64_t word, unsigned char b) {
    const std::uint64_t x = word ^ (kOnes * b);
    const std::uint64_t nonZero = ((x & ~kHighs) + ~kHighs) | x;
    return ~nonZero & kHighs;
}

// High bits of the word, one per byte, summed.
std::size_t countHighs(std::uint64_t highs) {
    return static_cast<std::size_t>(((highs >> 7) * kOnes) >> 56);
}

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the UTF-8 character at p (before end), 0 when it is malformed:
// overlong, a surrogate, past U+10FFFF or cut off.
std::size_t utf8Length(const unsigned char* p, const unsigned char* end) {
    const unsigned char b = p[0];
    const auto left = end - p;
    if (b >= 0xC2 && b <= 0xDF) return left >= 2 && continuation(p[1]) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (left < 3 || !continuation(p[1]) || !continuation(p[2])) return 0;
        if (b == 0xE0 && p[1] < 0xA0) return 0;  // overlong
        if (b == 0xED && p[1] > 0x9F) return 0;  // a surrogate
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (left < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) return 0;
        if (b == 0xF0 && p[1] < 0x90) return 0;  // overlong
        if (b == 0xF4 && p[1] > 0x8F) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

constexpr std::size_t kHoldsNul = static_cast<std::size_t>(-1);

// The line feeds of text of any encoding that keeps ASCII as it is, 16 bytes
// at a time; kHoldsNul when it holds a NUL.
std::size_t countLineFeeds(std::string_view text, [[maybe_unused]] PageRelease* release) {
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t lines = 0;
#if defined(__x86_64__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i lineFeed = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        if (release) release->before(p);
        // Up to 255 blocks counted in byte counters, then summed.
        const char* const stop = p + std::min<std::ptrdiff_t>((end - p) / 16, 255) * 16;
        __m128i counts = zero, nuls = zero;
        for (; p < stop; p += 16) {
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(in, lineFeed));
            nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(in, zero));
        }
        if (_mm_movemask_epi8(nuls) != 0) return kHoldsNul;
        const __m128i sums = _mm_sad_epu8(counts, zero);
        lines += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\0') return kHoldsNul;
        lines += *p == '\n';
    }
    return lines;
}

// UTF-8 checked 32 bytes at a time by table lookups on the nibbles of each
// byte and the one before it (Keiser and Lemire, "Validating UTF-8 in less
// than one instruction per byte"): each table marks the faults a nibble can
// take part in, and a fault is where all three agree. What the tables cannot
// see, a third or fourth byte that is no continuation or a continuation too
// many, comes from the lead two or three bytes back.
#if defined(__x86_64__)
namespace wide {

#define ZOR_WIDE [[gnu::target("avx2,popcnt")]]

constexpr std::uint8_t kTooShort = 1 << 0;  // a lead not followed by a continuation
constexpr std::uint8_t kTooLong = 1 << 1;   // a continuation after ASCII
constexpr std::uint8_t kOverlong3 = 1 << 2;
constexpr std::uint8_t kTooLarge = 1 << 3;
constexpr std::uint8_t kSurrogate = 1 << 4;
constexpr std::uint8_t kOverlong2 = 1 << 5;
constexpr std::uint8_t kTooLarge1000 = 1 << 6;
constexpr std::uint8_t kOverlong4 = 1 << 6;
constexpr std::uint8_t kTwoContinuations = 1 << 7;
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;
constexpr std::uint8_t kLarge = kCarry | kTooLarge | kTooLarge1000;

// By the high nibble of the first byte of a pair.
constexpr std::uint8_t kFirstHigh[16] = {kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTooLong,
                                         kTwoContinuations,
                                         kTwoContinuations,
                                         kTwoContinuations,
                                         kTwoContinuations,
                                         kTooShort | kOverlong2,
                                         kTooShort,
                                         kTooShort | kOverlong3 | kSurrogate,
                                         kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
// By its low nibble.
constexpr std::uint8_t kFirstLow[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                        kCarry | kOverlong2,
                                        kCarry,
                                        kCarry,
                                        kCarry | kTooLarge,
                                        kLarge,
                                        kLarge,
                                        kLarge,
                                        kLarge,
                                        kLarge,
                                        kLarge,
                                        kLarge,
                                        kLarge,
                                        kLarge | kSurrogate,
                                        kLarge,
                                        kLarge};
// By the high nibble of the second byte.
constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};

ZOR_WIDE __m256i bothLanes(const std::uint8_t (&table)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

ZOR_WIDE __m256i splat(unsigned char b) { return _mm256_set1_epi8(static_cast<char>(b)); }

// The 32 bytes that end N bytes before those of `in`, `previous` being the block before.
template <int N>
ZOR_WIDE __m256i shiftedIn(__m256i in, __m256i previous) {
    return _mm256_alignr_epi8(in, _mm256_permute2x128_si256(previous, in, 0x21), 16 - N);
}

struct Checker {
    __m256i firstHigh, firstLow, secondHigh;
    __m256i previous = _mm256_setzero_si256();
    __m256i faults = _mm256_setzero_si256();
    // Non-zero where the block ends inside a character.
    __m256i unfinished = _mm256_setzero_si256();

    ZOR_WIDE Checker()
        : firstHigh(bothLanes(kFirstHigh)),
          firstLow(bothLanes(kFirstLow)),
          secondHigh(bothLanes(kSecondHigh)) {}

    ZOR_WIDE void add(__m256i in) {
        if (_mm256_movemask_epi8(in) == 0) {
            faults = _mm256_or_si256(faults, unfinished);  // ASCII after a lead
            unfinished = _mm256_setzero_si256();
        } else {
            const __m256i nibble = splat(0x0F);
            const __m256i prev1 = shiftedIn<1>(in, previous);
            const __m256i pairs = _mm256_and_si256(
                _mm256_and_si256(
                    _mm256_shuffle_epi8(firstHigh,
                                        _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                    _mm256_shuffle_epi8(firstLow, _mm256_and_si256(prev1, nibble))),
                _mm256_shuffle_epi8(secondHigh,
                                    _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble)));
            // 0x80 where a byte must be the third or fourth of a character.
            const __m256i third = _mm256_subs_epu8(shiftedIn<2>(in, previous), splat(0xE0 - 0x80));
            const __m256i fourth = _mm256_subs_epu8(shiftedIn<3>(in, previous), splat(0xF0 - 0x80));
            const __m256i must = _mm256_and_si256(_mm256_or_si256(third, fourth), splat(0x80));
            faults = _mm256_or_si256(faults, _mm256_xor_si256(must, pairs));
            // A lead in the last three bytes wants bytes of the next block.
            const __m256i complete = _mm256_setr_epi8(
                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
            unfinished = _mm256_subs_epu8(in, complete);
        }
        previous = in;
    }
    ZOR_WIDE bool valid() const { return _mm256_testz_si256(faults, faults) != 0; }
};

ZOR_WIDE TextScan scan(std::string_view text, PageRelease* release) {
    TextScan result;
    const char* p = text.data();
    const char* const end = p + text.size();
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lineFeed = splat('\n');
    Checker checker;
    unsigned nuls = 0;
    for (; end - p >= 32; p += 32) {
        if (release) release->before(p);
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        nuls |= static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(in, zero)));
        result.newlines += static_cast<std::size_t>(__builtin_popcount(
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(in, lineFeed)))));
        checker.add(in);
    }
    // The rest padded with NULs, which end any character left open.
    const auto left = static_cast<std::size_t>(end - p);
    alignas(32) char tail[32] = {};
    if (left > 0) std::memcpy(tail, p, left);  // an empty view may have no data at all
    const __m256i in = _mm256_load_si256(reinterpret_cast<const __m256i*>(tail));
    nuls |= static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(in, zero))) &
            ((1u << left) - 1);
    result.newlines += static_cast<std::size_t>(__builtin_popcount(
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(in, lineFeed)))));
    checker.add(in);
    result.utf8 = checker.valid();
    result.nul = nuls != 0;
    return result;
}

#undef ZOR_WIDE

}  // namespace wide
#endif

}  // namespace

bool wideScanAvailable() {
#if defined(__x86_64__)
    static const bool available =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return available;
#else
    return false;
#endif
}

TextScan scanText(std::string_view text, PageRelease* release) {
#if defined(__x86_64__)
    if (wideScanAvailable()) return wide::scan(text, release);
#endif
    return scanTextBytewise(text, release);
}

TextScan scanTextBytewise(std::string_view s, PageRelease* release) {
    TextScan scan;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        if (release) release->before(reinterpret_cast<const char*>(p));
        // Eight ASCII bytes at a time: no NUL among them, newlines counted.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & kHighs) break;
            if (bytesEqual(word, 0)) scan.nul = true;
            scan.newlines += countHighs(bytesEqual(word, '\n'));
            p += 8;
        }
        if (p == end) break;
        const unsigned char b = *p;
        if (b < 0x80) {
            scan.nul |= b == 0;
            scan.newlines += b == '\n';
            ++p;
        } else if (const std::size_t n = utf8Length(p, end)) {
            p += n;
        } else {
            // The other encoding's decoder looks at the characters; the rest
            // is only counted.
            scan.utf8 = false;
            const std::size_t lineFeeds =
                countLineFeeds(std::string_view(reinterpret_cast<const char*>(p),
                                                static_cast<std::size_t>(end - p)),
                               release);
            if (lineFeeds == kHoldsNul)
                scan.nul = true;
            else
                scan.newlines += lineFeeds;
            return scan;
        }
    }
    return scan;
}

}  // namespace zor

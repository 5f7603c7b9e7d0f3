#include "validation/peopleid.h"

#include <cstdint>
#include <cstring>

#include "data/text/text_codec.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zor {

namespace {

// ISO 7064 MOD 11-2 factors of positions 1 to 17 and the check character of
// each remainder.
constexpr int kFactors[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
constexpr char kCheckChars[11] = {'1', '0', 'X', '9', '8', '7', '6', '5', '4', '3', '2'};

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Eight ASCII digits in one word: every byte 0x30..0x39, i.e. high nibble 3,
// and still 3 after adding 6 (which carries out of the low nibble for A..F).
bool eightDigits(const char* p) {
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u, kThrees = 0x3030303030303030u;
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return ((v & kHigh) == kThrees) & (((v + 0x0606060606060606u) & kHigh) == kThrees);
}

// n digits, 8 <= n <= 24, checked in (possibly overlapping) words.
bool allDigits(const char* p, std::size_t n) {
    return eightDigits(p) & (n < 16 || eightDigits(p + 8)) & eightDigits(p + n - 8);
}

int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

char upper(char c) { return c == 'x' ? 'X' : c; }

// The sum over positions 1 to 17 of digit times factor; reads 17 bytes, and
// 16 at once, so the caller's buffer must hold 17 (an 18-character number does).
std::int32_t weightedSum(const char* digits) {
#ifdef __SSE2__
    // Sixteen digits widened to 16 bits and multiplied pairwise by their factors.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits));
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo =
        _mm_madd_epi16(_mm_unpacklo_epi8(values, zero), _mm_setr_epi16(7, 9, 10, 5, 8, 4, 2, 1));
    const __m128i hi =
        _mm_madd_epi16(_mm_unpackhi_epi8(values, zero), _mm_setr_epi16(6, 3, 7, 9, 10, 5, 8, 4));
    __m128i sum = _mm_add_epi32(lo, hi);
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sum) + (digits[16] - '0') * kFactors[16];
#else
    std::int32_t sum = 0;
    for (int i = 0; i < 17; ++i) sum += (digits[i] - '0') * kFactors[i];
    return sum;
#endif
}

// A day as one comparable number, yyyymmdd.
constexpr int dayKey(int y, int m, int d) { return y * 10000 + m * 100 + d; }

}  // namespace

std::string_view idFaultMessage(IdFault f) {
    switch (f) {
        case IdFault::None:
            return {};
        case IdFault::Length:
            return "长度错误";
        case IdFault::Format:
            return "格式错误";
        case IdFault::BirthFormat:
            return "出生日期格式错误";
        case IdFault::BirthRange:
            return "出生日期范围错误";
        case IdFault::CheckChar:
            return "校验位不正确";
    }
    return {};
}

namespace {

// The check of a present number, inlined into both entry points so that
// neither pays for a second call.
[[gnu::always_inline]] inline IdCheck checkPresent(std::string_view id, const Date& today) {
    IdCheck r;
    const std::string_view s = trimSpaces(id);
    const char* p = s.data();
    std::size_t len = s.size();

    // A well-formed number is pure ASCII, so its byte count is its GBK length;
    // anything else has its GBK length counted first, because a wrong length is
    // reported before a wrong format.
    const bool wellFormed =
        (len == 18 && allDigits(p, 17) && (isDigit(p[17]) || upper(p[17]) == 'X')) ||
        (len == 15 && allDigits(p, 15));
    if (!wellFormed) {
        len = gbkByteLength(s);
        r.fault = len == 15 || len == 18 ? IdFault::Format : IdFault::Length;
        return r;
    }

    Date birth;
    if (len == 15) {
        birth.year = 1900 + twoDigits(p + 6);
        birth.month = twoDigits(p + 8);
        birth.day = twoDigits(p + 10);
    } else {
        birth.year = twoDigits(p + 6) * 100 + twoDigits(p + 8);
        birth.month = twoDigits(p + 10);
        birth.day = twoDigits(p + 12);
    }
    if (!isValidDay(birth.year, birth.month, birth.day)) {
        r.fault = IdFault::BirthFormat;
        return r;
    }
    const int birthKey = dayKey(birth.year, birth.month, birth.day);
    if (birthKey < dayKey(1900, 1, 1) || birthKey > dayKey(today.year, today.month, today.day)) {
        r.fault = IdFault::BirthRange;
        return r;
    }
    r.hasBirth = true;
    r.birthday = birth;
    const char seq = len == 15 ? p[14] : p[16];
    r.sex = (seq - '0') % 2 == 0 ? '2' : '1';

    // Both forms are copied straight from the input rather than one from the
    // other: reading back bytes just written stalls the processor.
    if (len == 18) {
        const char check = kCheckChars[weightedSum(p) % 11];
        if (upper(p[17]) != check) {
            r.fault = IdFault::CheckChar;
            return r;
        }
        std::memcpy(r.id18, p, 18);  // as entered: a lower-case x stays
        std::memcpy(r.id15, p, 6);
        std::memcpy(r.id15 + 6, p + 8, 9);
    } else {
        // The century "19" goes in after the region code.
        char body[18];
        std::memcpy(body, p, 6);
        body[6] = '1';
        body[7] = '9';
        std::memcpy(body + 8, p + 6, 9);
        body[17] = kCheckChars[weightedSum(body) % 11];
        std::memcpy(r.id18, body, 18);
        std::memcpy(r.id15, p, 15);
    }
    return r;
}

}  // namespace

IdCheck checkPeopleId(std::optional<std::string_view> id, const Date& today) {
    if (!id) {
        IdCheck r;
        r.isNull = true;
        return r;
    }
    return checkPresent(*id, today);
}

IdCheck checkPresentPeopleId(std::string_view id, const Date& today) {
    return checkPresent(id, today);
}

bool of_check_peopleid(std::optional<std::string_view> as_id, Text& as_id15, Text& as_id18,
                       std::optional<Date>& ad_birthday, Text& as_sex, Text& as_msg,
                       const Date& today) {
    as_id15.reset();
    as_id18.reset();
    ad_birthday.reset();
    as_sex.reset();
    as_msg.reset();
    const IdCheck r = checkPeopleId(as_id, today);
    if (r.hasBirth) {
        ad_birthday = r.birthday;
        as_sex = std::string(1, r.sex);
    }
    if (r.fault != IdFault::None) {
        as_msg = std::string(idFaultMessage(r.fault));
        return false;
    }
    if (r.isNull) return false;
    as_id15 = std::string(r.id15View());
    as_id18 = std::string(r.id18View());
    return true;
}

}  // namespace zor

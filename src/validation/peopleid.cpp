#include "validation/peopleid.h"

#include <cstdint>
#include <cstring>

#include "data/text_codec.h"

namespace zor {

namespace {

// ISO 7064 MOD 11-2 factors of positions 1 to 17 and the check character of
// each remainder.
constexpr int kFactors[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
constexpr char kCheckChars[11] = {'1', '0', 'X', '9', '8', '7', '6', '5', '4', '3', '2'};

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!isDigit(p[i])) return false;
    return true;
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

char upper(char c) { return c == 'x' ? 'X' : c; }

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

IdCheck checkPeopleId(std::optional<std::string_view> id, const Date& today) {
    IdCheck r;
    if (!id) {
        r.isNull = true;
        return r;
    }
    const std::string_view s = trimSpaces(*id);

    // Lengths are GBK bytes; a pure-ASCII text has one byte per character.
    const bool ascii = isAscii(s);
    const std::size_t len = ascii ? s.size() : gbkByteLength(s);
    if (len != 15 && len != 18) {
        r.fault = IdFault::Length;
        return r;
    }
    // Any non-ASCII character makes the number malformed: only ASCII digits
    // (and a final X in the 18-character form) are allowed.
    if (!ascii || !(allDigits(s.data(), len) ||
                    (len == 18 && allDigits(s.data(), 17) && upper(s[17]) == 'X'))) {
        r.fault = IdFault::Format;
        return r;
    }

    const char* p = s.data();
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
    const Date todayDay{today.year, today.month, today.day};
    if (birth < Date{1900, 1, 1} || birth > todayDay) {
        r.fault = IdFault::BirthRange;
        return r;
    }
    r.hasBirth = true;
    r.birthday = birth;
    const char seq = len == 15 ? p[14] : p[16];
    r.sex = (seq - '0') % 2 == 0 ? '2' : '1';

    // The 17 characters the check character is computed over.
    char body[17];
    if (len == 15) {
        std::memcpy(body, p, 6);
        body[6] = '1';
        body[7] = '9';
        std::memcpy(body + 8, p + 6, 9);
    } else {
        std::memcpy(body, p, 17);
    }
    std::int32_t sum = 0;
    for (int i = 0; i < 17; ++i) sum += (body[i] - '0') * kFactors[i];
    const char check = kCheckChars[sum % 11];

    if (len == 18) {
        if (upper(p[17]) != check) {
            r.fault = IdFault::CheckChar;
            return r;
        }
        std::memcpy(r.id18, p, 18);  // as entered: a lower-case x stays
    } else {
        std::memcpy(r.id18, body, 17);
        r.id18[17] = check;
    }
    std::memcpy(r.id15, r.id18, 6);
    std::memcpy(r.id15 + 6, r.id18 + 8, 9);
    return r;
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

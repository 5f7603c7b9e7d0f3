// The identity number check against its properties: a number that passes has
// 15 or 18 characters, a real birth day between 1900-01-01 and today, the
// sequence digit's parity as its sex, and (18 characters) the right ISO 7064
// MOD 11-2 check character; its 15-character form converts back to it.
#include <cstdint>
#include <string>

#include "data/date.h"
#include "fuzz_support.h"
#include "validation/peopleid.h"

namespace {

char checkCharacter(std::string_view first17) {
    static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (first17[std::size_t(i)] - '0') * kWeights[i];
    return "10X98765432"[sum % 11];
}

bool allDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string propertyFault(std::string_view id) {
    const zor::Date today{2024, 6, 15};
    const zor::IdCheck r = zor::checkPeopleId(id, today);
    if (!r.valid()) return {};
    const std::string_view trimmed = zor::trimSpaces(id);
    if (trimmed.size() != 15 && trimmed.size() != 18) return "passed with a wrong length";
    const std::string_view id18 = r.id18View();
    if (!allDigits(id18.substr(0, 17))) return "passed with a non-digit";
    const char last = id18[17] == 'x' ? 'X' : id18[17];
    if (last != checkCharacter(id18.substr(0, 17))) return "passed with a wrong check character";
    if (!r.hasBirth || !zor::isValidDay(r.birthday.year, r.birthday.month, r.birthday.day) ||
        r.birthday < zor::Date{1900, 1, 1} || today < r.birthday)
        return "passed with no real birth day in range";
    const int sequence = id18[16] - '0';
    if (r.sex != (sequence % 2 ? '1' : '2')) return "sex code does not follow the sequence digit";
    // The 15-character form is the 18 without century and check character.
    const std::string_view id15 = r.id15View();
    if (id15.substr(0, 6) != id18.substr(0, 6) || id15.substr(6, 9) != id18.substr(8, 9))
        return "the 15-character form does not match the 18";
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::abortOn(propertyFault(zor::fuzz::asText(data, size)));
    return 0;
}

#pragma once
// Resident identity numbers as the tests make them: the check character is
// worked out here on its own, apart from the validator the tests try.
#include <string>
#include <string_view>

namespace zor::test {

// The ISO 7064 MOD 11-2 check character of an identity number's first 17 digits.
inline char identityCheckCharacter(std::string_view first17) {
    static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (std::size_t i = 0; i < 17; ++i) sum += (first17[i] - '0') * kWeights[i];
    return "10X98765432"[sum % 11];
}

// An 18-character identity number of Zhengzhou born on `day` (yyyymmdd), its
// sequence digits 100 + `sequence` % 900, with its check character.
inline std::string identityNumber(const std::string& day, int sequence) {
    std::string id = "410105" + day + std::to_string(100 + sequence % 900);
    id += identityCheckCharacter(id);
    return id;
}

}  // namespace zor::test

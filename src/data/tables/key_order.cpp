#include "data/tables/key_order.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace zor {

namespace {

// A key's first 24 bytes (an identity number's 18 and more) as big-endian
// numbers, which compare as the bytes do: the sort's comparisons then read
// neither the rows nor the keys, which at a million rows read at random
// would cost more than the rest of the sort.
struct Prefix {
    std::uint64_t bytes[3];  // zero-padded
    std::size_t at;          // position in `which`
};

std::uint64_t bigEndian(std::string_view key, std::size_t from) {
    std::uint64_t out = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        out = out << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0U);
    return out;
}

}  // namespace

bool writtenInKeyOrder(const Table& table) { return &table == &studentTable(); }

std::vector<std::size_t> inKeyOrder(const RowBuffer& rows, std::span<const std::size_t> which,
                                    int keyPos) {
    std::vector<std::size_t> out;
    out.reserve(which.size());
    std::vector<std::string_view> keys(which.size());
    std::vector<Prefix> keyed;
    keyed.reserve(which.size());
    for (std::size_t i = 0; i < which.size(); ++i) {
        const TextView key = rows.get(which[i], keyPos);
        if (!key) {
            out.push_back(which[i]);  // no key: first, in the list's order
            continue;
        }
        keys[i] = *key;
        keyed.push_back({{bigEndian(*key, 0), bigEndian(*key, 8), bigEndian(*key, 16)}, i});
    }
    std::sort(keyed.begin(), keyed.end(), [&keys](const Prefix& a, const Prefix& b) {
        for (int i = 0; i < 3; ++i)
            if (a.bytes[i] != b.bytes[i]) return a.bytes[i] < b.bytes[i];
        // The same first bytes: the whole keys, then the list's order.
        return std::tie(keys[a.at], a.at) < std::tie(keys[b.at], b.at);
    });
    for (const Prefix& k : keyed) out.push_back(which[k.at]);
    return out;
}

}  // namespace zor

#include "exchange/student_counts.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace zor {

PeopleIdCounts countPeopleIds(const RowBuffer& rows, int peopleIdColumn) {
    // The numbers as views into the rows, then an open-addressing table of
    // their positions: each slot keeps the hash's high half beside the
    // position, so that most probes never touch the texts, and no number costs
    // an allocation of its own (a million rows are counted in one pass).
    std::vector<std::string_view> ids;
    ids.reserve(rows.rowCount());
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        if (const TextView id = rows.get(r, peopleIdColumn)) ids.push_back(*id);
    PeopleIdCounts counts;
    counts.records = ids.size();
    std::size_t capacity = 16;
    while (capacity < 2 * ids.size()) capacity *= 2;
    const std::size_t mask = capacity - 1;
    std::vector<std::uint64_t> slots(capacity, 0);  // 0: empty; else tag | 1 + position
    const std::hash<std::string_view> hasher;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const std::uint64_t h = hasher(ids[k]);
        const std::uint64_t tag = h >> 32 << 32;
        for (std::size_t pos = static_cast<std::size_t>(h) & mask;; pos = (pos + 1) & mask) {
            const std::uint64_t slot = slots[pos];
            if (slot == 0) {
                slots[pos] = tag | static_cast<std::uint64_t>(k + 1);
                ++counts.persons;
                break;
            }
            if ((slot & ~std::uint64_t{0xFFFFFFFF}) == tag &&
                ids[static_cast<std::uint32_t>(slot) - 1] == ids[k])
                break;
        }
    }
    return counts;
}

std::string recordCountText(const PeopleIdCounts& counts) {
    return "记录数" + std::to_string(counts.records);
}

std::string personCountText(const PeopleIdCounts& counts) {
    return "人数" + std::to_string(counts.persons);
}

}  // namespace zor

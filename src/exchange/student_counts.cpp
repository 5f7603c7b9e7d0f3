#include "exchange/student_counts.h"

#include <string_view>
#include <unordered_set>

namespace zor {

PeopleIdCounts countPeopleIds(const RowBuffer& rows, int peopleIdColumn) {
    PeopleIdCounts counts;
    std::unordered_set<std::string_view> seen;
    seen.reserve(rows.rowCount());
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        const TextView id = rows.get(r, peopleIdColumn);
        if (!id) continue;
        ++counts.records;
        seen.insert(*id);
    }
    counts.persons = seen.size();
    return counts;
}

std::string recordCountText(const PeopleIdCounts& counts) {
    return "记录数" + std::to_string(counts.records);
}

std::string personCountText(const PeopleIdCounts& counts) {
    return "人数" + std::to_string(counts.persons);
}

}  // namespace zor

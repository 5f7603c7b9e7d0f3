#include "exchange/student_counts.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "data/text/text_set.h"

namespace zor {

PeopleIdCounts countPeopleIds(const RowBuffer& rows, int peopleIdColumn) {
    // The numbers as views into the rows: no number costs an allocation of its own.
    std::vector<std::string_view> ids;
    ids.reserve(rows.rowCount());
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        if (const TextView id = rows.get(r, peopleIdColumn)) ids.push_back(*id);
    PeopleIdCounts counts;
    counts.records = ids.size();
    const std::vector<std::uint32_t> first = firstEqualTexts(ids);
    for (std::size_t k = 0; k < first.size(); ++k) counts.persons += first[k] == k;
    return counts;
}

std::string recordCountText(const PeopleIdCounts& counts) {
    return "记录数" + std::to_string(counts.records);
}

std::string personCountText(const PeopleIdCounts& counts) {
    return "人数" + std::to_string(counts.persons);
}

}  // namespace zor

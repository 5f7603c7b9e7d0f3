#pragma once
// The two counts under a student list, on screen and on paper: "记录数N", the
// rows that have an identity number, and "人数N", the distinct identity numbers.
// They differ exactly when a number occurs on more than one row.
#include <cstddef>
#include <string>

#include "data/rows/row_buffer.h"

namespace zor {

struct PeopleIdCounts {
    std::size_t records = 0;  // rows whose identity number is not null
    std::size_t persons = 0;  // distinct identity numbers
};

PeopleIdCounts countPeopleIds(const RowBuffer& rows, int peopleIdColumn);

std::string recordCountText(const PeopleIdCounts& counts);  // "记录数N"
std::string personCountText(const PeopleIdCounts& counts);  // "人数N"

}  // namespace zor

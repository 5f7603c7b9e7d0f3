/*
 * Takes both counts under a student list from a single countDistinctCells call on the identity
 * column, and words each as its label directly followed by the number.
 */
#include "exchange/student_counts.h"

#include "data/rows/distinct_cells.h"

namespace zor {

PeopleIdCounts countPeopleIds(const RowBuffer& rows, int peopleIdColumn) {
    const CellCounts cells = countDistinctCells(rows, peopleIdColumn);
    return {cells.filled, cells.distinct};
}

std::string recordCountText(const PeopleIdCounts& counts) {
    return "记录数" + std::to_string(counts.records);
}

std::string personCountText(const PeopleIdCounts& counts) {
    return "人数" + std::to_string(counts.persons);
}

}  // namespace zor

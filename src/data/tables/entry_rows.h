#pragma once
// The rows of the entry form as the window holds them: the values a new row
// starts with, and whether the rows in hand hold anything closing would lose.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/rows/row_buffer.h"

namespace zor {

// One value a new row starts with: column index (col::k...) and value.
struct CellDefault {
    int column;
    std::string value;
};

// What "插入" and "清屏" put into a new row: 系 and 年级 as configured, and
// 低保标志 "0".
std::vector<CellDefault> newRowDefaults(std::string_view department, std::string_view grade);

// True when closing would lose something: a changed stored row, a pending
// deletion, or a new row holding a value beyond what it started with (a blank
// cell, or a cell holding its default, counts as nothing entered).
bool hasUnsavedRows(const RowBuffer& rows, std::span<const CellDefault> defaults);

// How many rows closing would lose, by the same rule; a pending deletion counts as a row.
std::size_t unsavedRowCount(const RowBuffer& rows, std::span<const CellDefault> defaults);

}  // namespace zor

#pragma once
// The order of a Chinese dictionary (pinyin, then strokes), as an operator
// expects names and departments to be listed, whatever the database's own
// byte order. Built on ICU's "zh" collator.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/rows/row_buffer.h"

namespace zor {

// The sort key of a UTF-8 text: comparing two keys byte by byte gives the
// Chinese order of the texts. Malformed UTF-8 sorts by its bytes after all
// well-formed text.
std::string chineseSortKey(std::string_view utf8);

// -1, 0 or 1 as `a` comes before, with or after `b` in the Chinese order.
int compareChinese(std::string_view a, std::string_view b);

// The rank of each text in the Chinese order: one text's rank is below
// another's exactly when its sort key is less, equal when the keys are, so
// the ranks order texts as their keys do at 4 bytes a text; each distinct
// text is collated once.
std::vector<std::uint32_t> chineseRanks(std::span<const std::string_view> texts);

// The Chinese rank (as chineseRanks gives it) of the text each row shows for
// its cell in `column`, `shown` making a cell's text, null's included: each
// distinct cell is shown and collated once, and no row's text is copied.
std::vector<std::uint32_t> chineseRanksOfCells(const RowBuffer& rows, int column,
                                               const std::function<std::string(TextView)>& shown);

// Stable sort of fetched rows by the `chinese` columns, ascending, nulls first,
// each column in the Chinese order; rows equal in all of them then by the
// `ties` columns' bytes, ascending, nulls first (as both stores order texts).
void sortChinese(std::vector<PackedRow>& rows, std::span<const int> chinese,
                 std::span<const int> ties = {});

}  // namespace zor

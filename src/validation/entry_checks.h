#pragma once
// The checks run when the operator leaves a field of the entry form. They never
// refuse a value: they only warn (each message in its own box, empty title) and
// write derived values into the row. The form then stores the text as entered
// into the field being left, so a write into that same field does not last;
// writes into other fields (性别 and 出生日期 from an identity number) do.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/text/date.h"
#include "data/text/value.h"

namespace zor {

// One cell of the edited row to set: column index (col::k...) and value.
struct CellWrite {
    int column;
    Text value;
    bool operator==(const CellWrite&) const = default;
};

// A check never refuses the entered text; it only warns and writes.
struct EntryCheckResult {
    std::vector<std::string> messages;  // in the order they are shown
    std::vector<CellWrite> writes;      // in the order they are made
};

// The check of the field `column` (a student column name, e.g. "身份证号") whose
// entered text is `data` (null when the field was set to null). Columns without
// a rule, and names that are not student columns, give an empty result.
EntryCheckResult checkEnteredField(std::string_view column, TextView data,
                                   const Date& today = localToday());

// What the form does after the check: the writes into the row, then the entered
// text into the field being left (superseding any write into that field).
void applyEnteredField(RowBuffer& rows, std::size_t row, int column, TextView data,
                       const EntryCheckResult& result);

// The integer a text reads as, the way the entry checks read numbers: the whole
// text must be an optional '+' or '-' followed by one or more ASCII digits, with
// nothing else (no spaces, no decimal point); anything else, and any value
// outside the 32-bit range, reads as 0.
long longOfText(std::string_view text);

}  // namespace zor

#pragma once
// "数据校验" over the rows in hand: every row's identity number is checked,
// valid rows get the 18-character number, the sex and the birth date the number
// encodes, and rows with a faulty number, rows sharing a number, and new rows
// whose number is already stored are moved to the erroneous list. Linear in the
// number of rows: repeats are found with a hash of the normalised numbers.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <utility>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/text/date.h"
#include "data/text/text_set.h"

namespace zor {

class Transaction;

// Reasons shown for a moved row, besides the identity check's own messages.
inline constexpr std::string_view kReasonDuplicate = "身份证号重复";
inline constexpr std::string_view kReasonAlreadyStored = "身份证号已存在";
// The note the import leaves on a row whose identity number the sheet held as
// a number of 16 or more digits (spreadsheets keep 15 significant digits): a
// row with this note whose number fails the check is moved with it as its
// reason, which says what the clerk has to do.
inline constexpr std::string_view kReasonIdStoredAsNumber =
    "身份证号在表格中保存成了数字，后几位已丢失，请在表格中把该列设为文本后重新填写";

struct BatchCheckSummary {
    std::size_t checked = 0;        // rows examined
    std::size_t moved = 0;          // rows moved to the erroneous list
    std::size_t invalid = 0;        // of them, for a faulty number
    std::size_t duplicates = 0;     // of them, for a number on more than one row
    std::size_t alreadyStored = 0;  // of them, new rows with a number already stored
    std::size_t blankRequired = 0;  // of them, rows with a blank cell of a required column
    // Moved rows by reason, in a fixed order (the identity faults as the check
    // tests them, then the repeat, then the stored number, then the blank
    // required columns in column order); only reasons that occurred.
    std::vector<std::pair<std::string, std::size_t>> byReason;
};

// What the check asks of the stored numbers.
struct StoredNumberLookup {
    // Tells which of `numbers` (distinct texts) are stored already: found[k]
    // for numbers[k], all false on entry. Empty: nothing is stored.
    std::function<void(std::span<const std::string_view> numbers, std::vector<bool>& found)> among;
    // Asked first when given: false when nothing at all is stored, so that
    // the rows need not be gone through for their numbers.
    std::function<bool()> anyStored;
};

// Checks the shared rows of the entry form and the student list (`rows`) and
// moves the rows set apart to `erroneous`:
//  1. every row, first to last: a valid number (or a null one) is normalised in
//     place (身份证号, 性别, 出生日期); a faulty one is moved with the fault's message,
//     or with kReasonIdStoredAsNumber when the row carries that note;
//  2. among the rows left, every row of a number that occurs more than once is
//     moved ("身份证号重复"); numbers are compared as exact texts, nulls never match;
//  3. among the rows left, a row that was never fetched whose number is stored
//     is moved ("身份证号已存在"): saving it would break the key. A fetched row
//     is its own stored row, so only the numbers of the new rows left are
//     looked up, in one call of `stored.among`, and none when there are none;
//  4. among the rows left, a row with a blank cell in a required column of the
//     entry form is moved with the save's words for it ("字段<家庭住址:>，不可
//     为空，请重新录入。"), so that the save stores the others.
// Each moved row is copied before the first erroneous row, in the order moved,
// and deleted from `rows` (a fetched row becomes a pending deletion). The
// erroneous list is then sorted by 身份证号 ascending (stable); rows moved by an
// earlier run stay there. Each buffer's views hear one reset.
BatchCheckSummary runBatchCheck(RowBuffer& rows, RowBuffer& erroneous,
                                const StoredNumberLookup& stored, const Date& today = localToday());
// The same with the stored numbers in hand.
BatchCheckSummary runBatchCheck(RowBuffer& rows, RowBuffer& erroneous,
                                const TextSet& storedNumbers = {},
                                const Date& today = localToday());

// Looks numbers up among the 身份证号 stored in 表1: one pass over the stored
// ones with a query, keeping none of them, only an index of the numbers asked
// about; first one row's query tells whether the table has any.
// Finds nothing when the query fails (the save then reports the database's
// fault in its own words). `trans` must outlive the lookup.
StoredNumberLookup storedPeopleIdLookup(Transaction& trans);

// Every 身份证号 stored in 表1, read with one query. Empty when the query fails.
TextSet storedPeopleIds(Transaction& trans);

}  // namespace zor

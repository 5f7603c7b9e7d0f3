#include "validation/batch_check.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "data/store/page_cache_scope.h"
#include "data/store/student_save.h"
#include "data/store/transaction.h"
#include "data/store/views.h"
#include "data/tables/schema.h"
#include "validation/peopleid.h"

namespace zor {

namespace {

// Why a row is moved: 0 stays; 1..5 the identity faults (IdFault's values);
// then a faulty number the sheet held as a number, the repeat and the stored
// number; then a blank cell of a required column, by the column's position.
using Reason = std::uint8_t;
constexpr Reason kStays = 0;
constexpr Reason kIdStoredAsNumber = 6;
constexpr Reason kDuplicate = 7;
constexpr Reason kAlreadyStored = 8;
constexpr Reason kBlankRequired = 9;
constexpr std::size_t kReasonCount = kBlankRequired + col::kStudentCount;

std::string reasonText(Reason r) {
    if (r == kIdStoredAsNumber) return std::string(kReasonIdStoredAsNumber);
    if (r == kDuplicate) return std::string(kReasonDuplicate);
    if (r == kAlreadyStored) return std::string(kReasonAlreadyStored);
    if (r >= kBlankRequired) return blankRequiredText(viewD3().columns[r - kBlankRequired].label);
    return std::string(idFaultMessage(static_cast<IdFault>(r)));
}

// The first required column of the entry form (in column order) whose cell
// in `row` is blank, as the save would refuse it; kStays when none is.
Reason blankRequiredCell(const RowBuffer& rows, std::size_t row) {
    const ViewDef& form = viewD3();
    for (std::size_t c = 0; c < form.columns.size(); ++c)
        if (form.columns[c].required && isBlank(rows.get(row, static_cast<int>(c))))
            return static_cast<Reason>(kBlankRequired + c);
    return kStays;
}

// Observers of both buffers hear one reset, even when something throws midway.
class BatchGuard {
  public:
    explicit BatchGuard(RowBuffer& b) : b_(b) { b_.beginBatch(); }
    ~BatchGuard() { b_.endBatch(); }
    BatchGuard(const BatchGuard&) = delete;
    BatchGuard& operator=(const BatchGuard&) = delete;

  private:
    RowBuffer& b_;
};

// Step 1: normalises a valid (or null) number in place; returns the fault otherwise.
Reason checkAndNormalise(RowBuffer& rows, std::size_t row, const Date& today) {
    const TextView id = rows.get(row, col::kPeopleId);
    const IdCheck c =
        checkPeopleId(id ? std::optional<std::string_view>(*id) : std::nullopt, today);
    if (c.isNull) {
        // The check reports no fault for a null number, so the row stays with
        // null written into the derived columns; the save's required-field check stops it.
        rows.set(row, col::kPeopleId, std::nullopt);
        rows.set(row, col::kSex, std::nullopt);
        rows.set(row, col::kBirthDate, std::nullopt);
        return kStays;
    }
    if (!c.valid()) return static_cast<Reason>(c.fault);
    rows.set(row, col::kPeopleId, c.id18View());
    rows.set(row, col::kSex, std::string_view(&c.sex, 1));
    rows.set(row, col::kBirthDate, formatCellDate(c.birthday));
    return kStays;
}

// Which of the texts occur more than once, by exact comparison.
std::vector<bool> findRepeated(std::span<const std::string_view> texts) {
    const std::vector<std::uint32_t> first = firstEqualTexts(texts);
    std::vector<std::uint32_t> count(texts.size(), 0);
    for (std::uint32_t f : first) ++count[f];
    std::vector<bool> repeated(texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k) repeated[k] = count[first[k]] > 1;
    return repeated;
}

}  // namespace

BatchCheckSummary runBatchCheck(RowBuffer& rows, RowBuffer& erroneous,
                                const StoredNumberLookup& stored, const Date& today) {
    BatchGuard rowsBatch(rows), erroneousBatch(erroneous);
    const std::size_t n = rows.rowCount();
    std::vector<Reason> reason(n, kStays);
    std::vector<std::size_t> movedOrder;

    for (std::size_t i = 0; i < n; ++i) {
        reason[i] = checkAndNormalise(rows, i, today);
        if (reason[i] == kStays) continue;
        if (rows.reason(i) == kReasonIdStoredAsNumber) reason[i] = kIdStoredAsNumber;
        movedOrder.push_back(i);
    }

    // Step 2 looks at the numbers as they now stand; the views point into the
    // rows' cells, which stay untouched until the moved rows are copied out.
    {
        std::vector<std::size_t> candidates;
        std::vector<std::string_view> numbers;
        candidates.reserve(n - movedOrder.size());
        numbers.reserve(n - movedOrder.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (reason[i] != kStays) continue;
            if (const TextView id = rows.get(i, col::kPeopleId)) {
                candidates.push_back(i);
                numbers.push_back(*id);
            }
        }
        const std::vector<bool> repeated = findRepeated(numbers);
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            if (!repeated[k]) continue;
            reason[candidates[k]] = kDuplicate;
            movedOrder.push_back(candidates[k]);
        }
    }

    // Step 3 asks about the numbers of the new rows left, all distinct after step 2.
    if (stored.among && (!stored.anyStored || stored.anyStored())) {
        std::vector<std::size_t> newRows;
        std::vector<std::string_view> numbers;
        for (std::size_t i = 0; i < n; ++i) {
            if (reason[i] != kStays || isFetched(rows.state(i))) continue;
            if (const TextView id = rows.get(i, col::kPeopleId)) {
                newRows.push_back(i);
                numbers.push_back(*id);
            }
        }
        if (!numbers.empty()) {
            std::vector<bool> found(numbers.size(), false);
            stored.among(numbers, found);
            for (std::size_t k = 0; k < newRows.size(); ++k) {
                if (!found[k]) continue;
                reason[newRows[k]] = kAlreadyStored;
                movedOrder.push_back(newRows[k]);
            }
        }
    }

    // Step 4: a row the save would refuse for a blank required cell is set
    // aside with the save's words, so that the others can be stored.
    for (std::size_t i = 0; i < n; ++i) {
        if (reason[i] != kStays) continue;
        reason[i] = blankRequiredCell(rows, i);
        if (reason[i] != kStays) movedOrder.push_back(i);
    }

    BatchCheckSummary summary;
    summary.checked = n;
    summary.moved = movedOrder.size();
    std::array<std::size_t, kReasonCount> counts{};
    std::vector<std::size_t> movedAscending;
    movedAscending.reserve(movedOrder.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (reason[i] == kStays) {
            if (!rows.reason(i).empty()) rows.setReason(i, {});
            continue;
        }
        ++counts[reason[i]];
        rows.setReason(i, reasonText(reason[i]));
        movedAscending.push_back(i);
    }
    summary.duplicates = counts[kDuplicate];
    summary.alreadyStored = counts[kAlreadyStored];
    for (std::size_t r = kBlankRequired; r < kReasonCount; ++r) summary.blankRequired += counts[r];
    summary.invalid =
        summary.moved - summary.duplicates - summary.alreadyStored - summary.blankRequired;
    for (Reason r = 1; r < kReasonCount; ++r)
        if (counts[r]) summary.byReason.emplace_back(reasonText(r), counts[r]);

    // Each row, in the order moved, was put before the first erroneous row, so
    // together they stand there last-moved first.
    const std::vector<std::size_t> copyOrder(movedOrder.rbegin(), movedOrder.rend());
    rows.copyRowsTo(copyOrder, erroneous, 0);
    rows.deleteRows(movedAscending);

    const SortKey byNumber[] = {{col::kPeopleId, true}};
    erroneous.sort(byNumber);
    return summary;
}

BatchCheckSummary runBatchCheck(RowBuffer& rows, RowBuffer& erroneous, const TextSet& storedNumbers,
                                const Date& today) {
    StoredNumberLookup inSet;
    if (!storedNumbers.empty())
        inSet.among = [&storedNumbers](std::span<const std::string_view> numbers,
                                       std::vector<bool>& found) {
            for (std::size_t k = 0; k < numbers.size(); ++k)
                found[k] = storedNumbers.contains(numbers[k]);
        };
    return runBatchCheck(rows, erroneous, inSet, today);
}

namespace {

std::string selectPeopleIds() {
    const Table& t = studentTable();
    return "SELECT " + quotedName(t.columns[col::kPeopleId].name) + " FROM " + quotedName(t.name);
}

// Gives every stored 身份证号 to `number`; false when the query fails.
bool forEachStoredPeopleId(Transaction& trans,
                           const std::function<void(std::string_view)>& number) {
    const ColumnType types[] = {ColumnType::String};
    // Outside a transaction the read passes through the file's pages once.
    std::optional<PageCacheScope> cache;
    if (!trans.inTransaction()) cache.emplace(trans, kSinglePassCacheKib);
    return trans.query(selectPeopleIds(), {}, types, [&number](std::span<const TextView> cells) {
        if (cells[0]) number(*cells[0]);
    }) >= 0;
}

}  // namespace

StoredNumberLookup storedPeopleIdLookup(Transaction& trans) {
    StoredNumberLookup lookup;
    lookup.anyStored = [&trans] {
        const ColumnType types[] = {ColumnType::String};
        // (a failed read finds nothing either way)
        return trans.query(selectPeopleIds() + " LIMIT 1", {}, types,
                           [](std::span<const TextView>) {}) > 0;
    };
    lookup.among = [&trans](std::span<const std::string_view> numbers, std::vector<bool>& found) {
        std::optional<TextViewIndex> asked;
        const bool read = forEachStoredPeopleId(trans, [&](std::string_view stored) {
            if (!asked) {
                asked.emplace(numbers);
                for (std::size_t k = 0; k < numbers.size(); ++k) asked->add(k);
            }
            if (const std::size_t k = asked->find(stored); k != TextViewIndex::kNone)
                found[k] = true;
        });
        if (!read) found.assign(found.size(), false);
    };
    return lookup;
}

TextSet storedPeopleIds(Transaction& trans) {
    TextSet numbers;
    if (!forEachStoredPeopleId(trans, [&numbers](std::string_view n) { numbers.insert(n); }))
        return TextSet();
    return numbers;
}

}  // namespace zor

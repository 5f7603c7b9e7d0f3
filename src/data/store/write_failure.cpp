/*
 * Turns the failure of a statement that wrote a block of rows into words for the operator. The
 * dialect first classifies the diagnostics, and a fault with a message of its own is reported
 * without naming a row. Otherwise the block is narrowed to one row: a single row names itself,
 * then RowRules checks the cells in memory, and last probe writes the rows one at a time. RowRules
 * words the result for the row found; failing that, the block is named by its first and last row.
 */
#include "data/store/write_failure.h"

#include <algorithm>
#include <optional>

#include "data/store/odbc.h"
#include "data/store/store_fault.h"
#include "data/store/transaction.h"
#include "data/tables/column_width.h"

namespace zor {

std::string changedMeanwhileMessage(const Table& table) {
    // Tables are told apart by address, so the caller must pass the object studentTable() returns;
    // a copy would get the department wording.
    const bool students = &table == &studentTable();
    return std::string(students ? "该学生信息" : "该系信息") +
           "已被其他操作员修改或删除，请重新查询";
}

namespace {

constexpr std::string_view kRefusedSeeDetails = "被数据库拒绝写入（原因见详细信息）";

// Rows count from 0 in the buffer and from 1 for the operator: row 11 reads 第 12 行.
std::string rowName(std::size_t row) { return "第 " + std::to_string(row + 1) + " 行"; }

// Applies the store's rules to the buffer's cells without asking the store. It keeps references to
// def and rows, so both must outlive it. When the view lacks the key column keyPos_ is -1, key()
// reads null, and neither the repeated-key nor the missing-key rule can name a row.
class RowRules {
  public:
    RowRules(const ViewDef& def, const RowBuffer& rows)
        : def_(def), rows_(rows), keyPos_(def.position(def.table->keyColumn)) {}

    const Column& column(std::size_t pos) const {
        return def_.table->columns[static_cast<std::size_t>(def_.columns[pos].column)];
    }
    TextView key(std::size_t row) const {
        return keyPos_ < 0 ? TextView{} : rows_.get(row, keyPos_);
    }

    // Another row this write stores (new or changed) holding the same key as `row`.
    std::optional<std::size_t> otherWithSameKey(std::size_t row) const {
        const TextView k = key(row);
        if (!k) return std::nullopt;
        // Searches the whole buffer, not just the failed block, because the twin may lie outside
        // it. Unchanged rows are passed over, as this write does not store them.
        for (std::size_t r = 0; r < rows_.rowCount(); ++r)
            if (r != row &&
                (rows_.state(r) == RowState::Changed || rows_.state(r) == RowState::NewModified) &&
                key(r) == k)
                return r;
        return std::nullopt;
    }
    std::optional<std::string> widthFault(std::size_t row) const {
        for (std::size_t pos = 0; pos < def_.columns.size(); ++pos)
            if (auto fault = columnWidthFault(column(pos), rows_.get(row, static_cast<int>(pos))))
                return fault;
        return std::nullopt;
    }
    // Blank cells pass, and spaces around a value are trimmed before it is tried as a timestamp.
    bool holdsNoDate(std::size_t row) const {
        for (std::size_t pos = 0; pos < def_.columns.size(); ++pos) {
            const TextView v = rows_.get(row, static_cast<int>(pos));
            if (column(pos).type == ColumnType::DateTime && !isBlank(v) &&
                !odbc::toTimestamp(trimSpaces(*v)))
                return true;
        }
        return false;
    }
    bool lacksKey(std::size_t row) const { return keyPos_ >= 0 && !key(row); }

    // The row of the block a rule of the store names, if any.
    std::optional<std::size_t> find(std::span<const std::size_t> block, StoreFault fault,
                                    std::string_view diagnostics) const {
        // The first matching row in block order wins. A bad date counts only when the diagnostics
        // are not the driver's text.
        for (std::size_t r : block) {
            if (fault == StoreFault::DuplicateKey && otherWithSameKey(r)) return r;
            if (fault != StoreFault::DuplicateKey &&
                (widthFault(r) || lacksKey(r) || (!isDriverText(diagnostics) && holdsNoDate(r))))
                return r;
        }
        return std::nullopt;
    }

    std::string describe(std::size_t row, StoreFault fault, std::string_view diagnostics) const {
        const std::string keyName(keyPos_ < 0 ? std::string_view() : column(keyPos_).name);
        // With rows 3 and 7 holding the same key, the message names rows 4 and 8, lower first,
        // whichever of them was found. With no twin in the buffer, the key is reported as already
        // stored by someone else.
        if (fault == StoreFault::DuplicateKey) {
            const std::string k(key(row).value_or(""));
            if (const auto other = otherWithSameKey(row))
                return keyName + " " + k + " 在" + rowName(std::min(row, *other)) + "和" +
                       rowName(std::max(row, *other)) + "重复";
            return storedKeyText(keyName, k, row);
        }
        // Tests run from the most specific reason to the least; the last line only points to the
        // details.
        if (auto width = widthFault(row)) return rowName(row) + "：" + *width;
        if (lacksKey(row)) return rowName(row) + "：字段<" + keyName + ">不可为空";
        if (!isDriverText(diagnostics)) return rowName(row) + "：" + std::string(diagnostics);
        return rowName(row) + std::string(kRefusedSeeDetails);
    }

  private:
    const ViewDef& def_;
    const RowBuffer& rows_;
    int keyPos_;
};

// The first row of the block the store refuses when written alone, with its
// diagnostics; nothing stays written.
std::optional<std::size_t> probe(std::span<const std::size_t> block, Transaction& trans,
                                 const WriteOneRow& writeOne, std::string& diagnostics) {
    // Outside a transaction there is no savepoint to return to, so the trial writes could not be
    // undone.
    if (!writeOne || !trans.inTransaction()) return std::nullopt;
    constexpr std::string_view kSavepoint = "zor_find_row";
    const SqlDialect& dialect = trans.dialect();
    if (trans.execute(dialect.savepoint(kSavepoint)) < 0) return std::nullopt;
    std::optional<std::size_t> found;
    // Rows accepted earlier stay written during the loop, so a row that clashes with one before it
    // in the block is refused here as well.
    for (std::size_t r : block) {
        std::string own;
        if (!writeOne(r, own)) {
            found = r;
            diagnostics = own;
            break;
        }
    }
    // The rollback must come before the release: releasing first would drop the savepoint and keep
    // the trial writes.
    trans.execute(dialect.rollbackToSavepoint(kSavepoint));
    trans.execute(dialect.releaseSavepoint(kSavepoint));
    return found;
}

}  // namespace

std::string storedKeyText(std::string_view keyName, std::string_view key, std::size_t row) {
    return std::string(keyName) + " " + std::string(key) + " 已由其他操作员保存（" + rowName(row) +
           "）";
}

WriteFailure rowsWriteFailure(const ViewDef& def, const RowBuffer& rows,
                              std::span<const std::size_t> block, std::string_view diagnostics,
                              Transaction& trans, const WriteOneRow& writeOne) {
    const SqlDialect& dialect = trans.dialect();
    const StoreFault fault = dialect.fault(diagnostics);
    if (!storeFaultMessage(fault).empty() || block.empty())
        return storeWriteFailure(dialect, diagnostics);
    const RowRules rules(def, rows);
    // Starts as the block's diagnostics; probe replaces it with the words for the single row it
    // finds.
    std::string rowDiagnostics(diagnostics);
    std::optional<std::size_t> row;
    if (block.size() == 1) row = block.front();
    if (!row) row = rules.find(block, fault, diagnostics);
    if (!row && isDriverText(diagnostics)) row = probe(block, trans, writeOne, rowDiagnostics);
    const std::string details = isDriverText(rowDiagnostics) ? rowDiagnostics : std::string();
    if (!row) {
        // Relies on the block being in ascending order: rows 0 to 49 read 第 1 行至第 50 行.
        const std::string range = rowName(block.front()) + "至" + rowName(block.back());
        if (!isDriverText(diagnostics)) return {range + "中：" + std::string(diagnostics), {}};
        return {range + "中有一行" + std::string(kRefusedSeeDetails), std::string(diagnostics)};
    }
    // Classified again from rowDiagnostics, since the row probe found may be refused for a
    // different reason than the block was.
    return {rules.describe(*row, dialect.fault(rowDiagnostics), rowDiagnostics), details};
}

}  // namespace zor

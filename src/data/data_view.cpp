/*
 * Loads a view's rows from the database into a row buffer and writes the buffer's pending changes
 * back. Retrieval binds the arguments to the view's select, fetches inside a read transaction,
 * sorts, and then replaces the buffer. Saving passes the buffer to a writer that deletes, inserts
 * and updates according to each row's state, and the outcome is recorded on the transaction. The
 * buffer's changes are accepted only after the commit succeeds.
 */
#include "data/views.h"

#include <memory>

#include "data/chinese_order.h"
#include "data/odbc.h"
#include "data/transaction.h"
#include "data/transaction_scope.h"
#include "data/write_failure.h"

namespace zor {

DataView::DataView(const ViewDef& def)
    : def_(&def), rows_(std::make_shared<RowBuffer>(static_cast<int>(def.columns.size()))) {}

// The pointer difference gives an index only because find returns an element of def_->columns
// itself. An unknown name gives -1, which item and setItem turn into null and false.
int DataView::columnPosition(std::string_view columnName) const {
    const ViewColumn* c = def_->find(columnName);
    return c ? static_cast<int>(c - def_->columns.data()) : -1;
}

TextView DataView::item(std::size_t row, std::string_view columnName) const {
    const int pos = columnPosition(columnName);
    if (pos < 0 || row >= rows_->rowCount()) return std::nullopt;
    return rows_->get(row, pos);
}

bool DataView::setItem(std::size_t row, std::string_view columnName, TextView value) {
    const int pos = columnPosition(columnName);
    if (pos < 0 || row >= rows_->rowCount()) return false;
    rows_->set(row, pos, value);
    return true;
}

// Rows are collected aside, so the buffer changes only once the outcome is known. A failed fetch
// empties it rather than leaving the earlier rows in view.
long DataView::retrieve(std::span<const std::string> arguments) {
    std::vector<PackedRow> fetched;
    const long n = fetch(arguments, fetched);
    if (n < 0)
        rows_->reset();
    else
        rows_->replaceWithFetched(std::move(fetched));
    return n;
}

long DataView::fetch(std::span<const std::string> arguments, std::vector<PackedRow>& fetched) {
    if (!trans_) return -1;
    // The definition sets the number of parameters: surplus arguments are ignored, and missing
    // ones keep the default SqlParam. With argumentCount 2 and one argument, the second parameter
    // stays as constructed.
    std::vector<SqlParam> params(static_cast<std::size_t>(def_->argumentCount));
    for (std::size_t i = 0; i < params.size() && i < arguments.size(); ++i)
        params[i].value = arguments[i];
    std::vector<ColumnType> types;
    for (const auto& c : def_->columns)
        types.push_back(def_->table->columns[static_cast<std::size_t>(c.column)].type);

    // One read transaction, ended right after: an open read would block
    // another process's commit.
    TransactionScope read(*trans_);
    if (!read.begun()) return -1;
    const long n = trans_->query(def_->select, params, types, fetched);
    if (n < 0) return -1;
    read.commit();
    // The same order on every back end, whatever its own order of texts.
    sortChinese(fetched, def_->chineseOrder);
    return n;
}

namespace {
// Writes a view's pending rows with statements prepared once each.
class PendingWriter {
  public:
    // The transaction must have a connection, since it is dereferenced here; write checks that
    // first. writePos_ follows the order of updateColumns, and an update column the view does not
    // show is left out.
    PendingWriter(const ViewDef& def, const RowBuffer& rows, Transaction& trans)
        : def_(def), rows_(rows), trans_(trans), conn_(*trans.connection()) {
        for (std::size_t i = 0; i < def.columns.size(); ++i)
            if (def.columns[i].column == def.table->keyColumn) keyPos_ = static_cast<int>(i);
        for (int tableColumn : def.updateColumns)
            for (std::size_t i = 0; i < def.columns.size(); ++i)
                if (def.columns[i].column == tableColumn) writePos_.push_back(static_cast<int>(i));
    }

    // Deletions go first, so a new or changed row can take a key that a deleted row held. The
    // first failing step stops the rest. Without a key column even inserts are refused.
    bool run(bool deletionsOnly) {
        if (keyPos_ < 0) return fail("视图没有主键列");
        return deletions() && (deletionsOnly || (inserts() && updates()));
    }
    const std::string& error() const { return error_; }
    const std::string& details() const { return details_; }

  private:
    // Two kinds of index meet here: pos counts the view's columns, while c counts the table's.
    // keyPos_ and writePos_ hold view positions, so types and names must be looked up through
    // both.
    bool isDate(int pos) const {
        const int c = def_.columns[static_cast<std::size_t>(pos)].column;
        return def_.table->columns[static_cast<std::size_t>(c)].type == ColumnType::DateTime;
    }
    std::string column(int pos) const {
        return quotedName(def_.table
                              ->columns[static_cast<std::size_t>(
                                  def_.columns[static_cast<std::size_t>(pos)].column)]
                              .name);
    }
    std::string table() const { return quotedName(def_.table->name); }
    bool fail(std::string text) {
        error_ = std::move(text);
        return false;
    }
    bool fail(WriteFailure failure) {
        error_ = std::move(failure.text);
        details_ = std::move(failure.details);
        return false;
    }
    bool prepare(odbc::Statement& s, const std::string& sql) {
        return s.prepare(sql) || fail(storeWriteFailure(s.error()));
    }

    bool deletions() {
        if (rows_.deletedCount() == 0) return true;
        odbc::Statement s(conn_);
        if (!prepare(s, "DELETE FROM " + table() + " WHERE " + column(keyPos_) + " = ?"))
            return false;
        // One prepared statement runs once per deleted row, with the key as fetched, because the
        // key may have been edited before the row was deleted. A key that matches no row is not an
        // error here, unlike in updates.
        for (std::size_t i = 0; i < rows_.deletedCount(); ++i) {
            const odbc::ParamView key[] = {{rows_.deletedOriginal(i, keyPos_), isDate(keyPos_)}};
            if (!s.execute(key)) return fail(storeWriteFailure(s.error()));
        }
        return true;
    }

    // The driver prepares a statement anew on every run, so rows are written
    // many to a statement: an insert of several rows of values, and an update
    // joined with a list of values (both understood by SQLite and PostgreSQL).
    static constexpr std::size_t kRowsPerStatement = 100;

    bool inserts() {
        std::vector<std::size_t> rows;
        for (std::size_t r = 0; r < rows_.rowCount(); ++r)
            if (rows_.state(r) == RowState::NewModified) rows.push_back(r);
        std::string names;
        for (std::size_t i = 0; i < writePos_.size(); ++i)
            names.append(i ? ", " : "").append(column(writePos_[i]));
        const auto sql = [&](std::size_t count) {
            return "INSERT INTO " + table() + " (" + names + ") VALUES " + valueRows(count, false);
        };
        return writeRows(rows, sql, false);
    }

    bool updates() {
        std::vector<std::size_t> rows;
        for (std::size_t r = 0; r < rows_.rowCount(); ++r)
            if (rows_.state(r) == RowState::Changed) rows.push_back(r);
        // Both stores name the columns of a VALUES list column1, column2 and so on. With three
        // written columns the assignments use v.column1 to v.column3, and the key is v.column4.
        std::string sets;
        for (std::size_t i = 0; i < writePos_.size(); ++i)
            sets.append(i ? ", " : "")
                .append(column(writePos_[i]))
                .append(" = v.column")
                .append(std::to_string(i + 1));
        // The last value of each list is the key as fetched, so a changed key
        // is found and rewritten.
        const std::string where = " WHERE " + table() + "." + column(keyPos_) + " = v.column" +
                                  std::to_string(writePos_.size() + 1);
        const auto sql = [&](std::size_t count) {
            return "UPDATE " + table() + " SET " + sets + " FROM (VALUES " +
                   valueRows(count, true) + ") AS v" + where;
        };
        return writeRows(rows, sql, true);
    }

    // For two rows of two written columns with the key this gives "(?, ?, ?), (?, ?, ?)". The
    // reserve counts two more characters per row for the separator.
    std::string valueRows(std::size_t count, bool withKey) const {
        std::string one = "(";
        for (std::size_t i = 0; i < writePos_.size() + (withKey ? 1 : 0); ++i)
            one.append(i ? ", ?" : "?");
        one.append(")");
        std::string out;
        out.reserve(count * (one.size() + 2));
        for (std::size_t i = 0; i < count; ++i) out.append(i ? ", " : "").append(one);
        return out;
    }

    template <typename Sql>
    bool writeRows(const std::vector<std::size_t>& rows, Sql sql, bool byKey) {
        std::unique_ptr<odbc::Statement> s;
        std::size_t prepared = 0;  // rows per run of `s`
        std::vector<odbc::ParamView> params;
        // 250 rows make blocks of 100, 100 and 50: the second reuses the first's statement, and
        // the third needs one of its own because the text depends on the count. With no rows
        // nothing is prepared and the result is true.
        for (std::size_t first = 0; first < rows.size(); first += kRowsPerStatement) {
            const std::size_t count = std::min(kRowsPerStatement, rows.size() - first);
            if (!s || prepared != count) {
                s = std::make_unique<odbc::Statement>(conn_);
                if (!prepare(*s, sql(count))) return false;
                prepared = count;
            }
            params.clear();
            for (std::size_t i = first; i < first + count; ++i) addParams(rows[i], byKey, params);
            if (!s->execute(params)) {
                const std::span<const std::size_t> block(rows.data() + first, count);
                return fail(rowsWriteFailure(def_, rows_, block, s->error(), trans_,
                                             writeOne(sql(1), byKey)));
            }
            // The statement succeeds even when a fetched key no longer exists, so the count is
            // compared: 98 affected of 100 reports 2 missing records and fails the save.
            if (byKey && s->rowsAffected() != static_cast<long>(count))
                return fail(rangeError(
                    rows, first, count,
                    "有 " + std::to_string(static_cast<long>(count) - s->rowsAffected()) +
                        " 条要修改的记录已不在数据库中"));
        }
        return true;
    }

    // The order must match the placeholders: current values in writePos_ order, then the original
    // key last, where the update's WHERE expects it.
    void addParams(std::size_t r, bool byKey, std::vector<odbc::ParamView>& params) const {
        for (int pos : writePos_) params.push_back({rows_.get(r, pos), isDate(pos)});
        if (byKey) params.push_back({rows_.original(r, keyPos_), isDate(keyPos_)});
    }

    // Writes one row with a statement of its own, to find the row of a failed block.
    WriteOneRow writeOne(std::string sql, bool byKey) {
        return [this, sql = std::move(sql), byKey](std::size_t row, std::string& diagnostics) {
            odbc::Statement one(conn_);
            std::vector<odbc::ParamView> params;
            addParams(row, byKey, params);
            if (one.prepare(sql) && one.execute(params)) return true;
            diagnostics = one.error();
            return false;
        };
    }

    // Row numbers are shown from 1: indexes 4 to 9 read as rows 5 to 10. The block holds only rows
    // of one state, so the range may span rows that were not written.
    std::string rangeError(const std::vector<std::size_t>& rows, std::size_t first,
                           std::size_t count, const std::string& error) const {
        if (count == 1) return rowError(rows[first], error);
        return "第 " + std::to_string(rows[first] + 1) + " 至 " +
               std::to_string(rows[first + count - 1] + 1) + " 行中: " + error;
    }

    std::string rowError(std::size_t row, const std::string& error) const {
        return "第 " + std::to_string(row + 1) + " 行: " + error;
    }

    const ViewDef& def_;
    const RowBuffer& rows_;
    Transaction& trans_;
    odbc::Connection& conn_;
    int keyPos_ = -1;
    std::vector<int> writePos_;
    std::string error_;
    std::string details_;
};
}  // namespace

bool DataView::writePending() { return write(false); }

bool DataView::writePendingDeletions() { return write(true); }

// Neither begins nor commits a transaction, and leaves the rows pending; a caller other than
// update must do both and accept the rows itself.
bool DataView::write(bool deletionsOnly) {
    if (!trans_ || !trans_->connection()) {
        if (trans_) trans_->setResult(false, "数据库未连接");
        return false;
    }
    if (!def_->updatable()) {
        trans_->setResult(false, "视图 " + std::string(def_->name) + " 不写入数据库");
        return false;
    }
    PendingWriter writer(*def_, *rows_, *trans_);
    const bool ok = writer.run(deletionsOnly);
    trans_->setResult(ok, writer.error(), writer.details());
    return ok;
}

// Returns 1 or -1. A failed write or commit returns before acceptUpdate, so the rows keep their
// pending states and the save can be tried again.
int DataView::update() {
    if (!trans_) return -1;
    TransactionScope scope(*trans_);
    if (!scope.begun() || !writePending() || !scope.commit()) return -1;
    rows_->acceptUpdate();
    return 1;
}

}  // namespace zor

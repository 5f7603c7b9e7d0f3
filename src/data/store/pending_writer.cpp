#include "data/store/pending_writer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "data/store/block_fetch.h"
#include "data/store/column_arrays.h"
#include "data/store/journal.h"
#include "data/store/odbc.h"
#include "data/store/page_cache_scope.h"
#include "data/store/statement_batches.h"
#include "data/store/store_fault.h"
#include "data/store/transaction.h"
#include "data/tables/key_order.h"
#include "data/text/date.h"

namespace zor {

namespace {

// From this many rows on, inserts and deletions in key order run with a small
// page cache (16 MB instead of the connection's 64 MB): a million students are
// stored or deleted about as fast, and the program holds 48 MB less beside its rows.
constexpr std::size_t kManyRows = 10000;
constexpr int kInKeyOrderCacheKiB = 16384;

std::string rowLabel(std::size_t row) { return "第 " + std::to_string(row + 1) + " 行："; }

class PendingWriter {
  public:
    PendingWriter(const ViewDef& def, const RowBuffer& rows, Transaction& trans,
                  const PendingWrite& what)
        : def_(def), rows_(rows), trans_(trans), what_(what) {
        keyPos_ = def.position(def.table->keyColumn);
        for (int c : def.updateColumns) writePos_.push_back(def.position(c));
        insertPos_ = insertedPositions(def, what);
    }

    bool run() {
        if (keyPos_ < 0) return fail("视图没有主键列");
        for (int pos : insertPos_)
            if (pos < 0) return fail("视图没有要写入的列");
        if (!trans_.connection()) return fail("数据库未连接");
        total_ = rows_.deletedCount();
        if (!what_.deletionsOnly)
            for (std::size_t r = 0; r < rows_.rowCount(); ++r)
                if (rows_.state(r) == RowState::NewModified || rows_.state(r) == RowState::Changed)
                    ++total_;
        return deletions() && (what_.deletionsOnly || (inserts() && updates()));
    }
    const WriteFailure& failure() const { return failure_; }

  private:
    const Column& tableColumn(int pos) const {
        return def_.table->columns[static_cast<std::size_t>(def_.columns[std::size_t(pos)].column)];
    }
    bool isDate(int pos) const { return tableColumn(pos).type == ColumnType::DateTime; }
    std::string column(int pos) const { return trans_.dialect().quoted(tableColumn(pos).name); }
    std::string table() const { return trans_.dialect().quoted(def_.table->name); }
    std::string names(const std::vector<int>& positions) const {
        std::string out;
        for (std::size_t i = 0; i < positions.size(); ++i)
            out.append(i ? ", " : "").append(column(positions[i]));
        return out;
    }
    bool fail(std::string text) {
        failure_ = {std::move(text), {}};
        return false;
    }
    bool fail(WriteFailure failure) {
        failure_ = std::move(failure);
        return false;
    }

    // Before each statement: the rows written so far, and whether to go on.
    bool goOn() {
        if (!what_.progress || what_.progress->progress(done_, total_)) return true;
        failure_ = {"已取消", {}, true};
        return false;
    }
    bool stopped() const { return failure_.stopped; }

    std::vector<std::size_t> rowsIn(RowState state) const {
        std::vector<std::size_t> out;
        for (std::size_t r = 0; r < rows_.rowCount(); ++r)
            if (rows_.state(r) == state) out.push_back(r);
        return out;
    }

    // Every date is a date, the first that is not named before anything is
    // written (the array insert could not bind it). Widths are the stores' own
    // rule, named afterwards by write_failure.h.
    bool checkValues(const std::vector<std::size_t>& rows, const std::vector<int>& positions) {
        std::vector<int> dates;
        for (int pos : positions)
            if (isDate(pos)) dates.push_back(pos);
        for (std::size_t r : rows)
            for (int pos : dates)
                if (const TextView value = rows_.get(r, pos); !dateElement(value))
                    return fail(rowLabel(r) + "“" + std::string(*value) + "”不是有效的日期");
        return true;
    }

    // One statement for parts of a given number of rows, prepared again only
    // when the number changes (the last part is usually smaller).
    class PartStatement {
      public:
        explicit PartStatement(odbc::Connection& conn) : conn_(conn) {}
        template <typename Sql>
        bool run(std::size_t count, Sql sql, std::span<const odbc::ParamView> params) {
            if (!stmt_ || prepared_ != count) {
                stmt_ = std::make_unique<odbc::Statement>(conn_);
                prepared_ = count;
                if (!stmt_->prepare(sql(count))) return false;
            }
            return stmt_->execute(params);
        }
        const std::string& error() const { return stmt_->error(); }
        long rowsAffected() { return stmt_->rowsAffected(); }
        odbc::Statement& statement() { return *stmt_; }

      private:
        odbc::Connection& conn_;
        std::unique_ptr<odbc::Statement> stmt_;
        std::size_t prepared_ = 0;
    };

    // Writes one row with a statement of its own (`sql` for one row, `bind`
    // giving its values), to find the row of a failed part.
    template <typename Bind>
    WriteOneRow writeOne(std::string sql, Bind bind) {
        return [this, sql = std::move(sql), bind](std::size_t row, std::string& diagnostics) {
            odbc::Statement one(*trans_.connection());
            std::vector<odbc::ParamView> params;
            bind(row, params);
            if (one.prepare(sql) && one.execute(params)) return true;
            diagnostics = one.error();
            return false;
        };
    }

    static std::vector<std::size_t> part(const std::vector<std::size_t>& rows, std::size_t first,
                                         std::size_t count) {
        return {rows.begin() + static_cast<long>(first),
                rows.begin() + static_cast<long>(first + count)};
    }

    bool deletions() {
        std::vector<TextView> keys;
        for (std::size_t i = 0; i < rows_.deletedCount(); ++i)
            if (TextView key = rows_.deletedOriginal(i, keyPos_)) keys.push_back(key);
        // By key alone: a row another desk deleted first is simply gone.
        const auto sql = [&](std::size_t count) {
            return "DELETE FROM " + table() + " WHERE " + column(keyPos_) + " IN (" +
                   parameterMarkers(count) + ")";
        };
        // Many deletions go in the embedded store's key order (by bytes) through
        // a small page cache: each page of the key index is then changed once
        // and not needed again, where the usual cache would fill with them.
        std::optional<PageCacheScope> cache;
        if (keys.size() >= kManyRows && trans_.dialect().writesFasterInKeyOrder()) {
            std::sort(keys.begin(), keys.end());
            cache.emplace(trans_, kInKeyOrderCacheKiB);
        }
        PartStatement stmt(*trans_.connection());
        std::vector<odbc::ParamView> params;
        const std::size_t per = rowsPerStatement(1);
        for (std::size_t first = 0; first < keys.size(); first += per) {
            const std::size_t count = std::min(per, keys.size() - first);
            if (!goOn()) return false;
            params.clear();
            for (std::size_t i = first; i < first + count; ++i)
                params.push_back({keys[i], isDate(keyPos_)});
            if (!stmt.run(count, sql, params)) return storeFailure(stmt.error(), {});
            done_ += count;
        }
        // (rows deleted the list held twice, or without a key, count as done)
        done_ = rows_.deletedCount();
        return true;
    }

    bool inserts() {
        const std::vector<std::size_t> rows = rowsIn(RowState::NewModified);
        if (!checkValues(rows, insertPos_)) return false;
        if (trans_.dialect().multiRowInsert() == SqlDialect::MultiRowInsert::ColumnArrays)
            return insertsAsArrays(rows);
        if (writtenInKeyOrder(*def_.table) && trans_.dialect().writesFasterInKeyOrder()) {
            // Rows already in key order (a few typed rows, say) need no savepoint.
            if (const std::vector<std::size_t> byKey = inKeyOrder(rows_, rows, keyPos_);
                byKey != rows) {
                std::string refused;
                bool undone = true;
                if (insertsInKeyOrder(byKey, refused, undone)) return true;
                if (stopped())
                    return false;  // (rolled back to the savepoint: nothing to write again)
                // A fault of the store as a whole (busy, read-only, full) names
                // no row: said at once, not met a second time. Nor are the rows
                // written again when the store ended the transaction itself.
                if (!undone || !storeFaultMessage(trans_.dialect().fault(refused)).empty())
                    return fail(storeWriteFailure(trans_.dialect(), refused));
            }
        }
        return insertRows(rows, nullptr);
    }

    // The rows in key order (key_order.h) inside a savepoint; true when all
    // were written. A failure is rolled back unnamed, the store's words in
    // `refused`: written again in the list's order, the rows fail where they
    // fail in that order, so the operator reads of the same row either way.
    // `undone` is false when the savepoint was gone (the store rolled back the
    // whole transaction), when nothing may be written any more.
    bool insertsInKeyOrder(const std::vector<std::size_t>& byKey, std::string& refused,
                           bool& undone) {
        constexpr std::string_view kSavepoint = "zor_key_order";
        const SqlDialect& dialect = trans_.dialect();
        if (trans_.execute(dialect.savepoint(kSavepoint)) < 0) return false;
        // Appended in key order, the pages are written once and not read again.
        std::optional<PageCacheScope> cache;
        if (byKey.size() >= kManyRows) cache.emplace(trans_, kInKeyOrderCacheKiB);
        const bool ok = insertRows(byKey, &refused);
        cache.reset();
        if (!ok) undone = trans_.execute(dialect.rollbackToSavepoint(kSavepoint)) >= 0;
        trans_.execute(dialect.releaseSavepoint(kSavepoint));
        return ok;
    }

    // Multi-row inserts of `rows` in their order. A refused part is named, or
    // with `refused` given, only its diagnostics kept there.
    bool insertRows(const std::vector<std::size_t>& rows, std::string* refused) {
        const std::size_t doneBefore = done_;
        const std::string head = std::string(kKeptCompiledPrefix) + "INSERT INTO " + table() +
                                 " (" + names(insertPos_) + ") VALUES ";
        const auto sql = [&](std::size_t count) {
            return head + valueLists(count, insertPos_.size());
        };
        const auto bind = [this](std::size_t r, std::vector<odbc::ParamView>& params) {
            const auto cells = rows_.cells(r, cells_);
            for (int pos : insertPos_) params.push_back({cells[pos], isDate(pos)});
        };
        PartStatement stmt(*trans_.connection());
        InsertJournal journal(trans_);
        std::vector<odbc::ParamView> params;
        const std::size_t per = rowsPerStatement(insertPos_.size());
        for (std::size_t first = 0; first < rows.size(); first += per) {
            const std::size_t count = std::min(per, rows.size() - first);
            if (!goOn()) return false;
            params.clear();
            for (std::size_t i = first; i < first + count; ++i) bind(rows[i], params);
            const std::span<const std::size_t> written(rows.data() + first, count);
            if (stmt.run(count, sql, params) && journal.write(rows_, written, keyPos_)) {
                done_ += count;
                continue;
            }
            done_ = doneBefore;  // (written again in the list's order, or not at all)
            // A journal not written is a fault of the store, not of a row.
            const bool ofRows = journal.error().empty();
            if (refused) *refused = ofRows ? stmt.error() : journal.error();
            if (refused) return false;
            if (!ofRows) return storeFailure(journal.error(), {});
            return storeFailure(stmt.error(), part(rows, first, count), writeOne(sql(1), bind));
        }
        return true;
    }

    // Rows per statement of the array insert: more gain little, and a
    // refused part is named in one read of its keys.
    static constexpr std::size_t kRowsPerArrayInsert = 2000;

    // On the server: each column's values of a part as one array parameter.
    bool insertsAsArrays(const std::vector<std::size_t>& rows) {
        std::string sql =
            "INSERT INTO " + table() + " (" + names(insertPos_) + ") SELECT * FROM unnest(";
        for (std::size_t i = 0; i < insertPos_.size(); ++i)
            sql.append(i ? ", " : "")
                .append(isDate(insertPos_[i]) ? "CAST(? AS TIMESTAMP[])" : "CAST(? AS VARCHAR[])");
        sql.append(")");
        odbc::Statement stmt(*trans_.connection());
        if (!stmt.prepare(sql)) return fail(storeWriteFailure(trans_.dialect(), stmt.error()));
        std::vector<std::string> arrays(insertPos_.size());
        std::vector<odbc::ParamView> params;
        for (std::size_t first = 0; first < rows.size(); first += kRowsPerArrayInsert) {
            const std::size_t count = std::min(kRowsPerArrayInsert, rows.size() - first);
            if (!goOn()) return false;
            for (auto& a : arrays) a.clear();
            for (std::size_t i = first; i < first + count; ++i) {
                const auto cells = rows_.cells(rows[i], cells_);
                for (std::size_t c = 0; c < insertPos_.size(); ++c) {
                    const int pos = insertPos_[c];
                    const TextView value = cells[pos];
                    if (!isDate(pos)) {
                        appendArrayElement(arrays[c], value);
                        continue;
                    }
                    const auto date = dateElement(value);
                    if (!date)
                        return fail(rowLabel(rows[i]) + "“" + std::string(*value) +
                                    "”不是有效的日期");
                    appendArrayElement(arrays[c], *date);
                }
            }
            params.clear();
            for (auto& a : arrays) {
                a.insert(a.begin(), '{');
                a.push_back('}');
                params.push_back({a});
            }
            if (!stmt.execute(params)) return storeFailure(stmt.error(), part(rows, first, count));
            done_ += count;
        }
        return true;
    }

    bool updates() {
        const std::vector<std::size_t> rows = rowsIn(RowState::Changed);
        if (!checkValues(rows, writePos_)) return false;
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
        std::string one(1, '(');
        for (std::size_t i = 0; i <= writePos_.size(); ++i) {
            const int pos = i < writePos_.size() ? writePos_[i] : keyPos_;
            one.append(i ? ", " : "")
                .append(isDate(pos) ? trans_.dialect().dateParameter() : std::string_view("?"));
        }
        one.append(")");
        const auto sql = [&](std::size_t count) {
            return "UPDATE " + table() + " SET " + sets + " FROM (VALUES " +
                   valueLists(count, one) + ") AS v" + where;
        };
        const auto bind = [this](std::size_t r, std::vector<odbc::ParamView>& params) {
            const auto cells = rows_.cells(r, cells_);
            for (int pos : writePos_) params.push_back({cells[pos], isDate(pos)});
            params.push_back({rows_.original(r, keyPos_), isDate(keyPos_)});
        };
        PartStatement stmt(*trans_.connection());
        std::vector<odbc::ParamView> params;
        const std::size_t per = rowsPerStatement(writePos_.size() + 1);
        for (std::size_t first = 0; first < rows.size(); first += per) {
            const std::size_t count = std::min(per, rows.size() - first);
            if (!goOn() || !unchangedSinceFetched(part(rows, first, count))) return false;
            params.clear();
            for (std::size_t i = first; i < first + count; ++i) bind(rows[i], params);
            if (!stmt.run(count, sql, params))
                return storeFailure(stmt.error(), part(rows, first, count), writeOne(sql(1), bind));
            // The rows are locked since they were read: all of them are there.
            if (stmt.rowsAffected() != static_cast<long>(count))
                return fail(rowLabel(rows[first]) + changedMeanwhileMessage(*def_.table));
            done_ += count;
        }
        // The last report: every row written, what remains cannot be stopped.
        if (what_.progress) what_.progress->progress(done_, total_);
        return true;
    }

    // A value as the store keeps it: a blank date is stored as null, a date as
    // its day and time; text as it is.
    Text comparable(int pos, TextView value) const {
        if (!isDate(pos) || !value) return toText(value);
        if (isBlank(value)) return std::nullopt;
        const auto d = parseIsoDate(trimSpaces(*value));
        return d ? Text(formatCellDate(*d)) : toText(value);
    }

    // Reads the stored rows the part addresses (by their keys as fetched, locked
    // until the transaction ends) and compares each with its fetched values.
    bool unchangedSinceFetched(const std::vector<std::size_t>& rows) {
        // The columns written, the key among them, plus the ones the caller writes.
        const std::vector<int>& all = insertPos_;
        int keyAt = -1;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == keyPos_) keyAt = static_cast<int>(i);
        if (keyAt < 0) return fail("视图不写入主键列");
        const auto sql = [&](std::size_t count) {
            return "SELECT " + names(all) + " FROM " + table() + " WHERE " + column(keyPos_) +
                   " IN (" + parameterMarkers(count) + ")" +
                   std::string(trans_.dialect().lockRowsClause());
        };
        std::vector<odbc::ParamView> keys;
        for (std::size_t r : rows) keys.push_back({rows_.original(r, keyPos_), isDate(keyPos_)});
        if (!lockRead_) lockRead_ = std::make_unique<PartStatement>(*trans_.connection());
        if (!lockRead_->run(rows.size(), sql, keys)) return storeFailure(lockRead_->error(), {});
        // Kept as the store holds them: not a vector<bool>, which has no span.
        const std::unique_ptr<bool[]> dates(new bool[all.size()]);
        for (std::size_t i = 0; i < all.size(); ++i) dates[i] = isDate(all[i]);
        std::vector<PackedRow> stored;
        std::string error;
        if (!odbc::fetchRows(
                lockRead_->statement(), std::span<const bool>(dates.get(), all.size()),
                [&](std::span<const Text> cells) { stored.emplace_back(cells); }, error))
            return storeFailure(error, {});
        lockRead_->statement().closeCursor();
        std::unordered_map<std::string, const PackedRow*> byKey;
        std::vector<TextView> storedCells(all.size());
        for (const PackedRow& s : stored)
            if (TextView key = s.get(keyAt)) byKey.emplace(*key, &s);
        for (std::size_t r : rows) {
            const TextView fetchedKey = rows_.original(r, keyPos_);
            const auto found = fetchedKey ? byKey.find(std::string(*fetchedKey)) : byKey.end();
            bool same = found != byKey.end();
            if (same) found->second->views(storedCells);
            const auto original = rows_.originalCells(r, cells_);
            for (std::size_t i = 0; same && i < all.size(); ++i)
                same = comparable(all[i], storedCells[i]) == comparable(all[i], original[all[i]]);
            if (!same) return fail(rowLabel(r) + changedMeanwhileMessage(*def_.table));
        }
        return true;
    }

    // The operator's words for a statement the store refused: a key another
    // desk stored meanwhile, read back since neither store names every
    // duplicate of a multi-row statement; otherwise the rules of write_failure.h.
    bool storeFailure(const std::string& diagnostics, const std::vector<std::size_t>& rows,
                      const WriteOneRow& writeOne = {}) {
        if (trans_.dialect().fault(diagnostics) == StoreFault::DuplicateKey && !repeatsAKey(rows))
            if (const auto row = rowWithStoredKey(rows))
                return fail(WriteFailure{
                    storedKeyText(tableColumn(keyPos_).name, *rows_.get(*row, keyPos_), *row),
                    diagnostics});
        if (rows.empty()) return fail(storeWriteFailure(trans_.dialect(), diagnostics));
        return fail(rowsWriteFailure(def_, rows_, rows, diagnostics, trans_, writeOne));
    }

    // True when a row of `rows` shares its key with another row this write stores.
    bool repeatsAKey(const std::vector<std::size_t>& rows) const {
        std::unordered_map<std::string, int> count;
        for (std::size_t r = 0; r < rows_.rowCount(); ++r)
            if (const TextView key = rows_.get(r, keyPos_);
                key &&
                (rows_.state(r) == RowState::NewModified || rows_.state(r) == RowState::Changed))
                ++count[std::string(*key)];
        for (std::size_t r : rows)
            if (const TextView key = rows_.get(r, keyPos_); key && count[std::string(*key)] > 1)
                return true;
        return false;
    }

    // The first of the rows whose key is stored now.
    std::optional<std::size_t> rowWithStoredKey(const std::vector<std::size_t>& rows) {
        std::vector<SqlParam> keys;
        for (std::size_t r : rows) keys.push_back({toText(rows_.get(r, keyPos_))});
        std::vector<PackedRow> stored;
        const ColumnType text[] = {ColumnType::String};
        if (keys.empty() ||
            trans_.query("SELECT " + column(keyPos_) + " FROM " + table() + " WHERE " +
                             column(keyPos_) + " IN (" + parameterMarkers(keys.size()) + ")",
                         keys, text, stored) < 0)
            return std::nullopt;
        std::unordered_set<std::string> found;
        for (const PackedRow& s : stored)
            if (TextView key = s.get(0)) found.emplace(*key);
        for (std::size_t r : rows)
            if (TextView key = rows_.get(r, keyPos_); key && found.count(std::string(*key)))
                return r;
        return std::nullopt;
    }

    const ViewDef& def_;
    const RowBuffer& rows_;
    Transaction& trans_;
    const PendingWrite& what_;
    int keyPos_ = -1;
    std::vector<int> writePos_;
    std::vector<int> insertPos_;
    std::vector<TextView> cells_;  // a row's cells, read in one walk
    WriteFailure failure_;
    std::size_t done_ = 0, total_ = 0;  // rows written, and to write
    // The read of the rows an update addresses, prepared once per part size.
    std::unique_ptr<PartStatement> lockRead_;
};

}  // namespace

std::vector<int> insertedPositions(const ViewDef& def, const PendingWrite& what) {
    std::vector<int> positions;
    for (int c : def.updateColumns) positions.push_back(def.position(c));
    for (int c : what.alsoWritten) positions.push_back(def.position(c));
    return positions;
}

bool writePendingRows(const ViewDef& def, const RowBuffer& rows, Transaction& trans,
                      const PendingWrite& what, WriteFailure& failure) {
    PendingWriter writer(def, rows, trans, what);
    const bool ok = writer.run();
    failure = ok ? WriteFailure{} : writer.failure();
    return ok;
}

}  // namespace zor

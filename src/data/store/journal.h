#pragma once
// Who did what: the journal table keeps one row per stored insert, update and
// delete of a student — when, by whom (the database user on a server, the
// login name on the embedded store), the identity number, and for an update
// or a delete the values before. It is written in the same transaction as
// the change, so a rolled-back save leaves none: by triggers on 表1, except
// for the embedded store's inserts, which the save journals itself
// (InsertJournal). No view reads or writes it; `zor-cli journal` lists it.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/rows/row_buffer.h"
#include "data/store/sql_dialect.h"

namespace zor {

class Transaction;
namespace odbc {
class Statement;
}

inline constexpr std::string_view kJournalTable = "操作日志";
// The journal's columns before the values of the row: 序号 (the order of
// writing), 时间, 操作员, 操作 ("新增", "修改", "删除"), 身份证号; then one
// column "原" + name for each student column, the values before.
inline constexpr int kJournalLeadingColumns = 5;

// The statements that give a store holding 表1 the journal: the table, and on
// a server the triggers that fill it (on the embedded store the triggers are
// the connection's own, startJournal). Run by the schema upgrade step that
// introduced the journal, and when a new store's tables are made.
std::vector<std::string> journalDdl(const SqlDialect& dialect);

// The server's triggers alone, for a 表1 made again beside a journal kept.
std::vector<std::string> journalTriggersDdl(const SqlDialect& dialect);

// Gives a store whose 表1 was just made its journal: the table and its
// triggers, or only the triggers where a journal was kept from before. False,
// with SQLErrText, on failure.
bool makeJournal(Transaction& trans);

// On the embedded store, the connection's triggers that fill the journal of
// updates and deletions with the operator's login name (SQLite keeps no
// user). Nothing to do on a server or on a store without the journal. False,
// with SQLErrText, on failure.
bool startJournal(Transaction& trans);

// The journal of the rows a save inserts on the embedded store, one statement
// for each multi-row insert. A row trigger would cost the save a third more:
// SQLite first copies every row of a multi-row insert with a row trigger into
// a temporary table. Nothing to do on a server, whose trigger journals a
// statement's rows at once, or on a connection that does not journal.
class InsertJournal {
  public:
    explicit InsertJournal(Transaction& trans);
    ~InsertJournal();
    InsertJournal(const InsertJournal&) = delete;
    InsertJournal& operator=(const InsertJournal&) = delete;

    // Journals the insert of `inserted`, rows of `rows` that one statement
    // just stored, by their identity numbers (at `idPos` of the rows). False,
    // with the driver's words in error().
    bool write(const RowBuffer& rows, std::span<const std::size_t> inserted, int idPos);
    const std::string& error() const { return error_; }

  private:
    Transaction& trans_;
    std::string row_;  // one row's values list; empty when nothing is journalled here
    std::unique_ptr<odbc::Statement> stmt_;
    std::size_t prepared_ = 0;
    std::string error_;
};

// Journal rows, oldest first: every cell as text (dates as yyyy-MM-dd
// HH:mm:ss), kJournalLeadingColumns and then the student columns' before
// values. `since` (yyyy-MM-dd) keeps the rows of that day and later, `id` the
// rows of one identity number. -1 on failure (SQLErrText says why).
long readJournal(Transaction& trans, const std::optional<std::string>& since,
                 const std::optional<std::string>& id, std::vector<PackedRow>& rows);

// The header names of readJournal's cells, in order.
std::vector<std::string> journalColumnNames();

}  // namespace zor

#pragma once
// Who did what: the journal table keeps one row per stored insert, update and
// delete of a student — when, by whom (the database user on a server, the
// login name on the embedded store), the identity number, and for an update
// or a delete the values before. The store writes it itself, by triggers on
// 表1, in the same transaction as the change: a rolled-back save leaves none.
// No view reads or writes it; `zor-cli journal` lists it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/row_buffer.h"
#include "data/sql_dialect.h"

namespace zor {

class Transaction;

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

// On the embedded store, the connection's triggers that fill the journal with
// the operator's login name (SQLite keeps no user). Nothing to do on a server
// or on a store without the journal. False, with SQLErrText, on failure.
bool startJournal(Transaction& trans);

// Journal rows, oldest first: every cell as text (dates as yyyy-MM-dd
// HH:mm:ss), kJournalLeadingColumns and then the student columns' before
// values. `since` (yyyy-MM-dd) keeps the rows of that day and later, `id` the
// rows of one identity number. -1 on failure (SQLErrText says why).
long readJournal(Transaction& trans, const std::optional<std::string>& since,
                 const std::optional<std::string>& id, std::vector<PackedRow>& rows);

// The header names of readJournal's cells, in order.
std::vector<std::string> journalColumnNames();

}  // namespace zor

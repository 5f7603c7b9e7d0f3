#include "data/store/journal.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

#include "data/store/odbc.h"
#include "data/store/statement_batches.h"
#include "data/store/store_fault.h"
#include "data/store/transaction.h"
#include "data/tables/schema.h"

namespace zor {

namespace {

constexpr std::string_view kInserted = "新增";
constexpr std::string_view kUpdated = "修改";
constexpr std::string_view kDeleted = "删除";

std::string journal() { return quotedName(kJournalTable); }
std::string students() { return quotedName(studentTable().name); }
std::string peopleId() { return quotedName(studentTable().columns[col::kPeopleId].name); }

std::string beforeName(const Column& c) { return quotedName("原" + std::string(c.name)); }

// The journal's column list for a row with the values before, or without.
std::string columnList(bool withBefore) {
    std::string list = R"("时间", "操作员", "操作", )" + peopleId();
    if (withBefore)
        for (const Column& c : studentTable().columns) list.append(", ").append(beforeName(c));
    return list;
}

// `prefix` + each student column ("OLD."), joined, for the values before.
std::string beforeValues(std::string_view prefix) {
    std::string values;
    for (const Column& c : studentTable().columns)
        values.append(", ").append(prefix).append(quotedName(c.name));
    return values;
}

// A text as an SQL literal: in single quotes, each quote doubled.
std::string literal(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    return out.append("'");
}

std::string loginName() {
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_name ? pw->pw_name : std::to_string(getuid());
}

std::string tableDdl(const SqlDialect& dialect) {
    std::string ddl = "CREATE TABLE " + journal() + " (";
    // SQLite's rowid costs nothing; the server's numbers come from its
    // sequence a thousand at a time and need no index (only the listing
    // sorts by them), which a save of many rows would pay for row by row.
    ddl.append(dialect.isDeskFile() ? R"("序号" INTEGER PRIMARY KEY)"
                                    : R"("序号" BIGINT GENERATED ALWAYS AS IDENTITY (CACHE 1000))");
    ddl.append(
        R"(, "时间" TIMESTAMP NOT NULL, "操作员" VARCHAR(128), "操作" VARCHAR(10) NOT NULL, )");
    ddl.append(peopleId()).append(" VARCHAR(50)");
    for (const Column& c : studentTable().columns) {
        ddl.append(", ").append(beforeName(c));
        if (c.type == ColumnType::DateTime)
            ddl.append(" TIMESTAMP");
        else
            ddl.append(" VARCHAR(").append(std::to_string(c.width)).append(")");
    }
    return ddl.append(")");
}

// The server's functions: inserts and deletions by statement (their rows
// from the statement's transition table, one insert into the journal for all
// of them), updates by row, whose key may change.
std::vector<std::string> serverTriggers() {
    const std::string now = "LOCALTIMESTAMP(0), session_user, ";
    std::vector<std::string> ddl;
    ddl.push_back(
        "CREATE OR REPLACE FUNCTION zor_journal_rows() RETURNS trigger LANGUAGE plpgsql AS $$ "
        "BEGIN IF TG_OP = 'INSERT' THEN INSERT INTO " +
        journal() + " (" + columnList(false) + ") SELECT " + now + literal(kInserted) + ", n." +
        peopleId() + " FROM zor_new n; ELSE INSERT INTO " + journal() + " (" + columnList(true) +
        ") SELECT " + now + literal(kDeleted) + ", o." + peopleId() + beforeValues("o.") +
        " FROM zor_old o; END IF; RETURN NULL; END $$");
    ddl.push_back(
        "CREATE OR REPLACE FUNCTION zor_journal_row() RETURNS trigger LANGUAGE plpgsql AS $$ "
        "BEGIN INSERT INTO " +
        journal() + " (" + columnList(true) + ") VALUES (" + now + literal(kUpdated) + ", NEW." +
        peopleId() + beforeValues("OLD.") + "); RETURN NULL; END $$");
    for (const char* name : {"zor_journal_insert", "zor_journal_delete", "zor_journal_update"})
        ddl.push_back("DROP TRIGGER IF EXISTS " + std::string(name) + " ON " + students());
    ddl.push_back("CREATE TRIGGER zor_journal_insert AFTER INSERT ON " + students() +
                  " REFERENCING NEW TABLE AS zor_new FOR EACH STATEMENT EXECUTE FUNCTION "
                  "zor_journal_rows()");
    ddl.push_back("CREATE TRIGGER zor_journal_delete AFTER DELETE ON " + students() +
                  " REFERENCING OLD TABLE AS zor_old FOR EACH STATEMENT EXECUTE FUNCTION "
                  "zor_journal_rows()");
    ddl.push_back("CREATE TRIGGER zor_journal_update AFTER UPDATE ON " + students() +
                  " FOR EACH ROW EXECUTE FUNCTION zor_journal_row()");
    return ddl;
}

// The embedded store's triggers, the connection's own (TEMP), with the
// operator's name written in: SQLite knows no user of its own. The time is
// kept as the Julian day number of now in UTC, which costs the save a third
// of what a local date text made for each row does; readJournal turns it
// into local time. Inserts are journalled by the save (InsertJournal).
constexpr std::string_view kUpdateTrigger = "zor_journal_update";

std::string connectionNow() { return "julianday('now'), " + literal(loginName()) + ", "; }

std::vector<std::string> connectionTriggers() {
    const std::string now = connectionNow();
    const std::string on = " ON main." + students() + " BEGIN INSERT INTO " + journal();
    return {
        "CREATE TEMP TRIGGER IF NOT EXISTS " + std::string(kUpdateTrigger) + " AFTER UPDATE" + on +
            " (" + columnList(true) + ") VALUES (" + now + literal(kUpdated) + ", NEW." +
            peopleId() + beforeValues("OLD.") + "); END",
        "CREATE TEMP TRIGGER IF NOT EXISTS zor_journal_delete AFTER DELETE" + on + " (" +
            columnList(true) + ") VALUES (" + now + literal(kDeleted) + ", OLD." + peopleId() +
            beforeValues("OLD.") + "); END",
    };
}

}  // namespace

std::vector<std::string> journalDdl(const SqlDialect& dialect) {
    std::vector<std::string> ddl{tableDdl(dialect)};
    for (std::string& t : journalTriggersDdl(dialect)) ddl.push_back(std::move(t));
    return ddl;
}

std::vector<std::string> journalTriggersDdl(const SqlDialect& dialect) {
    if (dialect.isDeskFile()) return {};
    return serverTriggers();
}

bool makeJournal(Transaction& trans) {
    const std::vector<std::string> tables = trans.tableNames();
    if (trans.SQLCode != 0) return false;
    const bool kept = std::find(tables.begin(), tables.end(), kJournalTable) != tables.end();
    for (const std::string& sql :
         kept ? journalTriggersDdl(trans.dialect()) : journalDdl(trans.dialect()))
        if (trans.execute(sql) < 0) return false;
    return true;
}

bool startJournal(Transaction& trans) {
    if (!trans.dialect().isDeskFile()) return true;
    const ColumnType text[] = {ColumnType::String};
    std::vector<PackedRow> found;
    const SqlParam name[] = {{std::string(kJournalTable)}};
    if (trans.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", name, text,
                    found) < 0) {
        const ReadFailure failure = storeReadFailure(trans.dialect(), trans.SQLErrText);
        trans.setResult(false, failure.text, failure.details);
        return false;
    }
    if (found.empty()) return true;
    for (const std::string& sql : connectionTriggers())
        if (trans.execute(sql) < 0) return false;
    return true;
}

InsertJournal::InsertJournal(Transaction& trans) : trans_(trans) {
    if (!trans.dialect().isDeskFile()) return;
    // The connection journals when startJournal gave it its triggers.
    const ColumnType text[] = {ColumnType::String};
    std::vector<PackedRow> found;
    const SqlParam name[] = {{std::string(kUpdateTrigger)}};
    if (trans.query("SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND name = ?", name,
                    text, found) < 0)
        error_ = trans.SQLErrText;
    else if (!found.empty())
        row_ = "(" + connectionNow() + literal(kInserted) + ", ?)";
}

InsertJournal::~InsertJournal() = default;

bool InsertJournal::write(const RowBuffer& rows, std::span<const std::size_t> inserted, int idPos) {
    if (!error_.empty()) return false;
    if (row_.empty() || inserted.empty()) return true;
    odbc::Connection* conn = trans_.connection();
    if (!conn) {
        error_ = "数据库未连接";
        return false;
    }
    // Prepared again only when the number of rows changes; kept compiled by
    // the driver (statement_batches.h).
    if (!stmt_ || prepared_ != inserted.size()) {
        stmt_ = std::make_unique<odbc::Statement>(*conn);
        prepared_ = inserted.size();
        if (!stmt_->prepare(std::string(kKeptCompiledPrefix) + "INSERT INTO " + journal() + " (" +
                            columnList(false) + ") VALUES " + valueLists(inserted.size(), row_))) {
            error_ = stmt_->error();
            return false;
        }
    }
    std::vector<odbc::ParamView> params;
    params.reserve(inserted.size());
    for (const std::size_t r : inserted) params.push_back({rows.get(r, idPos)});
    if (stmt_->execute(params)) return true;
    error_ = stmt_->error();
    return false;
}

std::vector<std::string> journalColumnNames() {
    std::vector<std::string> names{"序号", "时间", "操作员", "操作",
                                   std::string(studentTable().columns[col::kPeopleId].name)};
    for (const Column& c : studentTable().columns) names.push_back("原" + std::string(c.name));
    return names;
}

long readJournal(Transaction& trans, const std::optional<std::string>& since,
                 const std::optional<std::string>& id, std::vector<PackedRow>& rows) {
    // The embedded store's times are Julian days in UTC (connectionTriggers).
    const bool julian = trans.dialect().isDeskFile();
    std::string list = columnList(true);
    if (julian) list.replace(0, list.find(','), R"(datetime("时间", 'localtime'))");
    std::string sql = "SELECT \"序号\", " + list + " FROM " + journal();
    std::vector<SqlParam> params;
    std::vector<std::string> conditions;
    if (since) {
        conditions.push_back(julian
                                 ? R"("时间" >= julianday(?, 'utc'))"
                                 : "\"时间\" >= " + std::string(trans.dialect().dateParameter()));
        params.push_back({*since, julian ? ColumnType::String : ColumnType::DateTime});
    }
    if (id) {
        conditions.push_back(peopleId() + " = ?");
        params.push_back({*id});
    }
    for (std::size_t i = 0; i < conditions.size(); ++i)
        sql.append(i ? " AND " : " WHERE ").append(conditions[i]);
    sql.append(" ORDER BY \"序号\"");
    std::vector<ColumnType> types{ColumnType::String,
                                  julian ? ColumnType::String : ColumnType::DateTime,
                                  ColumnType::String, ColumnType::String, ColumnType::String};
    for (const Column& c : studentTable().columns) types.push_back(c.type);
    return trans.query(sql, params, types, rows);
}

}  // namespace zor

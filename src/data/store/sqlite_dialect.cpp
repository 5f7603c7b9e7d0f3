// The embedded store: SQLite through its ODBC driver, one file per desk.
#include <array>

#include "data/store/sql_dialect.h"
#include "data/store/store_fault.h"

namespace zor {

namespace {

class SqliteDialect final : public SqlDialect {
  public:
    std::string_view name() const override { return "SQLite"; }

    // SQLite compares text by its bytes itself.
    std::string_view textCollation() const override { return ""; }
    // SQLite keeps any text in any column: the table's CHECK counts.
    bool enforcesTextWidths() const override { return false; }
    // SQLite locks the whole file for the writing transaction.
    std::string_view lockRowsClause() const override { return ""; }
    // SQLite keeps dates as text and would turn a CAST to TIMESTAMP into a number.
    std::string_view dateParameter() const override { return "?"; }
    MultiRowInsert multiRowInsert() const override { return MultiRowInsert::ValueLists; }
    bool writesFasterInKeyOrder() const override { return true; }

    // The driver's words (its SQLSTATE is a general one): those of
    // SQLITE_CONSTRAINT_PRIMARYKEY / _UNIQUE; of SQLITE_BUSY / SQLITE_LOCKED
    // once the driver's busy timeout ran out; of SQLITE_READONLY (a read-only
    // file, or a folder where no journal can be made), SQLITE_FULL,
    // SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_CANTOPEN and SQLITE_IOERR.
    StoreFault fault(std::string_view diagnostics) const override {
        static constexpr std::array<FaultSign, 11> kSigns{{
            {StoreFault::DuplicateKey, "UNIQUE constraint failed"},
            {StoreFault::DuplicateKey, "PRIMARY KEY must be unique"},
            {StoreFault::Busy, "database is locked"},
            {StoreFault::Busy, "database table is locked"},
            {StoreFault::ReadOnly, "readonly database"},
            {StoreFault::DiskFull, "database or disk is full"},
            {StoreFault::Damaged, "database disk image is malformed"},
            {StoreFault::NotOurs, "is not a database"},
            {StoreFault::MissingTable, "no such table"},
            {StoreFault::Gone, "unable to open database file"},
            {StoreFault::Gone, "disk I/O error"},
        }};
        return faultBySigns(diagnostics, kSigns);
    }

    // A save of every student (read, then written) stays in memory instead of
    // spilling pages before its commit. Only a help: a locked or damaged file
    // refusing it is found and told by the start-up check.
    SessionSettings sessionSettings() const override {
        return {"PRAGMA cache_size = -65536", false};
    }
    // The driver steps a query as its rows are fetched (StepAPI, see
    // connectStore).
    bool runsQueriesAsFetched() const override { return true; }
    std::string_view pageCacheQuery() const override { return "PRAGMA cache_size"; }
    bool isDeskFile() const override { return true; }

    // The file's header keeps the version.
    std::string_view versionTable() const override { return ""; }
    std::string versionQuery() const override { return "PRAGMA user_version"; }
    std::vector<std::string> versionMarking(int version) const override {
        return {"PRAGMA user_version = " + std::to_string(version)};
    }
    std::string upgradeLock() const override { return ""; }
};

}  // namespace

const SqlDialect& sqliteDialect() {
    static const SqliteDialect d;
    return d;
}

}  // namespace zor

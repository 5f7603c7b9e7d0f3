// The shared server: PostgreSQL through psqlODBC, several desks at once.
#include <array>

#include "data/store/sql_dialect.h"
#include "data/store/store_fault.h"

namespace zor {

namespace {

// How long a statement waits for rows another desk holds before it fails
// (the embedded store's driver waits 2 s for the file).
constexpr std::string_view kLockTimeout = "3s";
constexpr std::string_view kVersionTable = "zor_schema";

class PostgresDialect final : public SqlDialect {
  public:
    std::string_view name() const override { return "PostgreSQL"; }

    // The "C" collation compares by bytes, as the embedded store does.
    std::string_view textCollation() const override { return " COLLATE \"C\""; }
    // VARCHAR(n) counts the characters itself.
    bool enforcesTextWidths() const override { return true; }
    std::string_view lockRowsClause() const override { return " FOR UPDATE"; }
    // Without a CAST the server would take the parameter for text.
    std::string_view dateParameter() const override { return "CAST(? AS TIMESTAMP)"; }
    MultiRowInsert multiRowInsert() const override { return MultiRowInsert::ColumnArrays; }
    bool writesFasterInKeyOrder() const override { return false; }

    // By SQLSTATE: unique_violation; lock_not_available (lock_timeout),
    // deadlock_detected, serialization_failure; read_only_sql_transaction;
    // disk_full; data_corrupted, index_corrupted; undefined_table. A
    // connection that is gone: the class 08 (connection exception, psqlODBC's
    // 08S01 among them), the server's own shutdown (admin_shutdown,
    // crash_shutdown, cannot_connect_now), and the words libpq and psqlODBC use
    // when the socket closed under them.
    StoreFault fault(std::string_view diagnostics) const override {
        static constexpr std::array<FaultSign, 18> kSigns{{
            {StoreFault::DuplicateKey, "[23505]"},
            {StoreFault::Busy, "[55P03]"},
            {StoreFault::Busy, "[40P01]"},
            {StoreFault::Busy, "[40001]"},
            {StoreFault::ReadOnly, "[25006]"},
            {StoreFault::DiskFull, "[53100]"},
            {StoreFault::Damaged, "[XX001]"},
            {StoreFault::Damaged, "[XX002]"},
            {StoreFault::MissingTable, "[42P01]"},
            {StoreFault::ConnectionLost, "[08"},
            {StoreFault::ConnectionLost, "[57P01]"},
            {StoreFault::ConnectionLost, "[57P02]"},
            {StoreFault::ConnectionLost, "[57P03]"},
            {StoreFault::ConnectionLost, "server closed the connection"},
            {StoreFault::ConnectionLost, "no connection to the server"},
            {StoreFault::ConnectionLost, "could not send data"},
            {StoreFault::ConnectionLost, "connection dead"},
            {StoreFault::ConnectionLost, "terminating connection"},
        }};
        return faultBySigns(diagnostics, kSigns);
    }

    // A desk waits a few seconds at most for rows another desk is saving.
    SessionSettings sessionSettings() const override {
        return {"SET lock_timeout = '" + std::string(kLockTimeout) + "'", true};
    }
    bool runsQueriesAsFetched() const override { return false; }
    std::string_view pageCacheQuery() const override { return ""; }
    bool isDeskFile() const override { return false; }

    std::string_view versionTable() const override { return kVersionTable; }
    std::string versionQuery() const override {
        return "SELECT MAX(version) FROM " + std::string(kVersionTable);
    }
    std::vector<std::string> versionMarking(int version) const override {
        const std::string table(kVersionTable);
        return {"CREATE TABLE IF NOT EXISTS " + table + " (version INTEGER NOT NULL)",
                "DELETE FROM " + table,
                "INSERT INTO " + table + " (version) VALUES (" + std::to_string(version) + ")"};
    }
    // Held until the upgrade's transaction ends.
    std::string upgradeLock() const override {
        return "SELECT pg_advisory_xact_lock(hashtext('" + std::string(kVersionTable) + "'))";
    }
};

}  // namespace

const SqlDialect& postgresDialect() {
    static const PostgresDialect d;
    return d;
}

}  // namespace zor

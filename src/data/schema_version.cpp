#include "data/schema_version.h"

#include <algorithm>
#include <charconv>

#include "data/schema.h"
#include "data/schema_upgrades.h"
#include "data/store_fault.h"
#include "data/transaction.h"
#include "data/transaction_scope.h"

namespace zor {

namespace {

// The return value says whether the list of tables could be read, `holds` whether the table is in
// it. The list alone cannot show a failed read, which would look like a missing table, so SQLCode
// is checked as well.
bool holdsTable(Transaction& trans, std::string_view table, bool& holds) {
    const std::vector<std::string> names = trans.tableNames();
    holds = std::find(names.begin(), names.end(), table) != names.end();
    return trans.SQLCode == 0;
}

// The one number a query gives; 0 when it gives none (an empty table, NULL).
bool queryNumber(Transaction& trans, const std::string& sql, int& number) {
    // Asked for as text and parsed here, so that a value that is no whole number is noticed.
    const ColumnType text[] = {ColumnType::String};
    std::vector<PackedRow> rows;
    if (trans.query(sql, {}, text, rows) < 0) return false;
    number = 0;
    if (rows.empty() || !rows[0].get(0)) return true;
    const std::string_view digits = *rows[0].get(0);
    // The whole text must be used up: "12" gives 12, while "12a" stops at the letter and is
    // refused, as is a number too large for an int.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error == std::errc() && end == digits.data() + digits.size()) return true;
    trans.setResult(false, "数据库的版本号无法识别：" + std::string(digits));
    return false;
}

// The words for a version that could not be read: a store another program
// holds or a damaged file as the start-up check says them.
std::string unreadableVersionText(const std::string& diagnostics) {
    const StoreFault fault = storeFault(diagnostics);
    if (fault == StoreFault::Busy) return std::string(kLockedAtStartMessage);
    if (fault == StoreFault::Damaged) return std::string(kDamagedMessage);
    return "无法读取数据库的版本：" + diagnostics;
}

// Returns false so that callers can return its result directly. An empty `step` means that the
// failure belongs to no single step. The old SQLErrText goes into the new text before setResult
// replaces the result.
bool failUpgrade(Transaction& trans, int from, int to, std::string_view step) {
    std::string text =
        "数据库无法从版本 " + std::to_string(from) + " 升级到版本 " + std::to_string(to);
    if (!step.empty()) text.append("（").append(step).append("）");
    text.append("，数据库未作任何改动：").append(storeFailureText(trans.SQLErrText));
    trans.setResult(false, text);
    return false;
}

// Makes another desk's upgrade of the same server wait until this one ends.
// The embedded store locks its file for the first write.
bool lockForUpgrade(Transaction& trans) {
    if (trans.dialect() != Dialect::PostgreSql) return true;
    // The server frees this lock itself when the transaction commits or rolls back, so there is no
    // unlock call. It needs an open transaction to last beyond this one statement.
    return trans.execute("SELECT pg_advisory_xact_lock(hashtext('" +
                         std::string(kSchemaVersionTable) + "'))") >= 0;
}

// Needs an open transaction on the server: a failure between the DELETE and the INSERT would
// otherwise leave an empty table, which reads as version 0.
bool writeSchemaVersion(Transaction& trans, int version) {
    for (const std::string& sql : schemaVersionMarking(trans.dialect(), version))
        if (trans.execute(sql) < 0) return false;
    return true;
}

}  // namespace

bool readSchemaVersion(Transaction& trans, int& version) {
    if (trans.dialect() != Dialect::PostgreSql)
        return queryNumber(trans, "PRAGMA user_version", version);
    // The table is looked up before it is queried because a SELECT on a missing table is an error,
    // and in PostgreSQL an error spoils the transaction that upgradeSchema has open.
    bool kept = false;
    if (!holdsTable(trans, kSchemaVersionTable, kept)) return false;
    if (!kept) {
        version = 0;
        return true;
    }
    return queryNumber(trans, "SELECT MAX(version) FROM " + std::string(kSchemaVersionTable),
                       version);
}

std::vector<std::string> schemaVersionMarking(Dialect dialect, int version) {
    const std::string number = std::to_string(version);
    if (dialect != Dialect::PostgreSql) return {"PRAGMA user_version = " + number};
    const std::string table(kSchemaVersionTable);
    // Deleting before inserting leaves one row, whichever version was there before.
    return {"CREATE TABLE IF NOT EXISTS " + table + " (version INTEGER NOT NULL)",
            "DELETE FROM " + table, "INSERT INTO " + table + " (version) VALUES (" + number + ")"};
}

std::string newerStoreText(int storeVersion, int programVersion) {
    return "数据库的版本为 " + std::to_string(storeVersion) + "，比本程序所用的版本 " +
           std::to_string(programVersion) +
           " 新：它已由较新的 zor 升级过，本程序不能使用它。请改用新版的 zor。";
}

bool upgradeSchema(Transaction& trans) { return upgradeSchema(trans, schemaUpgrades()); }

bool upgradeSchema(Transaction& trans, std::span<const SchemaUpgrade> steps) {
    // A step's index is the version it starts from: steps[0] leads from 0 to 1, so five steps make
    // the current version 5. Steps may therefore be added at the end, not removed or reordered.
    const int current = static_cast<int>(steps.size());
    int version = 0;
    if (!readSchemaVersion(trans, version)) {
        const std::string diagnostics = trans.SQLErrText;
        trans.setResult(false, unreadableVersionText(diagnostics), diagnostics);
        return false;
    }
    if (version == current) return true;
    if (version > current) {
        trans.setResult(false, newerStoreText(version, current));
        return false;
    }
    TransactionScope scope(trans);
    // Read again under the lock: another desk may have upgraded meanwhile.
    if (!scope.begun() || !lockForUpgrade(trans) || !readSchemaVersion(trans, version))
        return failUpgrade(trans, version, current, {});
    if (version > current) {
        trans.setResult(false, newerStoreText(version, current));
        return false;
    }
    if (version == current) return scope.commit();
    const int from = version;
    // A store without the student table has nothing to convert: the loop below is skipped and the
    // store is only marked with the current version.
    bool tables = false;
    if (!holdsTable(trans, studentTable().name, tables))
        return failUpgrade(trans, from, current, {});
    // With five steps and a store at version 3, steps[3] and steps[4] run. The first failing step
    // ends the upgrade.
    for (int v = version; tables && v < current; ++v) {
        const SchemaUpgrade& step = steps[static_cast<std::size_t>(v)];
        if (!step.apply(trans)) return failUpgrade(trans, from, current, step.what);
    }
    // The number is written in the same transaction as the steps, so that structure and version
    // change together or not at all.
    if (!writeSchemaVersion(trans, current) || !scope.commit())
        return failUpgrade(trans, from, current, {});
    return true;
}

}  // namespace zor

#include "data/store/schema_version.h"

#include <algorithm>
#include <charconv>

#include "data/store/journal.h"
#include "data/store/schema_upgrades.h"
#include "data/store/store_fault.h"
#include "data/store/table_ddl.h"
#include "data/store/transaction.h"
#include "data/store/transaction_scope.h"
#include "data/tables/schema.h"

namespace zor {

namespace {

bool holdsTable(Transaction& trans, std::string_view table, bool& holds) {
    const std::vector<std::string> names = trans.tableNames();
    holds = std::find(names.begin(), names.end(), table) != names.end();
    return trans.SQLCode == 0;
}

// The one number a query gives; 0 when it gives none (an empty table, NULL).
bool queryNumber(Transaction& trans, const std::string& sql, int& number) {
    const ColumnType text[] = {ColumnType::String};
    std::vector<PackedRow> rows;
    if (trans.query(sql, {}, text, rows) < 0) return false;
    number = 0;
    if (rows.empty() || !rows[0].get(0)) return true;
    const std::string_view digits = *rows[0].get(0);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error == std::errc() && end == digits.data() + digits.size()) return true;
    trans.setResult(false, "数据库的版本号无法识别：" + std::string(digits));
    return false;
}

// The words for a version that could not be read: a store another program
// holds or a damaged file as the start-up check says them.
std::string unreadableVersionText(const SqlDialect& dialect, const std::string& diagnostics) {
    const StoreFault fault = dialect.fault(diagnostics);
    if (fault == StoreFault::Busy) return std::string(kLockedAtStartMessage);
    if (fault == StoreFault::Damaged) return std::string(kDamagedMessage);
    return "无法读取数据库的版本：" + diagnostics;
}

// `busy`: the store was busy (another desk's upgrade or save), worth one more try.
bool failUpgrade(Transaction& trans, int from, int to, std::string_view step, bool& busy) {
    // A failed commit holds the operator's words, the driver's apart.
    const std::string diagnostics =
        trans.SQLErrDetails.empty() ? trans.SQLErrText : trans.SQLErrDetails;
    busy = trans.dialect().fault(diagnostics) == StoreFault::Busy;
    std::string text =
        "数据库无法从版本 " + std::to_string(from) + " 升级到版本 " + std::to_string(to);
    if (!step.empty()) text.append("（").append(step).append("）");
    text.append("，数据库未作任何改动：").append(storeFailureText(trans.dialect(), diagnostics));
    trans.setResult(false, text);
    return false;
}

// Makes another desk's upgrade of the same server wait until this one ends.
// The embedded store locks its file for the first write.
bool lockForUpgrade(Transaction& trans) {
    const std::string lock = trans.dialect().upgradeLock();
    return lock.empty() || trans.execute(lock) >= 0;
}

bool writeSchemaVersion(Transaction& trans, int version) {
    for (const std::string& sql : trans.dialect().versionMarking(version))
        if (trans.execute(sql) < 0) return false;
    return true;
}

}  // namespace

bool readSchemaVersion(Transaction& trans, int& version) {
    const SqlDialect& dialect = trans.dialect();
    // A table that keeps it may not be there yet: a failed read would end the
    // server's transaction.
    if (!dialect.versionTable().empty()) {
        bool kept = false;
        if (!holdsTable(trans, dialect.versionTable(), kept)) return false;
        if (!kept) {
            version = 0;
            return true;
        }
    }
    return queryNumber(trans, dialect.versionQuery(), version);
}

std::string newerStoreText(int storeVersion, int programVersion) {
    return "数据库的版本为 " + std::to_string(storeVersion) + "，比本程序所用的版本 " +
           std::to_string(programVersion) +
           " 新：它已由较新的 zor 升级过，本程序不能使用它。请改用新版的 zor。";
}

bool upgradeSchema(Transaction& trans) { return upgradeSchema(trans, schemaUpgrades()); }

namespace {

// One attempt of upgradeSchema; `busy` tells a failure worth another.
bool upgradeOnce(Transaction& trans, std::span<const SchemaUpgrade> steps, bool& busy) {
    const int current = static_cast<int>(steps.size());
    int version = 0;
    if (!readSchemaVersion(trans, version)) {
        const std::string diagnostics = trans.SQLErrText;
        trans.setResult(false, unreadableVersionText(trans.dialect(), diagnostics), diagnostics);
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
        return failUpgrade(trans, version, current, {}, busy);
    if (version > current) {
        trans.setResult(false, newerStoreText(version, current));
        return false;
    }
    if (version == current) return scope.commit();
    const int from = version;
    bool students = false, departments = false;
    if (!holdsTable(trans, studentTable().name, students) ||
        !holdsTable(trans, departmentTable().name, departments))
        return failUpgrade(trans, from, current, {}, busy);
    // A new server database gets today's layout whole, under the lock; a journal
    // kept from dropped tables gets its triggers again.
    if (!students && !departments && !trans.dialect().isDeskFile()) {
        for (const std::string& ddl : schemaDdl(trans.dialect()))
            if (trans.execute(ddl) < 0) return failUpgrade(trans, from, current, {}, busy);
        if (!makeJournal(trans)) return failUpgrade(trans, from, current, {}, busy);
    }
    for (int v = version; students && v < current; ++v) {
        const SchemaUpgrade& step = steps[static_cast<std::size_t>(v)];
        if (!step.apply(trans)) return failUpgrade(trans, from, current, step.what, busy);
    }
    if (!writeSchemaVersion(trans, current) || !scope.commit())
        return failUpgrade(trans, from, current, {}, busy);
    return true;
}

}  // namespace

bool upgradeSchema(Transaction& trans, std::span<const SchemaUpgrade> steps) {
    // Two programs upgrading one embedded file at once: the second one's write
    // meets the first one's lock at once (SQLite waits for no lock while it
    // holds a read); tried again, it finds the store upgraded.
    bool busy = false;
    return upgradeOnce(trans, steps, busy) || (busy && upgradeOnce(trans, steps, busy));
}

}  // namespace zor

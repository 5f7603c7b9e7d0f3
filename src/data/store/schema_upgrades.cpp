#include "data/store/schema_upgrades.h"

#include <array>
#include <string>

#include "data/store/journal.h"
#include "data/store/table_ddl.h"
#include "data/store/transaction.h"
#include "data/tables/schema.h"

namespace zor {

namespace {

// 0 -> 1: the store learns to keep its version. The layout is that of version
// 0; marking the store (done after every step) is all there is to it.
bool keepVersion(Transaction&) { return true; }

// 1 -> 2: the journal of who stored, changed or deleted a student (journal.h).
bool addJournal(Transaction& trans) {
    for (const std::string& sql : journalDdl(trans.dialect()))
        if (trans.execute(sql) < 0) return false;
    return true;
}

constexpr std::array kUpgrades{
    SchemaUpgrade{"数据库开始记录自己的版本", keepVersion},
    SchemaUpgrade{"建立操作日志表", addJournal},
};

}  // namespace

std::span<const SchemaUpgrade> schemaUpgrades() { return kUpgrades; }

std::vector<std::string> newStoreDdl(const SqlDialect& dialect) {
    std::vector<std::string> ddl = schemaDdl(dialect);
    for (std::string& journal : journalDdl(dialect)) ddl.push_back(std::move(journal));
    return ddl;
}

int currentSchemaVersion() { return static_cast<int>(kUpgrades.size()); }

}  // namespace zor

/*
 * Supplies the SQL wording that dialects share unless they override it, and matches the product
 * name a driver reports to one of the two dialects.
 */
#include "data/store/sql_dialect.h"

#include "data/tables/schema.h"

namespace zor {

std::string SqlDialect::quoted(std::string_view identifier) const { return quotedName(identifier); }

std::string SqlDialect::savepoint(std::string_view name) const {
    return "SAVEPOINT " + std::string(name);
}

std::string SqlDialect::rollbackToSavepoint(std::string_view name) const {
    return "ROLLBACK TO " + std::string(name);
}

std::string SqlDialect::releaseSavepoint(std::string_view name) const {
    return "RELEASE " + std::string(name);
}

std::string SqlDialect::pageCacheSetting(std::string_view size) const {
    return std::string(pageCacheQuery()) + " = " + std::string(size);
}

const SqlDialect* dialectOfDbms(std::string_view dbmsName) {
    // A case-sensitive prefix is enough, so "SQLite3" still finds SQLite.
    for (const SqlDialect* d : {&sqliteDialect(), &postgresDialect()})
        if (dbmsName.starts_with(d->name())) return d;
    return nullptr;
}

std::string unknownStoreText(std::string_view dbmsName) {
    return "本程序不支持数据源 zor 所连接的数据库“" + std::string(dbmsName) +
           "”：只能使用本地数据库（SQLite）或数据库服务器（PostgreSQL）。";
}

}  // namespace zor

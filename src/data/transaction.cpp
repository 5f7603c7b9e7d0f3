/*
 * A Transaction that reaches no database: connecting, beginning and committing report false,
 * statements and queries report -1 and leave the caller's rows untouched, and the table list is
 * empty. SQLCA() hands every caller the same instance, built on first use. prepareLocaleForOdbc()
 * does act, setting the whole process's locale from the environment.
 */
#include "data/transaction.h"

#include <clocale>

namespace zor {
namespace odbc {
class Environment {};
class Connection {};
}  // namespace odbc

Transaction::Transaction() = default;
Transaction::~Transaction() = default;
std::string Transaction::connectString() const { return {}; }
bool Transaction::connect() { return false; }
void Transaction::disconnect() {}
bool Transaction::isConnected() const { return false; }
bool Transaction::begin() { return false; }
bool Transaction::commit() { return false; }
void Transaction::rollback() {}
long Transaction::execute(std::string_view, std::span<const SqlParam>) { return -1; }
long Transaction::query(std::string_view, std::span<const SqlParam>, std::span<const ColumnType>,
                        std::vector<PackedRow>&) {
    return -1;
}
std::vector<std::string> Transaction::tableNames() { return {}; }
Transaction& SQLCA() {
    static Transaction t;
    return t;
}
void prepareLocaleForOdbc() { std::setlocale(LC_ALL, ""); }
}  // namespace zor

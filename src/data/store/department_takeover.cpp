/*
 * Reads the stored department names into a set and inserts those missing from it, the read and the
 * inserts sharing one transaction. The commit is reached only when every insert worked, and ok is
 * set after it.
 */
#include "data/store/department_takeover.h"

#include <array>
#include <unordered_set>

#include "data/store/transaction.h"
#include "data/store/transaction_scope.h"
#include "data/tables/schema.h"

namespace zor {

DepartmentsAdded addMissingDepartments(Transaction& trans, std::span<const std::string> names) {
    DepartmentsAdded out;
    const Table& t = departmentTable();
    const std::string column = quotedName(t.columns[0].name);
    const std::string table = quotedName(t.name);
    std::unordered_set<std::string> held;
    const std::array<ColumnType, 1> types{ColumnType::String};
    TransactionScope scope(trans);
    if (!scope.begun()) {
        out.reason = trans.SQLErrText;
        return out;
    }
    if (trans.query("SELECT " + column + " FROM " + table, {}, types,
                    [&](std::span<const TextView> row) {
                        if (row[0]) held.emplace(*row[0]);
                    }) < 0) {
        out.reason = trans.SQLErrText;
        return out;
    }
    const std::string insert = "INSERT INTO " + table + " (" + column + ") VALUES (?)";
    for (const std::string& name : names) {
        // A name joins held as it is passed on to the insert, so a repeat is skipped too: with B
        // stored, the names A, B, A insert A once. Blanks are tested first and never enter the
        // set.
        if (isBlank(name) || !held.insert(name).second) continue;
        const std::array<SqlParam, 1> value{SqlParam{name, ColumnType::String}};
        if (trans.execute(insert, value) < 0) {
            out.reason = "系“" + name + "”无法存入表2：" + trans.SQLErrText;
            return out;
        }
        ++out.added;
    }
    if (!scope.commit()) {
        out.reason = trans.SQLErrText;
        // The inserts counted so far were not committed.
        out.added = 0;
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace zor

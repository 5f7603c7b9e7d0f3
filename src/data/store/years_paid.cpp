#include "data/store/years_paid.h"

#include <unordered_map>
#include <vector>

#include "data/store/odbc.h"
#include "data/store/statement_batches.h"
#include "data/store/store_fault.h"
#include "data/store/transaction.h"
#include "data/tables/schema.h"

namespace zor {

namespace {

bool hasValueToWrite(const RowBuffer& rows, std::size_t r) {
    switch (rows.state(r)) {
        case RowState::New:          // never given a value: no number either
        case RowState::NewModified:  // inserted with its value by the same save
            return false;
        case RowState::Unchanged:  // the stored value is the one in hand
            return false;
        case RowState::Changed:
            // The update of the view kept the stored value, which it found as fetched.
            return rows.get(r, col::kYearsPaid) != rows.original(r, col::kYearsPaid);
    }
    return false;
}

// UPDATE "表1" SET "缴费年限" = v.column1 FROM (VALUES (?, ?), ...) AS v
// WHERE "表1"."身份证号" = v.column2
std::string statement(std::size_t rows) {
    const Table& t = studentTable();
    const std::string table = quotedName(t.name);
    return "UPDATE " + table + " SET " + quotedName(t.columns[col::kYearsPaid].name) +
           " = v.column1 FROM (VALUES " + valueLists(rows, 2) + ") AS v WHERE " + table + "." +
           quotedName(t.columns[col::kPeopleId].name) + " = v.column2";
}

}  // namespace

bool writeYearsPaid(const RowBuffer& rows, Transaction& trans, WriteFailure& failure) {
    // The last row of each number, in the order the rows stand.
    std::unordered_map<std::string_view, std::size_t> lastOfNumber;
    std::vector<std::size_t> order;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        if (!hasValueToWrite(rows, r)) continue;
        const TextView number = rows.get(r, col::kPeopleId);
        if (!number) continue;  // matches no stored row
        const auto [at, fresh] = lastOfNumber.emplace(*number, order.size());
        if (fresh)
            order.push_back(r);
        else
            order[at->second] = r;
    }
    if (order.empty()) return true;
    odbc::Connection* conn = trans.connection();
    if (!conn) {
        failure = {"数据库未连接", {}};
        return false;
    }
    const std::size_t per = rowsPerStatement(2);
    std::unique_ptr<odbc::Statement> stmt;
    std::size_t prepared = 0;
    std::vector<odbc::ParamView> params;
    for (std::size_t first = 0; first < order.size(); first += per) {
        const std::size_t count = std::min(per, order.size() - first);
        if (!stmt || prepared != count) {
            stmt = std::make_unique<odbc::Statement>(*conn);
            prepared = count;
            if (!stmt->prepare(statement(count))) {
                failure = storeWriteFailure(trans.dialect(), stmt->error());
                return false;
            }
        }
        params.clear();
        for (std::size_t i = first; i < first + count; ++i) {
            params.push_back({rows.get(order[i], col::kYearsPaid)});
            params.push_back({rows.get(order[i], col::kPeopleId)});
        }
        if (!stmt->execute(params)) {
            failure = storeWriteFailure(trans.dialect(), stmt->error());
            return false;
        }
    }
    return true;
}

}  // namespace zor

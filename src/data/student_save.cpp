#include "data/student_save.h"

#include "data/odbc.h"
#include "data/schema.h"
#include "data/transaction.h"

namespace zor {

std::optional<std::string> requiredFieldMessage(const ViewDef& form, const RowBuffer& rows) {
    for (std::size_t c = 0; c < form.columns.size(); ++c) {
        const ViewColumn& column = form.columns[c];
        if (column.labelColour != kNavy) continue;
        for (std::size_t r = 0; r < rows.rowCount(); ++r) {
            if (!isBlank(rows.get(r, int(c)))) continue;
            std::string message = "字段<";
            message.append(column.label).append(">，不可为空，请重新录入。");
            return message;
        }
    }
    return std::nullopt;
}

namespace {

constexpr std::string_view kYearsPaidStatement =
    "UPDATE \"表1\" SET \"缴费年限\" = ? WHERE \"身份证号\" = ?";

// The 缴费年限 of every row, one prepared statement for all rows.
bool writeYearsPaid(const RowBuffer& rows, odbc::Connection& conn, std::string& error) {
    odbc::Statement stmt(conn);
    if (!stmt.prepare(kYearsPaidStatement)) {
        error = stmt.error();
        return false;
    }
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        const odbc::ParamView params[] = {{rows.get(r, col::kJiaofei)},
                                          {rows.get(r, col::kShenfenzheng)}};
        if (!stmt.execute(params)) {
            error = stmt.error();
            return false;
        }
    }
    return true;
}

}  // namespace

StoreResult storeEntryRows(DataView& entry, Transaction& trans) {
    StoreResult result = writeEntryRows(entry, trans);
    if (result.ok) entry.rows().acceptUpdate();
    return result;
}

StoreResult writeEntryRows(DataView& entry, Transaction& trans) {
    StoreResult result;
    odbc::Connection* conn = trans.connection();
    if (!conn || !trans.begin()) {
        result.reason = trans.SQLErrText;
        return result;
    }
    if (!entry.writePending()) {
        result.reason = trans.SQLErrText;
        trans.rollback();
        return result;
    }
    if (!writeYearsPaid(entry.rows(), *conn, result.reason)) {
        trans.rollback();
        trans.setResult(false, result.reason);
        return result;
    }
    if (!trans.commit()) {
        result.reason = trans.SQLErrText;
        trans.rollback();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace zor

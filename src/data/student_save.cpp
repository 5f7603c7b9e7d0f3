#include "data/student_save.h"

#include "data/database_backup.h"
#include "data/odbc.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "data/transaction_scope.h"
#include "data/write_failure.h"

namespace zor {

std::optional<std::string> requiredFieldMessage(const ViewDef& form, const RowBuffer& rows) {
    for (std::size_t c = 0; c < form.columns.size(); ++c) {
        const ViewColumn& column = form.columns[c];
        if (!column.required) continue;
        for (std::size_t r = 0; r < rows.rowCount(); ++r) {
            if (!isBlank(rows.get(r, static_cast<int>(c)))) continue;
            std::string message = "字段<";
            message.append(column.label).append(">，不可为空，请重新录入。");
            return message;
        }
    }
    return std::nullopt;
}

namespace {

// UPDATE "表1" SET "缴费年限" = ? WHERE "身份证号" = ?
std::string yearsPaidStatement() {
    const Table& t = studentTable();
    const auto column = [&](int c) {
        return quotedName(t.columns[static_cast<std::size_t>(c)].name);
    };
    return "UPDATE " + quotedName(t.name) + " SET " + column(col::kYearsPaid) + " = ? WHERE " +
           column(col::kPeopleId) + " = ?";
}

// The 缴费年限 of every row, one prepared statement for all rows.
bool writeYearsPaid(const DataView& entry, Transaction& trans, WriteFailure& failure) {
    const RowBuffer& rows = entry.rows();
    odbc::Statement stmt(*trans.connection());
    if (!stmt.prepare(yearsPaidStatement())) {
        failure = storeWriteFailure(stmt.error());
        return false;
    }
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        const odbc::ParamView params[] = {{rows.get(r, col::kYearsPaid)},
                                          {rows.get(r, col::kPeopleId)}};
        if (!stmt.execute(params)) {
            const std::size_t row[] = {r};
            failure = rowsWriteFailure(entry.def(), rows, row, stmt.error(), trans, {});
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
    // Before the transaction: the copy cannot be made inside one.
    if (const BackupResult backup = backupBeforeDeleting(trans, entry.rows().deletedCount());
        !backup.ok) {
        result.reason = backup.error;
        return result;
    }
    TransactionScope scope(trans);
    if (scope.begun() && entry.writePending()) {
        WriteFailure failure;
        if (writeYearsPaid(entry, trans, failure))
            result.ok = scope.commit();
        else
            trans.setResult(false, failure.text, failure.details);
    }
    if (!result.ok) {
        result.reason = trans.SQLErrText;
        result.details = trans.SQLErrDetails;
    }
    return result;
}

}  // namespace zor

/*
 * Checks the entry form for blank required cells and saves its rows in one transaction: first the
 * view's pending writes, then the 缴费年限 statement, then the commit. A failure at any of these steps
 * rolls back and returns the reason.
 */
#include "data/student_save.h"

#include "data/odbc.h"
#include "data/pending_writer.h"
#include "data/schema.h"
#include "data/transaction.h"
#include "data/years_paid.h"

namespace zor {

std::optional<std::string> requiredFieldMessage(const ViewDef& form, const RowBuffer& rows) {
    // Columns are the outer loop, so form order decides which field is named: a blank in column 1
    // of the last row is reported before one in column 3 of the first.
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

StoreResult storeEntryRows(DataView& entry, Transaction& trans) {
    StoreResult result = writeEntryRows(entry, trans);
    // Accepted only after the commit; callers of writeEntryRows must do this themselves.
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
    // The rows it inserts carry their 缴费年限; the statement then writes the others.
    PendingWrite what;
    what.alsoWritten = {col::kJiaofei};
    if (!entry.writePending(what)) {
        result.reason = trans.SQLErrText;
        trans.rollback();
        return result;
    }
    // Runs before the commit, so a failure here also undoes the view's writes.
    if (!writeYearsPaid(entry.rows(), trans, result.reason)) {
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

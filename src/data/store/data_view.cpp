#include "data/store/views.h"

#include <memory>
#include <optional>

#include "data/rows/chinese_order.h"
#include "data/store/block_fetch.h"
#include "data/store/copy_rows.h"
#include "data/store/page_cache_scope.h"
#include "data/store/pending_writer.h"
#include "data/store/transaction.h"
#include "data/store/transaction_scope.h"
#include "data/store/write_failure.h"

namespace zor {

DataView::DataView(const ViewDef& def)
    : def_(&def), rows_(std::make_shared<RowBuffer>(static_cast<int>(def.columns.size()))) {}

int DataView::columnPosition(std::string_view columnName) const {
    const ViewColumn* c = def_->find(columnName);
    return c ? static_cast<int>(c - def_->columns.data()) : -1;
}

TextView DataView::item(std::size_t row, std::string_view columnName) const {
    const int pos = columnPosition(columnName);
    if (pos < 0 || row >= rows_->rowCount()) return std::nullopt;
    return rows_->get(row, pos);
}

bool DataView::setItem(std::size_t row, std::string_view columnName, TextView value) {
    const int pos = columnPosition(columnName);
    if (pos < 0 || row >= rows_->rowCount()) return false;
    rows_->set(row, pos, value);
    return true;
}

long DataView::retrieve(std::span<const std::string> arguments) {
    std::vector<PackedRow> fetched;
    const long n = fetch(arguments, fetched);
    if (n < 0)
        rows_->reset();
    else
        rows_->replaceWithFetched(std::move(fetched));
    return n;
}

long DataView::fetch(std::span<const std::string> arguments, std::vector<PackedRow>& fetched,
                     WorkProgress* progress) {
    if (!trans_) return -1;
    std::vector<SqlParam> params(static_cast<std::size_t>(def_->argumentCount));
    for (std::size_t i = 0; i < params.size() && i < arguments.size(); ++i)
        params[i].value = arguments[i];
    std::vector<ColumnType> types;
    for (const auto& c : def_->columns)
        types.push_back(def_->table->columns[static_cast<std::size_t>(c.column)].type);

    // One statement is one read on either store, ended with its cursor (an
    // open read would block another process's commit). Outside a transaction
    // the embedded store's driver steps the statement as the rows are fetched
    // instead of first copying its whole result.
    long n = -1;
    // A whole list on the server comes as one COPY; one it could not read is
    // read again through ODBC, which says why.
    if (def_->argumentCount == 0) {
        const auto pack = [&fetched](std::span<const TextView> cells) {
            fetched.emplace_back(cells);
        };
        switch (copyRowsOut(*trans_, def_->select, types, pack, progress, n)) {
            case CopyOutcome::Done:
                trans_->setResult(true);
                break;
            case CopyOutcome::Stopped:
                trans_->setResult(false, odbc::kFetchStopped);
                return -1;
            case CopyOutcome::NotTried:
            case CopyOutcome::Failed:
                fetched.clear();
                n = -1;
        }
    }
    if (n < 0) {
        // A list read outside a transaction passes through the file's pages once.
        std::optional<PageCacheScope> cache;
        if (!trans_->inTransaction()) cache.emplace(*trans_, kSinglePassCacheKib);
        n = trans_->query(def_->select, params, types, fetched, progress);
    }
    if (n < 0) return -1;
    // The same order on every back end, whatever its own order of texts.
    sortChinese(fetched, def_->chineseOrder, def_->tieOrder);
    return n;
}

bool DataView::writePending() { return write(false); }

bool DataView::writePendingDeletions() { return write(true); }

bool DataView::write(bool deletionsOnly) {
    PendingWrite what;
    what.deletionsOnly = deletionsOnly;
    return writePending(what);
}

bool DataView::writePending(const PendingWrite& what) {
    if (!trans_ || !trans_->connection()) {
        if (trans_) trans_->setResult(false, "数据库未连接");
        return false;
    }
    if (!def_->updatable()) {
        trans_->setResult(false, "视图 " + std::string(def_->name) + " 不写入数据库");
        return false;
    }
    WriteFailure failure;
    const bool ok = writePendingRows(*def_, *rows_, *trans_, what, failure);
    trans_->setResult(ok, failure.text, failure.details);
    return ok;
}

int DataView::update() {
    if (!trans_) return -1;
    TransactionScope scope(*trans_);
    if (!scope.begun() || !writePending() || !scope.commit()) return -1;
    rows_->acceptUpdate();
    return 1;
}

}  // namespace zor

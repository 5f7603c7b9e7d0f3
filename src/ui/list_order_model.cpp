#include "ui/list_order_model.h"

#include "data/chinese_order.h"
#include "data/pinyin_initials.h"
#include "data/schema.h"
#include "ui/row_buffer_model.h"

namespace zor {

ListOrderModel::ListOrderModel(RowBufferModel* rows, QObject* parent)
    : QSortFilterProxyModel(parent), rows_(rows) {
    // An edited row stays where it is: the operator is looking at it.
    setDynamicSortFilter(false);
    setSourceModel(rows);
    const auto& columns = rows->view().def().columns;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].column == col::kName) nameColumn_ = int(c);
    connect(rows, &QAbstractItemModel::modelReset, this, &ListOrderModel::forgetKeys);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &ListOrderModel::forgetKeys);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &ListOrderModel::forgetKeys);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &ListOrderModel::forgetKeys);
    connect(rows, &QAbstractItemModel::dataChanged, this, &ListOrderModel::forgetKeys);
}

int ListOrderModel::allCount() const { return rows_->rowCount(); }

void ListOrderModel::setFindText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == find_) return;
    find_ = trimmed;
    // Letters alone may be initials: "zs" finds 张三.
    findInitials_.clear();
    bool letters = !find_.isEmpty();
    for (const QChar ch : find_) letters = letters && ch.isLetter() && ch.unicode() < 0x80;
    if (letters) findInitials_ = find_.toLower().toStdString();
    invalidateRowsFilter();
}

void ListOrderModel::forgetKeys() {
    keys_.clear();
    keyMade_.clear();
    keysColumn_ = -1;
}

const std::string& ListOrderModel::sortKey(int sourceRow, int column) const {
    if (keysColumn_ != column || keys_.size() != std::size_t(rows_->rowCount())) {
        keys_.assign(std::size_t(rows_->rowCount()), std::string());
        keyMade_.assign(keys_.size(), false);
        keysColumn_ = column;
    }
    const std::size_t r = std::size_t(sourceRow);
    if (!keyMade_[r]) {
        const QString text = rows_->index(sourceRow, column).data(Qt::DisplayRole).toString();
        keys_[r] = chineseSortKey(text.toStdString());
        keyMade_[r] = true;
    }
    return keys_[r];
}

bool ListOrderModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    return sortKey(left.row(), left.column()) < sortKey(right.row(), right.column());
}

bool ListOrderModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (find_.isEmpty()) return true;
    const int columns = rows_->columnCount();
    for (int c = 0; c < columns; ++c)
        if (rows_->index(sourceRow, c)
                .data(Qt::DisplayRole)
                .toString()
                .contains(find_, Qt::CaseInsensitive))
            return true;
    if (findInitials_.empty() || nameColumn_ < 0) return false;
    const QString name = rows_->index(sourceRow, nameColumn_).data(Qt::DisplayRole).toString();
    return pinyinInitials(name.toStdString()).find(findInitials_) != std::string::npos;
}

}  // namespace zor

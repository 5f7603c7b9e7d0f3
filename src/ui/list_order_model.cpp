/*
 * Stands between the row model and the list that shows it, giving the source rows sorted by one
 * column and filtered by a find text. A new sort or find text goes through setOrder, where arrange
 * picks and sorts source row numbers and apply swaps them in within a model reset. shown_ and its
 * inverse place_ then translate indexes both ways; with no order, or with outdated_ set, rows map
 * one to one. The source's begin signals choose between forwarding a change and rearranging, and
 * the end signals follow that choice through rearranging_.
 */
#include "ui/list_order_model.h"

#include <algorithm>

#include "data/rows/chinese_order.h"
#include "data/tables/schema.h"
#include "data/text/pinyin_initials.h"
#include "ui/row_buffer_model.h"

namespace zor {

namespace {
// Letters alone may be initials: "zs" finds 张三.
std::string initialsOf(const QString& find) {
    if (find.isEmpty()) return {};
    // One digit, blank or Chinese character turns the initials search off: "z1" gives an empty
    // string, while "ZS" gives "zs".
    for (const QChar ch : find)
        if (!ch.isLetter() || ch.unicode() >= 0x80) return {};
    return find.toLower().toStdString();
}

// A change of more rows than this is told as a change of every row shown.
constexpr int kRowsToldOneByOne = 256;
}  // namespace

ListOrderModel::ListOrderModel(RowBufferModel* rows, QObject* parent)
    : QAbstractProxyModel(parent), rows_(rows) {
    setSourceModel(rows);
    const auto& columns = rows->view().def().columns;
    // nameColumn_ stays -1 for a view without this column, and matches then skips the initials.
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].column == col::kName) nameColumn_ = int(c);
    connectSource();
}

// Passed through, each change of the rows is told as it is; arranged, rows
// coming or going place every row anew.
void ListOrderModel::connectSource() {
    connect(rows_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) {
                if (arranged() || rearranging_)
                    beginRearranging();
                else
                    beginInsertRows({}, first, last);
            });
    connect(rows_, &QAbstractItemModel::rowsInserted, this, [this] {
        // Goes by rearranging_ and not by arranged(), as the end call has to pair with the begin
        // call made for the same change.
        if (rearranging_)
            endRearranging();
        else
            endInsertRows();
    });
    connect(rows_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                if (arranged() || rearranging_)
                    beginRearranging();
                else
                    beginRemoveRows({}, first, last);
            });
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (rearranging_)
            endRearranging();
        else
            endRemoveRows();
    });
    // A source reset takes this path even when unsorted; endRearranging then leaves the
    // arrangement empty.
    connect(rows_, &QAbstractItemModel::modelAboutToBeReset, this,
            &ListOrderModel::beginRearranging);
    connect(rows_, &QAbstractItemModel::modelReset, this, &ListOrderModel::endRearranging);
    connect(rows_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                // One new text can shift the ranks of others, so an edit drops them all. The rows
                // themselves stay where they are.
                forgetKeys();
                if (!arranged()) {
                    emit dataChanged(index(from.row(), from.column()), index(to.row(), to.column()),
                                     roles);
                    return;
                }
                // Source rows 0 to 255 differ by 255 and are told one by one; a span of 257 rows
                // or more becomes one signal over all rows shown, since neighbours in the source
                // may lie scattered here.
                if (to.row() - from.row() >= kRowsToldOneByOne) {
                    // A find text that matches nothing leaves no last row to name.
                    if (rowCount() > 0)
                        emit dataChanged(index(0, from.column()),
                                         index(rowCount() - 1, to.column()), roles);
                    return;
                }
                // place_ holds -1 for a row the find text hides, which has no index here to
                // report.
                for (int r = from.row(); r <= to.row(); ++r)
                    if (const int shown = place_[std::size_t(r)]; shown >= 0)
                        emit dataChanged(index(shown, from.column()), index(shown, to.column()),
                                         roles);
            });
    connect(rows_, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                if (orientation == Qt::Vertical && arranged()) {
                    if (rowCount() > 0) emit headerDataChanged(orientation, 0, rowCount() - 1);
                    return;
                }
                emit headerDataChanged(orientation, first, last);
            });
}

void ListOrderModel::beginRearranging() {
    // Keeps beginResetModel to one call per reset, even if a second begin signal arrives before
    // the end.
    if (rearranging_) return;
    rearranging_ = true;
    beginResetModel();
}

void ListOrderModel::endRearranging() {
    forgetKeys();
    // 20000 rows are still arranged here. With 20001, order_ is kept but outdated_ makes
    // arranged() false, so all source rows show in their own order until apply is called.
    bool outdated = false;
    if (order_.passesThrough()) {
        setArrangement({});
    } else if (rows_->rowCount() <= kArrangeAtOnce) {
        setArrangement(arrange(order_));
    } else {
        // Too many to place at once on the window's thread.
        setArrangement({});
        outdated = true;
    }
    outdated_ = outdated;
    rearranging_ = false;
    endResetModel();
    // Sent once the reset is complete, so that a receiver may call apply, which opens a reset of
    // its own.
    if (outdated) emit arrangementOutdated();
}

int ListOrderModel::allCount() const { return rows_->rowCount(); }

void ListOrderModel::setFindText(const QString& text) {
    Order o = order_;
    o.find = text.trimmed();
    // The same text is skipped except while outdated_ is set, when giving it again does arrange
    // the rows.
    if (o.find == order_.find && !outdated_) return;
    setOrder(o);
}

void ListOrderModel::sort(int column, Qt::SortOrder direction) {
    Order o = order_;
    o.column = column;
    o.direction = direction;
    setOrder(o);
}

void ListOrderModel::setOrder(const Order& order) {
    // The sorting is done before apply opens the reset.
    apply(order, order.passesThrough() ? Arrangement{} : arrange(order));
}

// The arrangement must come from the rows as they stand now: setArrangement uses its numbers as
// positions in place_ without checking them.
void ListOrderModel::apply(const Order& order, Arrangement arrangement) {
    beginResetModel();
    // Set before setArrangement, which reads order_ to decide whether to keep an arrangement at
    // all.
    order_ = order;
    outdated_ = false;
    setArrangement(order_.passesThrough() ? Arrangement{} : std::move(arrangement));
    endResetModel();
}

void ListOrderModel::setArrangement(Arrangement arrangement) {
    shown_ = std::move(arrangement);
    place_.clear();
    if (order_.passesThrough()) {
        shown_.clear();
        return;
    }
    // Builds the inverse of shown_: with 3 source rows and shown_ {2, 0}, place_ becomes {1, -1,
    // 0}, row 1 being hidden.
    place_.assign(std::size_t(rows_->rowCount()), -1);
    for (std::size_t i = 0; i < shown_.size(); ++i) place_[std::size_t(shown_[i])] = int(i);
}

ListOrderModel::Arrangement ListOrderModel::arrange(const Order& order) const {
    const int count = rows_->rowCount();
    const std::string initials = initialsOf(order.find);
    Arrangement rows;
    rows.reserve(std::size_t(count));
    for (int r = 0; r < count; ++r)
        if (order.find.isEmpty() || matches(r, order, initials)) rows.push_back(r);
    // A column outside the model is ignored, leaving the matching rows in source order.
    if (order.column >= 0 && order.column < rows_->columnCount()) {
        const std::vector<std::uint32_t>& keys = sortKeys(order.column);
        const auto key = [&keys](int r) { return keys[std::size_t(r)]; };
        // Equal ranks keep their source order in both directions, because descending swaps the
        // operands instead of reversing the result. Ranks 5, 7, 5 for rows 0 to 2 give 0, 2, 1
        // ascending and 1, 0, 2 descending.
        if (order.direction == Qt::AscendingOrder)
            std::stable_sort(rows.begin(), rows.end(),
                             [&](int a, int b) { return key(a) < key(b); });
        else
            std::stable_sort(rows.begin(), rows.end(),
                             [&](int a, int b) { return key(b) < key(a); });
    }
    return rows;
}

bool ListOrderModel::matches(int sourceRow, const Order& order, const std::string& initials) const {
    const int columns = rows_->columnCount();
    for (int c = 0; c < columns; ++c)
        if (rows_->index(sourceRow, c)
                .data(Qt::DisplayRole)
                .toString()
                .contains(order.find, Qt::CaseInsensitive))
            return true;
    if (initials.empty() || nameColumn_ < 0) return false;
    const QString name = rows_->index(sourceRow, nameColumn_).data(Qt::DisplayRole).toString();
    // The initials may match at any position, so "s" also finds a name whose initials are "zs".
    return pinyinInitials(name.toStdString()).find(initials) != std::string::npos;
}

const std::vector<std::uint32_t>& ListOrderModel::sortKeys(int column) const {
    const std::size_t count = std::size_t(rows_->rowCount());
    // Ranks are held by source row for the whole buffer, whatever the filter, so a new find text
    // or direction on the same column can reuse them.
    if (keysColumn_ == column && keys_.size() == count) return keys_;
    // The ranks order the rows as the shown texts' collation keys do, at 4
    // bytes a row where the keys of a million names were some 80 MB. A view
    // column's shown text follows from its stored one: each distinct one is
    // shown and collated once.
    if (column < rows_->viewColumnCount()) {
        const ViewDef& def = rows_->view().def();
        keys_ = chineseRanksOfCells(rows_->rows(), column, [&def, column](TextView value) {
            return RowBufferModel::displayText(def, column, value).toStdString();
        });
    } else {
        std::vector<std::string> texts(count);
        for (std::size_t r = 0; r < count; ++r)
            texts[r] = rows_->index(int(r), column).data(Qt::DisplayRole).toString().toStdString();
        // The views point into texts, which must stay unchanged until the ranks are made.
        const std::vector<std::string_view> views(texts.begin(), texts.end());
        keys_ = chineseRanks(views);
    }
    keysColumn_ = column;
    return keys_;
}

void ListOrderModel::forgetKeys() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<std::uint32_t>().swap(keys_);
    keysColumn_ = -1;
}

QModelIndex ListOrderModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

int ListOrderModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return arranged() ? int(shown_.size()) : rows_->rowCount();
}

int ListOrderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_->columnCount();
}

QModelIndex ListOrderModel::mapToSource(const QModelIndex& proxy) const {
    if (!proxy.isValid()) return {};
    // The row is not checked against shown_, so the index must belong to the current arrangement.
    const int row = arranged() ? shown_[std::size_t(proxy.row())] : proxy.row();
    return rows_->index(row, proxy.column());
}

QModelIndex ListOrderModel::mapFromSource(const QModelIndex& source) const {
    if (!source.isValid()) return {};
    if (!arranged()) return index(source.row(), source.column());
    const std::size_t r = std::size_t(source.row());
    // A source row that is hidden, or beyond the rows last placed, maps to an invalid index.
    return r < place_.size() && place_[r] >= 0 ? index(place_[r], source.column()) : QModelIndex();
}

QVariant ListOrderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) return rows_->headerData(section, orientation, role);
    // The vertical header travels with its row: with shown_ {2, 0}, section 0 has the header of
    // source row 2.
    const QModelIndex source = mapToSource(index(section, 0));
    return source.isValid() ? rows_->headerData(source.row(), orientation, role) : QVariant();
}

}  // namespace zor

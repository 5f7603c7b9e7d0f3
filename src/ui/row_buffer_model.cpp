/*
 * Stands between a RowBuffer and Qt's views: reads and edits from Qt go to the buffer, and the
 * buffer's observer calls become Qt's begin and end notices and signals. An edit announces nothing
 * itself; dataChanged goes out when the buffer reports the change through cellChanged. Two pairs
 * of calls interrupt this flow: one detaches the model from the rows altogether, the other gathers
 * cell notices into row ranges and sends them on release.
 */
#include "ui/row_buffer_model.h"

#include <algorithm>

#include "data/tables/schema.h"
#include "data/text/date.h"
#include "exchange/workbook_writer.h"

namespace zor {

namespace {
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

constexpr int kReasonExtra = 2;  // 错误原因, 行号
}  // namespace

RowBufferModel::RowBufferModel(DataView& view, bool reasonColumns, QObject* parent)
    : QAbstractTableModel(parent), view_(view), rows_(&view.rows()), reasonColumns_(reasonColumns) {
    rows_->addObserver(this);
}

// The buffer is still called here, so the view and its rows must outlive the model.
RowBufferModel::~RowBufferModel() { rows_->removeObserver(this); }

QString RowBufferModel::displayText(const ViewDef& def, int viewColumn, TextView value) {
    if (!value) return {};
    const ViewColumn& vc = def.columns[std::size_t(viewColumn)];
    // Only the student table gets special texts, and it is recognised by address. `viewColumn`
    // counts the view's columns while vc.column counts the table's, so the two must not be mixed.
    if (def.table == &studentTable()) {
        const Column& c = studentTable().columns[std::size_t(vc.column)];
        if (c.type == ColumnType::DateTime) return fromUtf8(dayPart(*value));
        // The qualifier is needed: inside the class, a plain displayText finds this member
        // function and the lookup stops there.
        if (vc.edit == EditStyle::CodeList) return fromUtf8(zor::displayText(vc.column, *value));
    }
    return fromUtf8(*value);
}

QString RowBufferModel::rowMark(RowState state) {
    switch (state) {
        case RowState::NewModified:
            return QStringLiteral("*");
        case RowState::Changed:
            return QStringLiteral("!");
        default:
            return {};
    }
}

int RowBufferModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means Qt asks for the children of a cell, and a table has none. While the
    // rows are away the buffer is not even asked for its count.
    return parent.isValid() || away_ ? 0 : int(rows_->rowCount());
}

// Call this before the other thread starts changing rows. The flag is set inside the reset, so
// views that ask again afterwards find no rows; a second call does nothing.
void RowBufferModel::letGoOfRows() {
    if (away_) return;
    beginResetModel();
    rows_->removeObserver(this);
    away_ = true;
    endResetModel();
}

// The mirror of letGoOfRows, called once the other thread is done. The early return keeps the
// model from registering as observer twice.
void RowBufferModel::takeRowsBack() {
    if (!away_) return;
    beginResetModel();
    away_ = false;
    rows_->addObserver(this);
    endResetModel();
}

// Holds only what comes through cellChanged; inserts, removals and resets are still passed on at
// once.
void RowBufferModel::holdCellNotices() {
    holding_ = true;
    heldStates_ = heldCells_ = HeldRows{};
}

void RowBufferModel::releaseCellNotices() {
    // Switched off first, so a change made by a slot of the signals below is announced directly.
    holding_ = false;
    // Rows may have gone since their notices were held, so the range ends are cut to the last row:
    // with 2 to 9 held and 6 rows left, 2 to 5 is sent.
    const int last = int(rows_->rowCount()) - 1;
    if (heldStates_.any && last >= 0) {
        const int first = int(heldStates_.first), end = std::min(last, int(heldStates_.last));
        emit headerDataChanged(Qt::Vertical, first, end);
        if (reasonColumns_)
            emit dataChanged(index(first, viewColumnCount()), index(end, columnCount() - 1));
    }
    if (heldCells_.any && last >= 0) {
        const int first = int(heldCells_.first), end = std::min(last, int(heldCells_.last));
        // One range covers everything between the first and last row touched: changes in rows 3
        // and 900 refresh 3 to 900. valueChanged is not sent for held cells.
        emit dataChanged(index(first, 0), index(end, viewColumnCount() - 1));
        // (the counts under the list are made again from the rows as they stand)
        emit rowsChanged();
    }
    heldStates_ = heldCells_ = HeldRows{};
}

int RowBufferModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : viewColumnCount() + (reasonColumns_ ? kReasonExtra : 0);
}

QVariant RowBufferModel::data(const QModelIndex& index, int role) const {
    if (away_ || !index.isValid() || std::size_t(index.row()) >= rows_->rowCount()) return {};
    const std::size_t row = std::size_t(index.row());
    const int column = index.column();
    if (column >= viewColumnCount()) {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        if (column == viewColumnCount()) return fromUtf8(rows_->reason(row));
        // A line of 0 or less shows as a blank cell.
        const int line = rows_->sourceLine(row);
        return line > 0 ? QVariant(line) : QVariant();
    }
    switch (role) {
        case Qt::DisplayRole:
            return displayText(view_.def(), column, rows_->get(row, column));
        case Qt::EditRole: {
            // The editor gets the stored value, not the display text, because setData writes back
            // what it is given without translating it.
            const TextView v = rows_->get(row, column);
            return v ? fromUtf8(*v) : QString();
        }
        case Qt::ToolTipRole:
            // The reason shows as a tooltip on the view's own columns too, so it can be read
            // without the extra columns.
            if (!rows_->reason(row).empty()) return fromUtf8(rows_->reason(row));
            return {};
        default:
            return {};
    }
}

QVariant RowBufferModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (role != Qt::DisplayRole) return {};
        if (section < viewColumnCount())
            return fromUtf8(view_.def().columns[std::size_t(section)].header);
        if (section == viewColumnCount()) return fromUtf8(kReasonHeader);
        return QStringLiteral("行号");
    }
    if (away_ || section < 0 || std::size_t(section) >= rows_->rowCount()) return {};
    const RowState state = rows_->state(std::size_t(section));
    if (role == Qt::DisplayRole) {
        const QString mark = rowMark(state);
        // Rows count from 0 but show from 1: section 4 in state Changed reads "5 !".
        const QString number = QString::number(section + 1);
        return mark.isEmpty() ? number : number + QLatin1Char(' ') + mark;
    }
    if (role == Qt::ToolTipRole) {
        if (state == RowState::NewModified) return QStringLiteral("新录入的行，保存时写入数据库");
        if (state == RowState::Changed) return QStringLiteral("已修改的行，保存时写入数据库");
    }
    return {};
}

Qt::ItemFlags RowBufferModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The reason and line columns are never editable, and setData refuses them as well.
    if (editable_ && index.column() < viewColumnCount()) f |= Qt::ItemIsEditable;
    return f;
}

bool RowBufferModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!editable_ || role != Qt::EditRole || !index.isValid() ||
        index.column() >= viewColumnCount())
        return false;
    const std::size_t row = std::size_t(index.row());
    const QByteArray text = value.toString().toUtf8();
    const TextView current = rows_->get(row, index.column());
    // Leaving an untouched cell empty gives the row no value, so a row that was
    // inserted and never filled in stays out of the next write.
    if (!current && text.isEmpty()) return true;
    // A cell that held a value is cleared by storing the empty text. The view points into `text`,
    // which lives until this method returns.
    rows_->set(row, index.column(), std::string_view(text.constData(), std::size_t(text.size())));
    return true;
}

void RowBufferModel::aboutToInsertRows(std::size_t first, std::size_t count) {
    // Qt wants the last row inclusive: 3 rows at 5 are rows 5 to 7. `count` must be at least 1, or
    // the last row would come before the first.
    beginInsertRows({}, int(first), int(first + count - 1));
}

// Must follow aboutToInsertRows with the new rows already in the buffer, as views ask for the new
// count during endInsertRows.
void RowBufferModel::rowsInserted() {
    endInsertRows();
    emit rowsChanged();
}

void RowBufferModel::aboutToRemoveRows(std::size_t first, std::size_t count) {
    beginRemoveRows({}, int(first), int(first + count - 1));
}

void RowBufferModel::rowsRemoved() {
    endRemoveRows();
    emit rowsChanged();
}

void RowBufferModel::aboutToReset() { beginResetModel(); }

void RowBufferModel::resetDone() {
    endResetModel();
    emit rowsChanged();
}

// A negative column means that the row's state changed and not a cell. The row header is then
// refreshed, with the reason columns if there are any, and valueChanged stays silent.
void RowBufferModel::cellChanged(std::size_t row, int column) {
    if (holding_) {
        (column < 0 ? heldStates_ : heldCells_).add(row);
        return;
    }
    const int r = int(row);
    if (column < 0) {
        emit headerDataChanged(Qt::Vertical, r, r);
        if (reasonColumns_)
            emit dataChanged(index(r, viewColumnCount()), index(r, columnCount() - 1));
    } else {
        emit dataChanged(index(r, column), index(r, column));
        emit valueChanged(r, column);
    }
}

}  // namespace zor

#include "ui/student_list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "data/tables/schema.h"
#include "exchange/student_counts.h"
#include "ui/background_work.h"
#include "ui/delete_children_first.h"
#include "ui/list_order_model.h"
#include "ui/row_buffer_model.h"
#include "ui/whole_text_tip.h"

namespace zor {

namespace {
// The view's widths are layout units, 1143 of them 250 pixels for a font whose
// digits are 6 pixels wide; they grow with the digits of the font in use, and
// never leave the header text, or a code column's longest display text
// ("未说明性别"), cut.
// The least a column takes: its header beside the sort arrow, and a code
// column's longest display text.
int leastWidth(const QFontMetrics& fm, const ViewColumn& column, const QString& header) {
    int text = fm.horizontalAdvance(header);
    if (column.edit == EditStyle::CodeList)
        for (const CodeValue& cv : codeValues(column.column))
            text = std::max(text, fm.horizontalAdvance(QString::fromUtf8(
                                      cv.display.data(), qsizetype(cv.display.size()))));
    return text + 12;
}

int columnWidth(const QFontMetrics& fm, const ViewColumn& column, const QString& header) {
    const double scale = std::max(1.0, fm.horizontalAdvance(QLatin1Char('0')) / 6.0);
    const int width = int(column.width * 250 / 1143 * scale);
    return std::max(width, leastWidth(fm, column, header));
}

// The rows whose texts a column's width is fitted to: enough to see what the
// list holds, few enough to measure at once however long the list.
constexpr int kMeasuredRows = 200;
}  // namespace

StudentListView::StudentListView(DataView& view, bool reasonColumns, QWidget* parent)
    : QWidget(parent), view_(view) {
    table_ = new QTableView(this);
    model_ = new RowBufferModel(view, reasonColumns, this);
    order_ = new ListOrderModel(model_, this);
    table_->setModel(order_);
    find_ = new QLineEdit(this);
    find_->setObjectName("find");
    find_->setPlaceholderText(
        QStringLiteral("查找（任一列的部分文字，姓名也可用拼音首字母），Esc 清除"));
    find_->setAccessibleName(QStringLiteral("查找"));
    find_->setClearButtonEnabled(true);
    find_->hide();
    find_->installEventFilter(this);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One stop in the window's tab order: the arrow keys move within the list,
    // Tab goes on to the next control.
    table_->setTabKeyNavigation(false);
    table_->setItemDelegate(new WholeTextTipDelegate(table_));
    // Highlighting is the commands' business (SelectRow); a click only moves the current row.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->setFrameShadow(QFrame::Sunken);
    // Fixed row heights let the view place any of 100,000 rows without measuring them.
    QHeaderView* vh = table_->verticalHeader();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setDefaultSectionSize(fontMetrics().height() + 6);
    vh->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QHeaderView* hh = table_->horizontalHeader();
    hh->setSectionResizeMode(QHeaderView::Interactive);
    hh->setHighlightSections(false);
    // A click on a header sorts by its column (the arrow shows once sorted).
    hh->setSectionsClickable(true);
    hh->setSortIndicatorShown(false);
    connect(hh, &QHeaderView::sectionClicked, this, &StudentListView::sortBy);
    const auto& columns = view.def().columns;
    for (std::size_t c = 0; c < columns.size(); ++c)
        designWidths_.push_back(columnWidth(table_->fontMetrics(), columns[c],
                                            model_->headerData(int(c), Qt::Horizontal).toString()));
    if (reasonColumns) {
        designWidths_.push_back(160);
        designWidths_.push_back(50);
    }
    settingWidths_ = true;
    for (std::size_t c = 0; c < designWidths_.size(); ++c)
        table_->setColumnWidth(int(c), designWidths_[c]);
    settingWidths_ = false;
    connect(hh, &QHeaderView::sectionResized, this, [this] {
        if (!settingWidths_) widthsSetByOperator_ = true;
    });
    table_->viewport()->installEventFilter(this);
    table_->installEventFilter(this);

    footer_ = new QWidget(this);
    footer_->setFixedHeight(fontMetrics().height() + 6);
    compute1_ = new QLabel(footer_);
    compute1_->setObjectName("compute_1");
    compute2_ = new QLabel(footer_);
    compute2_->setObjectName("compute_2");
    shownCount_ = new QLabel(footer_);
    shownCount_->setObjectName("shown_count");
    shownCount_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(find_);
    layout->addWidget(table_);
    layout->addWidget(footer_);

    // Rows coming or going are counted at once; a burst of edits (a check
    // rewriting every number) once after the burst; other cells do not count.
    connect(model_, &RowBufferModel::rowsChanged, this, [this] {
        countsDirty_ = true;
        updateCounts();
    });
    // A long list is filtered once the operator stops typing for a moment.
    findPause_ = new QTimer(this);
    findPause_->setSingleShot(true);
    findPause_->setInterval(300);
    const auto applyFind = [this] {
        ListOrderModel::Order o = order_->order();
        o.find = find_->text().trimmed();
        if (o.find != order_->findText()) showInOrder(o);
    };
    connect(findPause_, &QTimer::timeout, this, applyFind);
    connect(find_, &QLineEdit::textChanged, this, [this, applyFind] {
        if (model_->rowCount() > ListOrderModel::kArrangeAtOnce)
            findPause_->start();
        else
            applyFind();
    });
    // (after the command that brought the rows, off the window's thread)
    connect(
        order_, &ListOrderModel::arrangementOutdated, this,
        [this] { showInOrder(order_->order()); }, Qt::QueuedConnection);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(order_, signal, this, &StudentListView::updateShownCount);
    connect(order_, &QAbstractItemModel::modelReset, this, &StudentListView::updateShownCount);
    connect(model_, &RowBufferModel::valueChanged, this, [this](int, int column) {
        if (column == view_.def().table->keyColumn) scheduleCounts();
    });
    connect(hh, &QHeaderView::sectionResized, this, &StudentListView::placeCounts);
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &StudentListView::placeCounts);
    connect(vh, &QHeaderView::geometriesChanged, this, &StudentListView::placeCounts);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const long row = bufferRow(current);
                view_.currentRow = row > 0 ? std::size_t(row - 1) : RowBuffer::kEnd;
            });
    updateCounts();
    placeCounts();
    fitColumnsToContent();
}

StudentListView::~StudentListView() {
    table_->viewport()->removeEventFilter(this);
    table_->removeEventFilter(this);
    // The find box dies after the table: its last events must not reach a filter reading table_.
    find_->removeEventFilter(this);
    deleteChildrenFirst(*this);
}

long StudentListView::bufferRow(const QModelIndex& shown) const {
    const QModelIndex source = order_->mapToSource(shown);
    return source.isValid() ? long(source.row()) + 1 : 0;
}

QModelIndex StudentListView::shownIndex(long row, int column) const {
    if (row < 1 || row > model_->rowCount()) return {};
    return order_->mapFromSource(model_->index(int(row - 1), column));
}

long StudentListView::currentRow() const { return bufferRow(table_->currentIndex()); }

void StudentListView::scrollToRow(long row) {
    const QModelIndex i = shownIndex(row);
    if (!i.isValid()) return;
    table_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    table_->scrollTo(i);
}

void StudentListView::selectRow(long row, bool on) {
    QItemSelectionModel* sel = table_->selectionModel();
    const auto flag = (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                      QItemSelectionModel::Rows;
    if (row == 0) {
        if (!on) {
            sel->clearSelection();
            return;
        }
        if (order_->rowCount() == 0) return;
        const QItemSelection all(order_->index(0, 0),
                                 order_->index(order_->rowCount() - 1, order_->columnCount() - 1));
        sel->select(all, flag);
        return;
    }
    const QModelIndex i = shownIndex(row);
    if (i.isValid()) sel->select(i, flag);
}

bool StudentListView::isRowSelected(long row) const {
    const QModelIndex i = shownIndex(row);
    return i.isValid() && table_->selectionModel()->isRowSelected(i.row(), {});
}

std::vector<std::size_t> StudentListView::chosenRows() const {
    std::vector<std::size_t> rows;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
        rows.push_back(std::size_t(bufferRow(i) - 1));
    if (rows.empty() && table_->currentIndex().isValid())
        rows.push_back(std::size_t(bufferRow(table_->currentIndex()) - 1));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void StudentListView::sortBy(int column) {
    if (column < 0 || column >= order_->columnCount()) return;
    ListOrderModel::Order o = order_->order();
    o.direction = o.column == column && o.direction == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                          : Qt::AscendingOrder;
    o.column = column;
    showInOrder(o);
}

void StudentListView::showInOrder(const ListOrderModel::Order& order) {
    if (model_->rowsAway()) return;
    const long current = currentRow();
    if (model_->rowCount() <= ListOrderModel::kArrangeAtOnce) {
        order_->setOrder(order);
    } else {
        // Working it out only reads the rows: off the window's thread.
        ListOrderModel::Arrangement arrangement;
        const WorkEnd end = runInBackground(this, QStringLiteral("正在排列学生信息…"),
                                            [&] { arrangement = order_->arrange(order); });
        // (out of memory: the rows stay as they were shown)
        if (end.failed()) return;
        order_->apply(order, std::move(arrangement));
    }
    QHeaderView* hh = table_->horizontalHeader();
    hh->setSortIndicatorShown(order.column >= 0);
    if (order.column >= 0) hh->setSortIndicator(order.column, order.direction);
    // The row the operator was on stays the current one, wherever it went.
    if (current > 0) scrollToRow(current);
    updateShownCount();
}

void StudentListView::openFind() {
    find_->show();
    find_->setFocus(Qt::ShortcutFocusReason);
    find_->selectAll();
}

void StudentListView::closeFind() {
    find_->clear();
    find_->hide();
    table_->setFocus(Qt::OtherFocusReason);
}

QString StudentListView::shownCountText() const { return shownCount_->text(); }

void StudentListView::updateShownCount() {
    const bool finding = !order_->findText().isEmpty();
    shownCount_->setText(
        QStringLiteral("显示 %1 / %2").arg(order_->rowCount()).arg(order_->allCount()));
    shownCount_->adjustSize();
    shownCount_->setVisible(finding);
    placeCounts();
}

void StudentListView::fitColumnsToContent() {
    if (widthsSetByOperator_ || model_->rowsAway()) return;
    const QFontMetrics fm = table_->fontMetrics();
    const int columns = int(designWidths_.size());
    const int measured = std::min(order_->rowCount(), kMeasuredRows);
    const auto& defs = view_.def().columns;
    std::vector<int> natural(std::size_t(columns), 0);
    for (int c = 0; c < columns; ++c) {
        const QString header = order_->headerData(c, Qt::Horizontal).toString();
        int width = c < int(defs.size()) ? leastWidth(fm, defs[std::size_t(c)], header) + 12
                                         : fm.horizontalAdvance(header) + 24;
        for (int r = 0; r < measured; ++r)
            width = std::max(
                width,
                fm.horizontalAdvance(order_->index(r, c).data(Qt::DisplayRole).toString()) + 12);
        natural[std::size_t(c)] = width;
    }
    // Each column takes what it needs up to its width; what the narrow ones
    // leave goes to the cut ones, in the measure each falls short.
    long spare = 0, shortfall = 0;
    for (int c = 0; c < columns; ++c) {
        const int design = designWidths_[std::size_t(c)], need = natural[std::size_t(c)];
        if (need < design)
            spare += design - need;
        else
            shortfall += need - design;
    }
    settingWidths_ = true;
    for (int c = 0; c < columns; ++c) {
        const int design = designWidths_[std::size_t(c)], need = natural[std::size_t(c)];
        int width = need;
        if (need > design && shortfall > spare)
            width = design + int((need - design) * spare / shortfall);
        table_->setColumnWidth(c, width);
    }
    settingWidths_ = false;
}

QList<int> StudentListView::columnWidths() const {
    QList<int> widths;
    if (!widthsSetByOperator_) return widths;
    for (int c = 0; c < order_->columnCount(); ++c) widths << table_->columnWidth(c);
    return widths;
}

void StudentListView::setColumnWidths(const QList<int>& widths) {
    if (widths.size() != order_->columnCount()) return;
    for (int c = 0; c < int(widths.size()); ++c)
        if (widths[c] > 0) table_->setColumnWidth(c, widths[c]);
    widthsSetByOperator_ = true;
}

QString StudentListView::recordCountText() const {
    updateCounts();
    return compute1_->text();
}

QString StudentListView::personCountText() const {
    updateCounts();
    return compute2_->text();
}

void StudentListView::updateCounts() const {
    // (rows away are being changed elsewhere: they are counted once back)
    if (!countsDirty_ || model_->rowsAway()) return;
    countsDirty_ = false;
    showCounts(countPeopleIds(view_.rows(), view_.def().table->keyColumn));
}

void StudentListView::showCounts(const PeopleIdCounts& counts) const {
    compute1_->setText(QString::fromStdString(zor::recordCountText(counts)));
    compute2_->setText(QString::fromStdString(zor::personCountText(counts)));
    compute1_->adjustSize();
    compute2_->adjustSize();
}

void StudentListView::letGoOfRows() {
    if (model_->rowsAway()) return;
    if (!picture_) picture_ = new QLabel(this);
    picture_->setPixmap(table_->grab());
    picture_->setGeometry(table_->geometry());
    picture_->show();
    picture_->raise();
    model_->letGoOfRows();
}

void StudentListView::takeRowsBack(std::optional<PeopleIdCounts> counts) {
    if (!model_->rowsAway()) return;
    model_->takeRowsBack();
    if (counts) {
        countsDirty_ = false;
        showCounts(*counts);
    } else {
        countsDirty_ = true;
        updateCounts();
    }
    picture_->hide();
    picture_->setPixmap({});
    fitColumnsToContent();
    updateShownCount();
}

void StudentListView::scheduleCounts() {
    countsDirty_ = true;
    if (countsScheduled_) return;
    countsScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        countsScheduled_ = false;
        updateCounts();
    });
}

// The counts stand under the first two columns (系 and 年级), following them
// when the operator widens a column or scrolls sideways.
void StudentListView::placeCounts() {
    // (the table behind the picture has no rows: the counts stay where they were)
    if (model_->rowsAway()) return;
    QHeaderView* hh = table_->horizontalHeader();
    const int origin = table_->frameWidth() + table_->verticalHeader()->width();
    const int x1 = origin + hh->sectionViewportPosition(0);
    const int x2 = origin + hh->sectionViewportPosition(1);
    compute1_->move(std::max(0, x1 + 2), 2);
    compute2_->move(std::max(0, x2 + 2), 2);
    compute1_->setVisible(x1 + hh->sectionSize(0) > origin);
    compute2_->setVisible(x2 + hh->sectionSize(1) > origin);
    shownCount_->move(std::max(0, footer_->width() - shownCount_->width() - 4), 2);
}

bool StudentListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == find_ && event->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Escape) {
            closeFind();
            return true;
        }
        // Enter or the down arrow goes on to the rows found.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter ||
            ke->key() == Qt::Key_Down) {
            table_->setFocus(Qt::OtherFocusReason);
            if (!table_->currentIndex().isValid() && order_->rowCount() > 0)
                table_->setCurrentIndex(order_->index(0, 0));
            return true;
        }
    }
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        const auto modifiers = ke->modifiers() & ~Qt::KeypadModifier;
        const bool chooseKey =
            ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Space;
        if (keysChooseRows_ && chooseKey && modifiers == Qt::NoModifier) {
            if (table_->currentIndex().isValid()) emit rowChosenByKey(currentRow());
            return true;
        }
        if (ke->key() == Qt::Key_S && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
            const QModelIndex i = table_->currentIndex();
            sortBy(i.isValid() ? i.column() : 0);
            return true;
        }
        if (ke->key() == Qt::Key_Escape && find_->isVisible()) {
            closeFind();
            return true;
        }
    }
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        // Shift+F10 opens the context menu at the current cell, as the menu key
        // does where the platform turns it into a context menu of its own.
        const auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_F10 && ke->modifiers() == Qt::ShiftModifier &&
            table_->contextMenuPolicy() != Qt::NoContextMenu) {
            const QRect cell = table_->visualRect(table_->currentIndex());
            const QPoint at =
                table_->viewport()->mapTo(table_, cell.isValid() ? cell.center() : QPoint(4, 4));
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, table_->mapToGlobal(at));
            QApplication::sendEvent(table_, &menu);
            return true;
        }
    }
    if (watched == table_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* me = static_cast<QMouseEvent*>(event);
        emit doubleClicked(bufferRow(table_->indexAt(me->position().toPoint())));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StudentListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (picture_) picture_->setGeometry(table_->geometry());
    placeCounts();
}

}  // namespace zor

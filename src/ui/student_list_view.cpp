#include "ui/student_list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "data/schema.h"
#include "exchange/student_counts.h"
#include "ui/delete_children_first.h"
#include "ui/row_buffer_model.h"
#include "ui/whole_text_tip.h"

namespace zor {

namespace {
// The view's widths are layout units, 1143 of them 250 pixels for a font whose
// digits are 6 pixels wide; they grow with the digits of the font in use, and
// never leave the header text, or a code column's longest display text
// ("未说明性别"), cut.
int columnWidth(const QFontMetrics& fm, const ViewColumn& column, const QString& header) {
    const double scale = std::max(1.0, fm.horizontalAdvance(QLatin1Char('0')) / 6.0);
    const int width = int(column.width * 250 / 1143 * scale);
    int text = fm.horizontalAdvance(header);
    if (column.edit == EditStyle::CodeList)
        for (const CodeValue& cv : codeValues(column.column))
            text = std::max(text, fm.horizontalAdvance(QString::fromUtf8(
                                      cv.display.data(), qsizetype(cv.display.size()))));
    return std::max(width, text + 12);
}
}  // namespace

StudentListView::StudentListView(DataView& view, bool reasonColumns, QWidget* parent)
    : QWidget(parent), view_(view) {
    table_ = new QTableView(this);
    model_ = new RowBufferModel(view, reasonColumns, this);
    table_->setModel(model_);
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
    const auto& columns = view.def().columns;
    for (std::size_t c = 0; c < columns.size(); ++c)
        table_->setColumnWidth(int(c),
                               columnWidth(table_->fontMetrics(), columns[c],
                                           model_->headerData(int(c), Qt::Horizontal).toString()));
    if (reasonColumns) {
        table_->setColumnWidth(int(columns.size()), 160);
        table_->setColumnWidth(int(columns.size()) + 1, 50);
    }
    table_->viewport()->installEventFilter(this);
    table_->installEventFilter(this);

    footer_ = new QWidget(this);
    footer_->setFixedHeight(fontMetrics().height() + 6);
    compute1_ = new QLabel(footer_);
    compute1_->setObjectName("compute_1");
    compute2_ = new QLabel(footer_);
    compute2_->setObjectName("compute_2");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table_);
    layout->addWidget(footer_);

    // Rows coming or going are counted at once; a burst of edits (a check
    // rewriting every number) once after the burst; other cells do not count.
    connect(model_, &RowBufferModel::rowsChanged, this, [this] {
        countsDirty_ = true;
        updateCounts();
    });
    connect(model_, &RowBufferModel::valueChanged, this, [this](int, int column) {
        if (column == view_.def().table->keyColumn) scheduleCounts();
    });
    connect(hh, &QHeaderView::sectionResized, this, &StudentListView::placeCounts);
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &StudentListView::placeCounts);
    connect(vh, &QHeaderView::geometriesChanged, this, &StudentListView::placeCounts);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                view_.currentRow = current.isValid() ? std::size_t(current.row()) : RowBuffer::kEnd;
            });
    updateCounts();
    placeCounts();
}

StudentListView::~StudentListView() {
    table_->viewport()->removeEventFilter(this);
    table_->removeEventFilter(this);
    deleteChildrenFirst(*this);
}

long StudentListView::currentRow() const {
    const QModelIndex i = table_->currentIndex();
    return i.isValid() ? long(i.row()) + 1 : 0;
}

void StudentListView::scrollToRow(long row) {
    if (row < 1 || row > model_->rowCount()) return;
    const QModelIndex i = model_->index(int(row - 1), 0);
    table_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    table_->scrollTo(i);
}

void StudentListView::selectRow(long row, bool on) {
    QItemSelectionModel* sel = table_->selectionModel();
    const auto flag = (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                      QItemSelectionModel::Rows;
    if (row == 0) {
        if (model_->rowCount() == 0) return;
        if (!on) {
            sel->clearSelection();
            return;
        }
        const QItemSelection all(model_->index(0, 0),
                                 model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
        sel->select(all, flag);
        return;
    }
    if (row < 1 || row > model_->rowCount()) return;
    sel->select(model_->index(int(row - 1), 0), flag);
}

bool StudentListView::isRowSelected(long row) const {
    if (row < 1 || row > model_->rowCount()) return false;
    return table_->selectionModel()->isRowSelected(int(row - 1), {});
}

std::vector<std::size_t> StudentListView::chosenRows() const {
    std::vector<std::size_t> rows;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
        rows.push_back(std::size_t(i.row()));
    if (rows.empty() && table_->currentIndex().isValid())
        rows.push_back(std::size_t(table_->currentIndex().row()));
    std::sort(rows.begin(), rows.end());
    return rows;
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
    placeCounts();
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
}

bool StudentListView::eventFilter(QObject* watched, QEvent* event) {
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
        const QModelIndex i = table_->indexAt(me->position().toPoint());
        emit doubleClicked(i.isValid() ? long(i.row()) + 1 : 0);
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

#include "ui/zorl_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/ini_profile.h"
#include "app/operator.h"
#include "data/entry_rows.h"
#include "data/schema.h"
#include "data/text_codec.h"
#include "data/transaction.h"
#include "ui/entry_form.h"
#include "ui/failure_message.h"
#include "ui/student_list_view.h"
#include "ui/window_font.h"
#include "ui/zord_window.h"

namespace zor {

namespace {
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The criteria of the query, as the drop-down holds them; it shows them sorted
// in the character order of the code page (年级, 身份证号, 系, 姓名).
QStringList sortedCriteria() {
    std::vector<std::string> items;
    for (int c : queryColumns()) items.emplace_back(studentTable().columns[std::size_t(c)].name);
    std::sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        return utf8ToGb18030(a).value_or(a) < utf8ToGb18030(b).value_or(b);
    });
    QStringList list;
    for (const auto& s : items) list << fromUtf8(s);
    return list;
}
}  // namespace

ZorlWindow::ZorlWindow(Operator& op, Transaction& trans, QWidget* parent)
    : QWidget(parent),
      op_(op),
      trans_(trans),
      dw1_(viewD3()),
      dw2_(viewD1()),
      dw3_(viewD2()),
      dw4_(viewD1()),
      stateChild_(viewD4()) {
    // ShareData before any control shows the rows: dw_2 lists dw_1's very rows.
    dw2_.shareData(dw1_);
    buildControls();
    buildLayout();
    open();
}

ZorlWindow::~ZorlWindow() {
    if (zord_) delete zord_.data();
}

void ZorlWindow::buildControls() {
    setObjectName("zorl");
    setWindowTitle(QStringLiteral("学生信息采集"));
    setFont(windowFont());
    setAttribute(Qt::WA_QuitOnClose, true);

    auto makeButton = [this](const char* name, const QString& text, const char* shortcut) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        if (shortcut) {
            // The key does what a click does: the field being edited gives up
            // its text (and has it checked) before the command runs, and a
            // text the form refuses keeps the command from running.
            auto* key = new QShortcut(QKeySequence(QString::fromLatin1(shortcut)), b);
            connect(key, &QShortcut::activated, b, [this, b] {
                if (!b->isEnabled() || !b->isVisible()) return;
                if (!dw_1->acceptText()) return;
                b->setFocus(Qt::ShortcutFocusReason);
                b->click();
            });
            b->setToolTip(text + QStringLiteral(" (") + QString::fromLatin1(shortcut) +
                          QStringLiteral(")"));
        }
        return b;
    };

    // Declaration order of the window.
    cb_17 = makeButton("cb_17", QStringLiteral("导出有误信息"), nullptr);
    dw_4 = new StudentListView(dw4_, true, this);
    dw_4->setObjectName("dw_4");
    cb_14 = makeButton("cb_14", QStringLiteral("数据校验"), "Alt+V");
    cb_13 = makeButton("cb_13", QStringLiteral("系信息维护"), nullptr);
    cb_12 = makeButton("cb_12", QStringLiteral("全部删除"), "Alt+L");
    cb_11 = makeButton("cb_11", QStringLiteral("导出文件"), nullptr);
    cb_10 = makeButton("cb_10", QStringLiteral("打印"), "Alt+P");
    cb_9 = makeButton("cb_9", QStringLiteral("导入文件"), "Alt+O");
    cb_8 = makeButton("cb_8", QStringLiteral("删除"), "Alt+D");
    ddlb_1 = new QComboBox(this);
    ddlb_1->setObjectName("ddlb_1");
    ddlb_1->addItems(sortedCriteria());
    ddlb_1->setCurrentIndex(-1);
    st_1 = new QLabel(QStringLiteral("等于"), this);
    st_1->setObjectName("st_1");
    sle_2 = new QLineEdit(this);
    sle_2->setObjectName("sle_2");
    cb_7 = makeButton("cb_7", QStringLiteral("查询"), nullptr);
    // The query view is never shown; it only fetches rows.
    dw_3 = new QWidget(this);
    dw_3->setObjectName("dw_3");
    dw_3->hide();
    cb_6 = makeButton("cb_6", QStringLiteral("清屏"), "Alt+C");
    dw_2 = new StudentListView(dw2_, false, this);
    dw_2->setObjectName("dw_2");
    cb_4 = makeButton("cb_4", QStringLiteral("关闭"), "Alt+X");
    cb_3 = makeButton("cb_3", QStringLiteral("保存"), "Alt+S");
    cb_2 = makeButton("cb_2", QStringLiteral("插入"), "Alt+I");
    cb_1 = makeButton("cb_1", QStringLiteral("查询全部"), "Alt+A");
    dw_1 = new EntryForm(dw1_, op_, this);
    dw_1->setObjectName("dw_1");
    gb_1 = new QGroupBox(QStringLiteral("学生基本信息"), this);
    gb_1->setObjectName("gb_1");
    gb_2 = new QGroupBox(QStringLiteral("学生基本信息"), this);
    gb_2->setObjectName("gb_2");
    gb_3 = new QGroupBox(QStringLiteral("查询条件"), this);
    gb_3->setObjectName("gb_3");
    gb_3->hide();
    gb_4 = new QGroupBox(QStringLiteral("有误学生信息"), this);
    gb_4->setObjectName("gb_4");

    connect(cb_1, &QPushButton::clicked, this, &ZorlWindow::listAll);
    connect(cb_2, &QPushButton::clicked, this, &ZorlWindow::insertRow);
    connect(cb_3, &QPushButton::clicked, this, &ZorlWindow::save);
    connect(cb_4, &QPushButton::clicked, this, &QWidget::close);
    connect(cb_6, &QPushButton::clicked, this, &ZorlWindow::clearScreen);
    connect(cb_7, &QPushButton::clicked, this, &ZorlWindow::query);
    connect(cb_8, &QPushButton::clicked, this, &ZorlWindow::deleteRow);
    connect(cb_9, &QPushButton::clicked, this, &ZorlWindow::importFile);
    connect(cb_10, &QPushButton::clicked, this, &ZorlWindow::printList);
    connect(cb_11, &QPushButton::clicked, this, &ZorlWindow::exportStudents);
    connect(cb_12, &QPushButton::clicked, this, &ZorlWindow::deleteAll);
    connect(cb_13, &QPushButton::clicked, this, &ZorlWindow::openDepartments);
    connect(cb_14, &QPushButton::clicked, this, &ZorlWindow::checkRows);
    connect(cb_17, &QPushButton::clicked, this, &ZorlWindow::exportErrors);
    connect(ddlb_1, &QComboBox::currentIndexChanged, this, &ZorlWindow::chooseCriterion);
    connect(sle_2, &QLineEdit::returnPressed, this, &ZorlWindow::query);
    connect(dw_2, &StudentListView::doubleClicked, this, &ZorlWindow::chooseRow);
    connect(dw_1, &EntryForm::clicked, this, &ZorlWindow::refreshDepartments);
    connect(dw_1, &EntryForm::itemChanged, this, &ZorlWindow::checkEnteredField);
    // A double-click in the erroneous list does nothing.
}

void ZorlWindow::buildLayout() {
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(cb_13);
    top->addStretch(2);

    auto* formBox = new QVBoxLayout(gb_1);
    formBox->setContentsMargins(6, 4, 6, 6);
    formBox->addWidget(dw_1);

    auto* queryRow = new QHBoxLayout;
    queryRow->addSpacing(24);
    queryRow->addWidget(ddlb_1, 3);
    queryRow->addWidget(st_1);
    queryRow->addWidget(sle_2, 3);
    queryRow->addWidget(cb_7);
    queryRow->addStretch(1);

    auto* listBox = new QVBoxLayout(gb_2);
    listBox->setContentsMargins(6, 4, 6, 6);
    listBox->addWidget(dw_2);
    auto* listSide = new QVBoxLayout;
    listSide->addSpacing(40);
    listSide->addWidget(cb_11);
    listSide->addStretch(1);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(gb_2, 1);
    listRow->addLayout(listSide);

    auto* errorBox = new QVBoxLayout(gb_4);
    errorBox->setContentsMargins(6, 4, 6, 6);
    errorBox->addWidget(dw_4);
    auto* errorSide = new QVBoxLayout;
    errorSide->addSpacing(40);
    errorSide->addWidget(cb_17);
    errorSide->addStretch(1);
    auto* errorRow = new QHBoxLayout;
    errorRow->addWidget(gb_4, 1);
    errorRow->addLayout(errorSide);

    // Left to right along the bottom edge.
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {cb_10, cb_8, cb_1, cb_2, cb_14, cb_3, cb_9, cb_12, cb_6, cb_4})
        bottom->addWidget(b);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(10, 4, 10, 8);
    main->addLayout(top);
    main->addWidget(gb_1);
    main->addLayout(queryRow);
    main->addLayout(listRow, 1);
    main->addLayout(errorRow, 1);
    main->addLayout(bottom);

    // The window's tab order: by tab position, ties in declaration order; the
    // entry form orders its own fields.
    const std::vector<int> fields = dw_1->tabOrder();
    QWidget* previous = dw_1->field(fields.back());
    for (QWidget* w : std::initializer_list<QWidget*>{dw_2->table(), cb_4, cb_3, cb_1, cb_14, cb_9,
                                                      cb_6, cb_2, cb_10, cb_8, ddlb_1, cb_7, cb_11,
                                                      cb_17, dw_4->table(), cb_12, sle_2, cb_13}) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }

    resize(720, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void ZorlWindow::open() {
    dw1_.setTransObject(trans_);
    dw3_.setTransObject(trans_);
    dw1_.rows().insertRow();
    // (dw_2 shares dw_1's rows since construction.)
    stateChild_.setTransObject(trans_);
    refreshDepartments();
    const auto ini = findProfileFile(std::filesystem::current_path(), "tavikon.INI");
    ls_xi = profileString(ini, "configer", "xi", "");
    ls_nianji = profileString(ini, "configer", "nianji", "");
    setDefaults(0);
    cb_3->setEnabled(false);
}

void ZorlWindow::setDefaults(std::size_t row) {
    for (const CellDefault& d : newRowDefaults(ls_xi, ls_nianji))
        dw1_.rows().set(row, d.column, d.value);
}

QPushButton* ZorlWindow::button(int number) const {
    return findChild<QPushButton*>(QStringLiteral("cb_%1").arg(number), Qt::FindDirectChildrenOnly);
}

void ZorlWindow::refreshDepartments() {
    stateChild_.retrieve();
    QStringList names;
    const RowBuffer& rows = stateChild_.rows();
    for (std::size_t r = 0; r < rows.rowCount(); ++r)
        if (const TextView v = rows.get(r, 0)) names << fromUtf8(*v);
    dw_1->setDepartments(names);
}

void ZorlWindow::chooseRow(long row) {
    dw_1->scrollToRow(row);
    dw_2->selectRow(0, false);
    dw_2->selectRow(row, true);
    i_row = row;
}

ZordWindow* ZorlWindow::departmentWindow() const { return zord_.data(); }

void ZorlWindow::openDepartments() {
    if (zord_) {
        zord_->show();
        zord_->raise();
        zord_->activateWindow();
        return;
    }
    // A top-level window of its own: the main window stays usable beside it.
    zord_ = new ZordWindow(op_, trans_);
    zord_->setAttribute(Qt::WA_DeleteOnClose);
    zord_->show();
}

bool ZorlWindow::hasUnsavedRows() const {
    return zor::hasUnsavedRows(dw1_.rows(), newRowDefaults(ls_xi, ls_nianji));
}

void ZorlWindow::closeEvent(QCloseEvent* event) {
    if ((hasUnsavedRows() || dw_1->hasUnacceptedText()) &&
        !op_.question("", "有未保存的数据，是否放弃？")) {
        event->ignore();
        return;
    }
    event->accept();
}

std::string ZorlWindow::withReason(std::string_view text) const {
    return zor::withReason(text, trans_.SQLErrText);
}

}  // namespace zor

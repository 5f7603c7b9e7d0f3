// What the student list shows of its rows: display texts of the codes, dates
// as days, values outside a code list as they are, the row marks and the
// counts; and the model keeping Qt's rules for models through every change of
// its rows.
#include "ui/row_buffer_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "data/rows/chinese_order.h"
#include "data/tables/schema.h"
#include "support/student_row.h"
#include "ui/list_order_model.h"
#include "ui/student_list_view.h"

namespace zor {
namespace {

using Row = std::vector<Text>;

// The columns not named here keep what studentRow gives them. The first test relies on that for 否
// in the low-income column and 3 in the years paid.
Row row(Text sex, Text id, Text birth, Text hukou = "1") {
    return test::studentRow({{col::kDepartment, "计算机系"},
                             {col::kSex, sex},
                             {col::kPeopleId, id},
                             {col::kBirthDate, birth},
                             {col::kAddress, "郑州"},
                             {col::kResidence, hukou}});
}

TEST(RowBufferModel, ShowsCodesByTheirTextsAndDatesAsDays) {
    DataView list(viewD1());
    // The first row has codes that are in their lists. The second has no birth date and the
    // residence 7, which has no display text, to show both fallbacks.
    list.rows().appendRows(
        {row("9", "1", "2000-05-06 10:30:00"), row("2", "2", std::nullopt, "7")});
    RowBufferModel model(list, false);
    ASSERT_EQ(model.columnCount(), 12);
    EXPECT_EQ(model.headerData(col::kPeopleId, Qt::Horizontal).toString(), "身份证号");
    // data() without a role asks for Qt::DisplayRole, so this helper reads what the table would
    // paint.
    auto text = [&](int r, int c) { return model.index(r, c).data().toString(); };
    EXPECT_EQ(text(0, col::kSex), "未说明性别");
    EXPECT_EQ(text(1, col::kSex), "女");
    EXPECT_EQ(text(0, col::kBirthDate), "2000-05-06");
    EXPECT_EQ(text(1, col::kBirthDate), "");
    EXPECT_EQ(text(0, col::kResidence), "郑州");
    EXPECT_EQ(text(1, col::kResidence), "7");  // kept, not translated
    EXPECT_EQ(text(0, col::kLowIncome), "否");
    EXPECT_EQ(text(0, col::kYearsPaid), "3");
    // The stored value is what an editor would see.
    EXPECT_EQ(model.index(0, col::kSex).data(Qt::EditRole).toString(), "9");
}

// The marks depend on how a row came in and whether it was changed. Rows 0 and 1 are fetched, 2
// and 3 inserted. Setting a name in row 1 gives \"2 !\", in row 3 \"4 *\"; the untouched rows 0
// and 2 show the bare numbers 1 and 3, the inserted one included.
TEST(RowBufferModel, MarksTheRowsASaveWouldWriteAndFollowsTheBuffer) {
    DataView list(viewD1());
    RowBuffer& rows = list.rows();
    RowBufferModel model(list, true);
    std::vector<PackedRow> fetched;
    const Row stored = row("1", "A", "2000-01-01");
    fetched.emplace_back(stored);
    fetched.emplace_back(stored);
    rows.replaceWithFetched(std::move(fetched));
    rows.insertRow();
    rows.insertRow();
    rows.set(3, col::kName, "李四");
    rows.set(1, col::kName, "王五");
    rows.setReason(3, "身份证号重复");
    rows.setSourceLine(3, 7);
    ASSERT_EQ(model.rowCount(), 4);
    QStringList marks;
    for (int r = 0; r < 4; ++r) marks << model.headerData(r, Qt::Vertical).toString();
    EXPECT_EQ(marks, (QStringList{"1", "2 !", "3", "4 *"}));
    // With the reason columns switched on, the model adds two columns after the twelve of the
    // view: 12 holds the reason and 13 the source line.
    EXPECT_EQ(model.index(3, 12).data().toString(), "身份证号重复");
    EXPECT_EQ(model.index(3, 13).data().toInt(), 7);
    EXPECT_EQ(model.index(3, 0).data(Qt::ToolTipRole).toString(), "身份证号重复");
    // The changed row 1 moves up to row 0. Its mark would still be there if acceptUpdate did not
    // count it as saved, which is what the next header check looks at.
    rows.deleteRow(0);
    EXPECT_EQ(model.rowCount(), 3);
    rows.acceptUpdate();
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "1");
    rows.reset();
    EXPECT_EQ(model.rowCount(), 0);
}

// Collects what Qt's model tester finds wrong while it lives.
class ModelTesterFaults {
  public:
    // qInstallMessageHandler hands back the handler it replaces. The destructor reinstalls that
    // one, so objects of this class must end in the reverse order of their making.
    ModelTesterFaults() { previous_ = qInstallMessageHandler(&record); }
    ~ModelTesterFaults() { qInstallMessageHandler(previous_); }
    // A copy would put the previous handler back a second time, possibly while the original is
    // still collecting.
    ModelTesterFaults(const ModelTesterFaults&) = delete;
    ModelTesterFaults& operator=(const ModelTesterFaults&) = delete;
    // Qt takes a plain function as handler, which has no object to write to, so the list is
    // static. It outlives the objects and has to be cleared before each new case.
    static QStringList& faults() {
        static QStringList list;
        return list;
    }

  private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // The category may be null, so it is tested before the comparison. Messages of other
        // categories, and debug messages, are dropped while the handler is installed; they are not
        // passed on to previous_.
        if (type != QtDebugMsg && context.category &&
            std::string_view(context.category) == "qt.modeltest")
            faults() << text;
    }
    QtMessageHandler previous_;
};

// Drives the buffer through inserts, cell changes, removes, resets and the model's own hold and
// release calls while Qt's tester listens to the signals. The row counts in between prove that the
// steps took effect; the tester's silence at the end proves the signals matched them.
TEST(RowBufferModel, KeepsTheModelRulesThroughEveryChangeOfItsRows) {
    struct Case {
        const char* name;
        bool reasonColumns;
        bool editable;
    };
    for (const Case& c : {Case{"student list", false, false}, Case{"erroneous list", true, false},
                          Case{"department grid", false, true}}) {
        SCOPED_TRACE(c.name);
        ModelTesterFaults::faults().clear();
        // Made before the model and the tester, and so destroyed after them: what they report from
        // construction to destruction reaches this handler.
        const ModelTesterFaults faults;
        DataView list(viewD1());
        RowBuffer& rows = list.rows();
        RowBufferModel model(list, c.reasonColumns);
        model.setEditable(c.editable);
        // In Warning mode the tester reports through Qt's logging instead of stopping the test,
        // which is how its findings come to the fault list.
        const QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::Warning);
        // Inserts: into an empty list, before the first row, at the end, many at once.
        rows.insertRow();
        rows.insertRow(0);
        rows.appendRows({row("1", "A", "2000-01-01"), row("2", "B", std::nullopt)},
                        std::array{4, 5});
        rows.insertRow(2);
        DataView other(viewD1());
        other.rows().appendRows({row("1", "C", "2001-02-03")});
        const std::size_t first[] = {0};
        // The two single inserts, the two appended rows and the insert at 2 make five rows; the
        // row copied from the other list is the sixth.
        other.rows().copyRowsTo(first, rows, 1);
        EXPECT_EQ(model.rowCount(), 6);
        // Cell changes: a value, a row's state and notes, an edit through the model.
        rows.set(0, col::kName, "张三");
        rows.set(5, col::kBirthDate, std::nullopt);
        rows.setReason(3, "长度错误");
        rows.setSourceLine(3, 9);
        model.setData(model.index(1, col::kName), QStringLiteral("李四"), Qt::EditRole);
        rows.acceptUpdate();
        // Removes: one row, the last row, several rows at once.
        rows.deleteRow(2);
        rows.deleteRow(std::size_t(model.rowCount() - 1));
        // Of six rows, the two single removes leave four, and taking out 0 and 2 together leaves
        // two. The pair is not adjacent, so it cannot be told as one range of rows.
        const std::size_t some[] = {0, 2};
        rows.deleteRows(some);
        EXPECT_EQ(model.rowCount(), 2);
        // Resets: a sort, fetched rows, many changes as one, emptied.
        const SortKey byId[] = {{col::kPeopleId, false}};
        rows.sort(byId);
        std::vector<PackedRow> fetched;
        for (const char* id : {"D", "E", "F"}) fetched.emplace_back(row("1", id, "1999-09-09"));
        rows.replaceWithFetched(std::move(fetched));
        rows.beginBatch();
        rows.insertRow();
        // Row 3 is the one just inserted behind the three fetched rows. Deleting row 0 afterwards
        // brings the count back to three when the batch ends.
        rows.set(3, col::kDepartment, "数学系");
        rows.deleteRow(0);
        rows.endBatch();
        EXPECT_EQ(model.rowCount(), 3);
        // Rows away while something else changes them, then taken back.
        model.letGoOfRows();
        // The model reports no rows although the buffer still holds three. The append and the
        // delete that follow go unannounced, and taking the rows back finds three again.
        EXPECT_EQ(model.rowCount(), 0);
        rows.appendRows({row("1", "G", "1999-09-09")});
        rows.deleteRow(0);
        model.takeRowsBack();
        EXPECT_EQ(model.rowCount(), 3);
        // Notices held over a change of every row's state.
        model.holdCellNotices();
        rows.set(0, col::kName, "赵六");
        rows.acceptUpdate();
        model.releaseCellNotices();
        rows.reset();
        // After a reset the model has to go on announcing single inserts and removes correctly,
        // down to an empty list.
        rows.insertRow();
        rows.deleteRow(0);
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_TRUE(ModelTesterFaults::faults().isEmpty())
            << ModelTesterFaults::faults().join("\n").toStdString();
    }
}

// The list's order over the model keeps the same rules, passing the rows
// through, sorted and filtered, as rows come, change and go.
TEST(ListOrderModel, KeepsTheModelRulesInEveryOrderThroughEveryChange) {
    // Each case is one way to show the rows: a column of -1 means no sorting, and an empty find
    // text means no filtering.
    struct Case {
        const char* name;
        ListOrderModel::Order order;
    };
    const Case cases[] = {
        {"as they are", {}},
        {"sorted", {col::kPeopleId, Qt::DescendingOrder, {}}},
        {"found", {-1, Qt::AscendingOrder, QStringLiteral("A")}},
        {"sorted and found", {col::kPeopleId, Qt::AscendingOrder, QStringLiteral("计算机")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelTesterFaults::faults().clear();
        const ModelTesterFaults faults;
        DataView list(viewD1());
        RowBuffer& rows = list.rows();
        RowBufferModel model(list, false);
        ListOrderModel order(&model);
        const QAbstractItemModelTester tester(
            &order, QAbstractItemModelTester::FailureReportingMode::Warning);
        rows.appendRows({row("1", "B", "2000-01-01"), row("2", "A", std::nullopt),
                         row("1", "C", "2001-02-03")});
        // Set when rows are already there, so they are rearranged once; the changes after it must
        // be fitted into that order one by one.
        order.setOrder(c.order);
        rows.insertRow(0);
        rows.appendRows({row("1", "AB", "1999-09-09")});
        // Changes a value in the sort column, B to AA, so the row may have to move or begin to
        // match the find text. The name set next is not in the sort column.
        rows.set(1, col::kPeopleId, "AA");
        rows.set(0, col::kName, "张三");
        rows.deleteRow(2);
        const std::size_t some[] = {0, 1};
        rows.deleteRows(some);
        std::vector<PackedRow> fetched;
        for (const char* id : {"D", "EA", "F"}) fetched.emplace_back(row("1", id, "1999-09-09"));
        rows.replaceWithFetched(std::move(fetched));
        model.letGoOfRows();
        // The buffer now holds the ids D, EA, F and G, the last added while the model was away, so
        // the order must take it in when the rows come back.
        rows.appendRows({row("1", "G", "1999-09-09")});
        model.takeRowsBack();
        // Every row shown is a row of the buffer, once, and every row found is shown.
        std::vector<int> sources;
        // Collects the buffer rows in the order shown. Sorting a copy brings equal numbers
        // together, so adjacent_find detects a row shown twice.
        for (int r = 0; r < order.rowCount(); ++r)
            sources.push_back(order.mapToSource(order.index(r, 0)).row());
        std::vector<int> sorted = sources;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex shown = order.mapFromSource(model.index(r, 0));
            // Without a find text each buffer row must be shown. With one, a row must map to a
            // shown index exactly when the walk above met it, so the two directions of the mapping
            // have to agree.
            const bool found = c.order.find.isEmpty() || std::any_of(sources.begin(), sources.end(),
                                                                     [r](int s) { return s == r; });
            EXPECT_EQ(shown.isValid(), found) << r;
            if (shown.isValid()) {
                EXPECT_EQ(order.mapToSource(shown).row(), r);
            }
        }
        if (c.order.column >= 0)
            for (std::size_t i = 1; i < sources.size(); ++i) {
                // The id is dereferenced without a test for null, which holds because the four
                // rows left at this point were all made with an id. Equal ids would pass in either
                // direction.
                const auto id = [&](int s) { return *rows.get(std::size_t(s), col::kPeopleId); };
                EXPECT_TRUE(c.order.direction == Qt::AscendingOrder
                                ? id(sources[i - 1]) <= id(sources[i])
                                : id(sources[i - 1]) >= id(sources[i]));
            }
        rows.reset();
        EXPECT_EQ(order.rowCount(), 0);
        EXPECT_TRUE(ModelTesterFaults::faults().isEmpty())
            << ModelTesterFaults::faults().join("\n").toStdString();
    }
}

// A long list is placed off the window's thread: when sorted, and again after
// its rows were replaced; its find text applies once the typing pauses.
TEST(StudentListView, ALongListIsArrangedOffTheWindowsThread) {
    // More rows than the order model arranges at once, so the work goes to the other path. Taking
    // the limit from the class keeps the test valid when the limit changes.
    const int count = ListOrderModel::kArrangeAtOnce + 500;
    DataView view(viewD1());
    const auto fill = [&](const char* prefix) {
        std::vector<Row> many;
        for (int i = 0; i < count; ++i) {
            Row r = row("1", std::string(prefix) + std::to_string(count - i), "2000-01-01");
            // Rows 0, 3, 6 and so on get 李四, which makes (count + 2) / 3 of them, the third
            // rounded up: ten rows would give 12 / 3 = 4, at 0, 3, 6 and 9.
            r[col::kName] = i % 3 == 0 ? "李四" : "张三";
            many.push_back(std::move(r));
        }
        view.rows().appendRows(std::move(many));
    };
    fill("A");
    StudentListView list(view, false);
    const auto shownNames = [&] {
        std::vector<std::string> names;
        // Reads the table's own model, so the names come sorted and filtered as the user sees them
        // and not in buffer order.
        const QAbstractItemModel* m = list.table()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            names.push_back(m->index(r, col::kName).data().toString().toStdString());
        return names;
    };
    const auto inChineseOrder = [&] {
        const std::vector<std::string> names = shownNames();
        return std::is_sorted(names.begin(), names.end(), [](const auto& a, const auto& b) {
            return compareChinese(a, b) < 0;
        });
    };
    // The order is checked straight after the call, with no events processed in between: sortBy
    // must return with the long list already arranged.
    list.sortBy(col::kName);
    EXPECT_EQ(list.table()->model()->rowCount(), count);
    EXPECT_TRUE(inChineseOrder());

    // The rows are let go before the buffer is emptied and refilled, so the list takes in the new
    // ones in a single step with takeRowsBack.
    list.letGoOfRows();
    view.rows().reset();
    fill("B");
    list.takeRowsBack();
    QApplication::processEvents();  // the arrangement comes after the command
    EXPECT_TRUE(inChineseOrder());
    EXPECT_EQ(list.order()->sortColumn(), col::kName);

    list.openFind();
    list.findField()->setText(QStringLiteral("李四"));
    EXPECT_EQ(list.table()->model()->rowCount(), count);  // typing still
    // The filter waits for a pause in typing, so the test runs the event loop for 600 ms to let
    // the pause pass and the arrangement finish.
    QTest::qWait(600);
    const std::vector<std::string> found = shownNames();
    EXPECT_EQ(found.size(), std::size_t((count + 2) / 3));
    EXPECT_TRUE(std::all_of(found.begin(), found.end(), [](const auto& n) { return n == "李四"; }));
    EXPECT_EQ(list.shownCountText(),
              QStringLiteral("显示 %1 / %2").arg((count + 2) / 3).arg(count));
}

// Held notices reach the view as one change over the rows touched, however
// many rows changed; a value among them also has the counts made again.
TEST(RowBufferModel, HeldNoticesComeAsOneChangeOverTheRowsTouched) {
    // What a listener saw of one release: the row spans as \"first-last\" and the number of
    // rowsChanged signals.
    struct Change {
        std::string header;  // the rows headerDataChanged covers, "" for none
        std::string cells;   // the rows dataChanged covers
        int rowsChanged;
    };
    struct Case {
        const char* name;
        std::function<void(RowBuffer&)> change;
        Change expected;
    };
    const std::vector<Case> cases{
        {"nothing", [](RowBuffer&) {}, {"", "", 0}},
        {"every row stored", [](RowBuffer& r) { r.acceptUpdate(); }, {"0-4", "", 0}},
        {"two values",
         [](RowBuffer& r) {
             // Row 3 is set before row 1, so the expected span 1-3 must come from the lowest and
             // highest row touched. It takes in row 2, which did not change.
             r.set(3, col::kName, "李四");
             r.set(1, col::kPeopleId, "X");
         },
         {"", "1-3", 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataView list(viewD1());
        RowBuffer& rows = list.rows();
        std::vector<PackedRow> fetched;
        for (const char* id : {"A", "B", "C", "D", "E"})
            fetched.emplace_back(row("1", id, "2000-01-01"));
        // The rows are in place before the model exists and the slots are connected, so loading
        // them adds nothing to the counts.
        rows.replaceWithFetched(std::move(fetched));
        RowBufferModel model(list, false);
        Change seen{"", "", 0};
        // The spans keep just the last signal's rows; these counters show whether a second signal
        // came, or one before the release.
        int headerSignals = 0, cellSignals = 0;
        QObject::connect(&model, &QAbstractItemModel::headerDataChanged,
                         [&](Qt::Orientation, int first, int last) {
                             ++headerSignals;
                             seen.header = std::to_string(first) + "-" + std::to_string(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& from, const QModelIndex& to) {
                             ++cellSignals;
                             seen.cells =
                                 std::to_string(from.row()) + "-" + std::to_string(to.row());
                         });
        QObject::connect(&model, &RowBufferModel::rowsChanged, [&] { ++seen.rowsChanged; });
        model.holdCellNotices();
        c.change(rows);
        EXPECT_EQ(headerSignals + cellSignals, 0);
        model.releaseCellNotices();
        EXPECT_EQ(seen.header, c.expected.header);
        EXPECT_EQ(seen.cells, c.expected.cells);
        EXPECT_EQ(seen.rowsChanged, c.expected.rowsChanged);
        EXPECT_LE(headerSignals, 1);
        EXPECT_LE(cellSignals, 1);
    }
}

// Rows away: the list shows what it showed, hears nothing of the changes,
// and takes the rows back as they then stand, with the counts it is given.
TEST(StudentListView, ShowsAPictureOfItselfWhileItsRowsAreAway) {
    DataView list(viewD1());
    list.rows().appendRows({row("1", "A", "2000-01-01"), row("1", "B", "2000-01-01")});
    StudentListView view(list, false);
    view.resize(600, 300);
    view.show();
    const QImage before = view.grab().toImage();
    view.letGoOfRows();
    list.rows().appendRows({row("1", "C", "2000-01-01")});
    // The buffer holds three rows by now, but the picture and the count must still be those of the
    // two rows at letGoOfRows.
    EXPECT_EQ(view.grab().toImage(), before);
    EXPECT_EQ(view.recordCountText(), "记录数2");

    struct Case {
        const char* name;
        std::optional<PeopleIdCounts> given;
        const char* records;
    };
    // The given count of 7 differs from the three rows on purpose: seeing 7 proves that the view
    // shows the counts it is handed and does not count again.
    for (const Case& c : {Case{"counted here", std::nullopt, "记录数3"},
                          Case{"counts given", PeopleIdCounts{7, 5}, "记录数7"}}) {
        SCOPED_TRACE(c.name);
        view.letGoOfRows();
        view.takeRowsBack(c.given);
        EXPECT_EQ(view.model()->rowCount(), 3);
        EXPECT_EQ(view.recordCountText(), QString::fromUtf8(c.records));
        EXPECT_NE(view.grab().toImage(), before);
    }
}

// Records are rows whose number is not null, persons the distinct numbers among them. In the last
// case one of four rows is null, which leaves 3 records, and these differ from one another, so 3
// persons.
TEST(StudentListView, CountsRowsWithANumberAndDistinctNumbers) {
    struct Case {
        const char* name;
        std::vector<Text> ids;
        const char* records;
        const char* persons;
    };
    const std::vector<Case> cases{
        {"empty", {}, "记录数0", "人数0"},
        {"two rows of one number", {"A", "A"}, "记录数2", "人数1"},
        {"null numbers not counted", {"A", std::nullopt, "B", ""}, "记录数3", "人数3"},
    };
    for (const auto& c : cases) {
        DataView list(viewD1());
        StudentListView view(list, false);
        // The rows are added one by one to a list that is already shown, so the counts have to
        // follow each insert.
        for (const Text& id : c.ids) list.rows().appendRows({row("1", id, "2000-01-01")});
        EXPECT_EQ(view.recordCountText(), QString::fromUtf8(c.records)) << c.name;
        EXPECT_EQ(view.personCountText(), QString::fromUtf8(c.persons)) << c.name;
    }
}

// Every header and every display text of a code column fits its column.
TEST(StudentListView, NoHeaderOrCodeTextIsCut) {
    DataView list(viewD1());
    StudentListView view(list, false);
    QTableView* t = view.table();
    const QFontMetrics fm = t->fontMetrics();
    for (int c = 0; c < col::kStudentCount; ++c) {
        const ViewColumn& vc = viewD1().columns[std::size_t(c)];
        QStringList texts{view.model()->headerData(c, Qt::Horizontal).toString()};
        // Other columns show free values with no fixed set of texts, so for them the header alone
        // is measured.
        if (vc.edit == EditStyle::CodeList)
            for (const CodeValue& cv : codeValues(vc.column))
                texts << QString::fromUtf8(cv.display.data(), qsizetype(cv.display.size()));
        // Measured in the table's own font. A column must be more than six pixels wider than its
        // longest text, which leaves room for the cell's margins.
        for (const QString& text : texts)
            EXPECT_GT(t->columnWidth(c), fm.horizontalAdvance(text) + 6) << text.toStdString();
    }
}

}  // namespace
}  // namespace zor

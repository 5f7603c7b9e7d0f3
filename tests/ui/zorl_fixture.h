#pragma once
// The main window over a real zor.mdb in a sandbox folder, with a scripted
// operator that records every message and answers the questions.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "data/store/transaction.h"
#include "data/store/views.h"
#include "data/tables/schema.h"
#include "support/odbc_sandbox.h"
#include "support/scripted_operator.h"
#include "support/student_row.h"
#include "ui/entry_form.h"
#include "ui/row_buffer_model.h"
#include "ui/student_list_view.h"
#include "ui/zorl_window.h"

namespace zor::test {

using Row = std::vector<Text>;

// Valid 18-character identity numbers.
inline constexpr const char* kId1 = "410105200005060011";
inline constexpr const char* kId2 = "410105200102030025";
inline constexpr const char* kId3 = "410105199911110038";
inline constexpr const char* kId4 = "410105200207080045";

// A complete student record.
inline Row student(std::string xi, std::string grade, std::string name, std::string id,
                   std::string years = "3") {
    return studentRow({{col::kDepartment, xi},
                       {col::kGrade, grade},
                       {col::kName, name},
                       {col::kPeopleId, id},
                       {col::kYearsPaid, years}});
}

// Types text into a widget as key presses (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget* w, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The window's name for the control that has the focus: the nearest named
// widget up from it (a list's grid and a drop-down's line edit have none).
inline std::string focusName() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) return name.toStdString();
    }
    return "<none>";
}

// A button of a window, by the window's name for it ("cb_3").
inline QPushButton* buttonOf(const QWidget& window, const char* name) {
    auto* b = window.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

class ZorlTest : public OdbcSandboxTest {
  protected:
    // Opens the window (after the test wrote any "tavikon.INI").
    ZorlWindow& openWindow() {
        window = std::make_unique<ZorlWindow>(op, db());
        return *window;
    }
    // Opens the window shown and active, for keys to reach it.
    ZorlWindow& showWindow() {
        ZorlWindow& w = openWindow();
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }
    void TearDown() override {
        window.reset();
        OdbcSandboxTest::TearDown();
    }

    void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(sandbox->dir() / name, std::ios::binary) << bytes;
    }

    // Stores students the way a save does, outside the window.
    void store(std::vector<Row> rows) {
        DataView v(viewD3());
        v.setTransObject(db());
        v.rows().appendRows(rows);
        ASSERT_EQ(v.update(), 1) << db().SQLErrText;
        for (const Row& r : rows) {
            const SqlParam p[] = {{r[col::kYearsPaid]}, {r[col::kPeopleId]}};
            ASSERT_GE(db().execute(R"(UPDATE "表1" SET "缴费年限" = ? WHERE "身份证号" = ?)", p),
                      0);
        }
    }
    void storeDepartments(std::vector<std::string> names) {
        DataView v(viewD5());
        v.setTransObject(db());
        for (auto& n : names) v.rows().appendRows({{Text(n)}});
        ASSERT_EQ(v.update(), 1) << db().SQLErrText;
    }

    // One column of 表1, ordered by identity number.
    std::vector<Text> storedColumn(const char* column) {
        std::vector<PackedRow> rows;
        const ColumnType types[] = {ColumnType::String};
        const std::string sql =
            std::string("SELECT \"") + column + "\" FROM \"表1\" ORDER BY \"身份证号\"";
        EXPECT_GE(db().query(sql, {}, types, rows), 0) << db().SQLErrText;
        std::vector<Text> out;
        for (const auto& r : rows) out.push_back(toText(r.get(0)));
        return out;
    }
    std::vector<Text> storedDepartments() {
        std::vector<PackedRow> rows;
        const ColumnType types[] = {ColumnType::String};
        EXPECT_GE(db().query(R"(SELECT "系" FROM "表2" ORDER BY "系")", {}, types, rows), 0);
        std::vector<Text> out;
        for (const auto& r : rows) out.push_back(toText(r.get(0)));
        return out;
    }

    QPushButton* button(const char* name) { return buttonOf(*window, name); }
    RowBuffer& rows() { return window->entryView().rows(); }
    // Fills row `row` (0-based) of the entry rows with a record.
    void fill(std::size_t row, const Row& values) {
        for (int c = 0; c < col::kStudentCount; ++c) rows().set(row, c, values[std::size_t(c)]);
    }
    std::vector<std::string> texts() const { return op.texts(); }
    std::vector<RowState> states() {
        std::vector<RowState> out;
        for (std::size_t r = 0; r < rows().rowCount(); ++r) out.push_back(rows().state(r));
        return out;
    }
    // The list's row r (1-based) as the operator double-clicks it.
    void doubleClickListRow(int r) {
        QTableView* t = window->studentList()->table();
        const QRect cell = t->visualRect(t->model()->index(r - 1, 0));
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    }

    ScriptedOperator op;
    std::unique_ptr<ZorlWindow> window;
};

}  // namespace zor::test

#pragma once
// "统计": the stored students counted by one or two columns (按, 再按), the
// table with its totals and a chart beside it that follows the table's
// choice; the table is exported as a workbook and printed with the chart.
// The store does the counting; a choice changed counts again.
#include <QDialog>

#include "data/store/student_stats.h"

class QChartView;
class QComboBox;
class QPushButton;
class QTableWidget;

namespace zor {

class Operator;
class Transaction;
struct PrintHeading;

class StatsWindow : public QDialog {
    Q_OBJECT
  public:
    StatsWindow(Operator& op, Transaction& trans, QWidget* parent = nullptr);
    ~StatsWindow() override;

    const StudentCounts& counts() const { return counts_; }
    QComboBox* firstGrouping() const { return first_; }
    QComboBox* secondGrouping() const { return second_; }
    QTableWidget* table() const { return table_; }
    QChartView* chartView() const { return chartView_; }

  public slots:
    void recount();
    void exportTable();
    void printTable();

  private:
    // The columns the two lists name: the second left out when it is "（不分）"
    // or the same as the first.
    std::vector<int> chosenGroupings() const;
    void showCounts();
    void preview();
    PrintHeading heading() const;

    Operator& op_;
    Transaction& trans_;
    StudentCounts counts_;
    QComboBox* first_ = nullptr;
    QComboBox* second_ = nullptr;
    QTableWidget* table_ = nullptr;
    QChartView* chartView_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* printButton_ = nullptr;
};

}  // namespace zor

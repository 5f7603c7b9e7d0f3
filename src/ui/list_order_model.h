#pragma once
// The order and the choice of the rows a student list shows: sorted by one
// column in the Chinese order (the row buffer and the views' own order stay as
// they are), and only the rows a find text matches. A row matches when any
// column's shown text holds the find text (letter case aside), or its 姓名's
// pinyin initials do. Rows keep their place while the operator edits them;
// a new sort or find text places them again.
#include <QSortFilterProxyModel>
#include <string>
#include <vector>

namespace zor {

class RowBufferModel;

class ListOrderModel : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit ListOrderModel(RowBufferModel* rows, QObject* parent = nullptr);

    void setFindText(const QString& text);
    const QString& findText() const { return find_; }
    // The rows shown and the rows in all.
    int shownCount() const { return rowCount(); }
    int allCount() const;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    const std::string& sortKey(int sourceRow, int column) const;
    void forgetKeys();

    RowBufferModel* rows_;
    QString find_;
    std::string findInitials_;  // the find text as pinyin initials, empty when it is none
    int nameColumn_ = -1;
    // The sort keys of one column, made when a sort first needs them.
    mutable std::vector<std::string> keys_;
    mutable std::vector<bool> keyMade_;
    mutable int keysColumn_ = -1;
};

}  // namespace zor

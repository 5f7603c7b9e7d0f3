#pragma once
// The order and the choice of the rows a student list shows: sorted by one
// column in the Chinese order (the row buffer and the views' own order stay as
// they are), and only the rows a find text matches. A row matches when any
// column's shown text holds the find text (letter case aside), or its 姓名's
// pinyin initials do. Rows keep their place while the operator edits them; a
// new sort or find text, or rows coming or going, place them again.
//
// Working out an arrangement only reads the rows, so the list may do it off
// the window's thread for a long list (arrange, then apply). Unsorted and
// unfiltered, the model passes the rows through as they are, at no cost.
#include <QAbstractProxyModel>
#include <cstdint>
#include <string>
#include <vector>

namespace zor {

class RowBufferModel;

class ListOrderModel : public QAbstractProxyModel {
    Q_OBJECT
  public:
    // How the rows are shown: by a view column (-1: in their own order), and a find text.
    struct Order {
        int column = -1;
        Qt::SortOrder direction = Qt::AscendingOrder;
        QString find;
        bool passesThrough() const { return column < 0 && find.isEmpty(); }
    };
    // The source rows shown, in the order shown.
    using Arrangement = std::vector<int>;

    // Lists up to this many rows are arranged at once, as rows come and go.
    static constexpr int kArrangeAtOnce = 20000;

    explicit ListOrderModel(RowBufferModel* rows, QObject* parent = nullptr);

    const Order& order() const { return order_; }
    const QString& findText() const { return order_.find; }
    int sortColumn() const { return order_.column; }
    Qt::SortOrder sortOrder() const { return order_.direction; }
    // The rows shown and the rows in all.
    int shownCount() const { return rowCount(); }
    int allCount() const;

    // At once, on the window's thread.
    void setFindText(const QString& text);
    void sort(int column, Qt::SortOrder direction = Qt::AscendingOrder) override;
    void setOrder(const Order& order);

    // The arrangement of `order` over the rows as they are; reads only the rows.
    Arrangement arrange(const Order& order) const;
    // Shows the rows in `order`, as `arrangement` (made by arrange) places them.
    void apply(const Order& order, Arrangement arrangement);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  signals:
    // A long list's rows were replaced while sorted or filtered: they show as
    // they are until the list has them arranged again (off the window's thread).
    void arrangementOutdated();

  private:
    void connectSource();
    bool arranged() const { return !order_.passesThrough() && !outdated_; }
    // Rows came or went while arranged: the rows are placed anew.
    void beginRearranging();
    void endRearranging();
    void setArrangement(Arrangement arrangement);
    void forgetKeys();
    bool matches(int sourceRow, const Order& order, const std::string& initials) const;
    const std::vector<std::uint32_t>& sortKeys(int column) const;

    RowBufferModel* rows_;
    Order order_;
    bool outdated_ = false;     // arranged, but the rows shown as they are meanwhile
    bool rearranging_ = false;  // between a change's begin and end
    Arrangement shown_;         // shown row -> source row, while arranged
    std::vector<int> place_;    // source row -> shown row or -1, while arranged
    int nameColumn_ = -1;
    // The Chinese ranks of one column's texts, made when a sort first needs them.
    mutable std::vector<std::uint32_t> keys_;
    mutable int keysColumn_ = -1;
};

}  // namespace zor

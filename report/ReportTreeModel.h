#pragma once
// The report tree as a Qt item model: rows are made when the view asks for them, and the
// tree's notifications become the model's signals (a batch of bulk work one reset, or one
// repaint when it changed no structure). Every accessor checks its entry, so a view that paints
// in the middle of bulk work sees nothing rather than something removed.

#include <QAbstractItemModel>
#include <QIcon>
#include <QStyledItemDelegate>
#include <array>
#include <functional>

#include "report/ReportTree.h"

namespace vl::report {

// The report's picture list (ImageList1) by picture number.
class ReportPictures {
public:
    ReportPictures();
    QIcon Icon(int number) const;

private:
    std::array<QIcon, 14> icons_;
};

class ReportTreeModel : public QAbstractItemModel, private ReportTreeObserver
{
    Q_OBJECT
public:
    // The picture shown while the entry is selected.
    static constexpr int SelectedPictureRole = Qt::UserRole + 1;

    ReportTreeModel(ReportTree& tree, const ReportPictures& pictures, QObject* parent = nullptr);
    ~ReportTreeModel() override;

    // Whether the view shows an entry's children. A change of an entry under a closed one is
    // not reported: a tree view reads those rows when they open, while looking for a row it
    // does not show costs it a search through all it shows.
    void SetOpenTest(std::function<bool(const QModelIndex&)> isOpen) { isOpen_ = std::move(isOpen); }

    QModelIndex IndexOf(EntryId id) const;
    static EntryId IdOf(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    // The tree control is hidden while a report is built, and shown when it is complete.
    void TreeShownChanged(bool shown);
    // A batch of bulk work changed entries but no structure: what a view shows is to be
    // drawn again. (Ranges of changed rows would cost a tree view a walk over all it shows.)
    void TreeContentChanged();

private:
    void AboutToAdd(EntryId parent, int row) override;
    void Added(EntryId id) override;
    void Changed(EntryId id) override;
    void AboutToRemove(EntryId id) override;
    void Removed(EntryId id) override;
    void AboutToReset() override;
    void Reset() override;
    void ContentChanged() override;
    void ShownChanged(bool shown) override;

    bool Live(EntryId id) const { return !resetting_ && tree_.IsLive(id); }

    ReportTree& tree_;
    const ReportPictures& pictures_;
    std::function<bool(const QModelIndex&)> isOpen_;
    bool resetting_ = false;
};

// Draws an entry with its selected picture while it is selected.
class ReportTreeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace vl::report

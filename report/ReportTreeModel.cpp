/*
 * Adapts the report tree to a Qt item model. Each index carries its entry id as its internal id,
 * and rows and parents are asked of the tree on demand. The tree's observer calls become the
 * begin/end insert, remove and reset pairs a view needs. The constructor makes the model the
 * tree's observer and the destructor clears it. While a reset is pending, index and rowCount
 * report nothing and Live fails every id, so a view painting in the middle of a batch reads no
 * entry.
 */
#include "report/ReportTreeModel.h"

#include "kernel/Pictures.h"

namespace vl::report {

ReportPictures::ReportPictures()
{
    // Slot 0 stays a null icon; numbers 1 to 13 each load the picture named report-N.
    for (int n = 1; n < int(icons_.size()); ++n) icons_[size_t(n)] = SuitePicture(QStringLiteral("report-%1").arg(n));
}

QIcon ReportPictures::Icon(int number) const
{
    // Number 0, a negative number or one past the array gives a null icon, so an entry with
    // picture 0 draws without one.
    return number > 0 && number < int(icons_.size()) ? icons_[size_t(number)] : QIcon();
}

ReportTreeModel::ReportTreeModel(ReportTree& tree, const ReportPictures& pictures, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), pictures_(pictures)
{
    tree_.SetObserver(this);
}

ReportTreeModel::~ReportTreeModel()
{
    tree_.SetObserver(nullptr);
}

EntryId ReportTreeModel::IdOf(const QModelIndex& index)
{
    // The internal id holds the EntryId as a quintptr. An invalid index maps to kNoEntry, which
    // index() and rowCount pass on to ask for the top level.
    return index.isValid() ? EntryId(index.internalId()) : kNoEntry;
}

QModelIndex ReportTreeModel::IndexOf(EntryId id) const
{
    if (id == kNoEntry || !Live(id)) return {};
    // The row is the entry's position under its parent as the tree reports it; the column is 0
    // because the model has one.
    return createIndex(tree_.RowOf(id), 0, quintptr(id));
}

QModelIndex ReportTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (resetting_ || column != 0) return {};
    const EntryId parentId = IdOf(parent);
    // A parent index whose entry is gone, or any parent during a reset, yields no child rather
    // than reading a dead entry.
    if (parent.isValid() && !Live(parentId)) return {};
    const EntryId child = tree_.Child(parentId, row);
    return child == kNoEntry ? QModelIndex() : createIndex(row, 0, quintptr(child));
}

QModelIndex ReportTreeModel::parent(const QModelIndex& child) const
{
    const EntryId id = IdOf(child);
    if (!Live(id)) return {};
    // When the parent is kNoEntry or no longer live, IndexOf returns an invalid index, which Qt
    // reads as the top level.
    return IndexOf(tree_[id].parent);
}

int ReportTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children; a parent in a later column is treated as a leaf.
    if (resetting_ || parent.column() > 0) return 0;
    const EntryId id = IdOf(parent);
    if (parent.isValid() && !Live(id)) return 0;
    return tree_.ChildCount(id);
}

int ReportTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool ReportTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant ReportTreeModel::data(const QModelIndex& index, int role) const
{
    const EntryId id = IdOf(index);
    if (!Live(id)) return {};
    const ReportEntry& entry = tree_[id];
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(entry.text);
    case Qt::DecorationRole: return pictures_.Icon(entry.picture);
    // Falls back to the normal picture when selectedPicture is 0. For example, picture 3 with
    // selectedPicture 0 gives icon 3 in both roles.
    case SelectedPictureRole: return pictures_.Icon(entry.selectedPicture ? entry.selectedPicture : entry.picture);
    default: return {};
    }
}

void ReportTreeModel::AboutToAdd(EntryId parent, int row)
{
    // Opens the insert that Added closes, so the tree must call the two in that order, with no
    // other structural change between them.
    beginInsertRows(IndexOf(parent), row, row);
}

void ReportTreeModel::Added(EntryId)
{
    endInsertRows();
}

void ReportTreeModel::Changed(EntryId id)
{
    const QModelIndex at = IndexOf(id);
    // An entry that is no longer live, or any entry during a reset, sends no signal.
    if (!at.isValid()) return;
    if (isOpen_)
        for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
            if (!isOpen_(up)) return;
    emit dataChanged(at, at);
}

void ReportTreeModel::AboutToRemove(EntryId id)
{
    // Parent and row are read here because, once the tree removes the entry, tree_[id] and RowOf
    // no longer describe it.
    beginRemoveRows(IndexOf(tree_[id].parent), tree_.RowOf(id), tree_.RowOf(id));
}

void ReportTreeModel::Removed(EntryId)
{
    endRemoveRows();
}

void ReportTreeModel::AboutToReset()
{
    // Repeated AboutToReset calls within one batch open only one beginResetModel.
    if (resetting_) return;
    beginResetModel();
    resetting_ = true;
}

void ReportTreeModel::Reset()
{
    // A Reset without a preceding AboutToReset still pairs begin with end. resetting_ is cleared
    // before endResetModel, so the view's re-read after the reset sees live entries.
    if (!resetting_) beginResetModel();
    resetting_ = false;
    endResetModel();
}

void ReportTreeModel::ContentChanged()
{
    emit TreeContentChanged();
}

void ReportTreeModel::ShownChanged(bool shown)
{
    emit TreeShownChanged(shown);
}

void ReportTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The decoration is swapped only for a selected row whose selected picture resolves to a
    // non-null icon.
    if (option->state & QStyle::State_Selected) {
        const QIcon selected = index.data(ReportTreeModel::SelectedPictureRole).value<QIcon>();
        if (!selected.isNull()) option->icon = selected;
    }
}

} // namespace vl::report

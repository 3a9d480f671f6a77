/*
 * Runs the folder browse dialog: a drive list above a tree whose entries carry their full path in
 * kPathRole and are read from disk only on first expansion, then marked with kFilledRole. ShowFind
 * clears the old answer and moves the tree to the starting folder through OpenAt, which loads the
 * drive through ShowDrive and fills each entry on the way down. Okay checks the selection with
 * CheckChosenFolder and only then stores the answer and accepts. Read errors are reported through
 * Messages and leave the tree as it was last shown.
 */
#include "scan/DirFind.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "kernel/Helpers.h"
#include "kernel/Messages.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "scan/FolderBrowse.h"

namespace vl::scan {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

// With no item, for example no selection, the path is empty, so CurrentFolder answers empty.
std::string PathOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kPathRole).toString().toStdString() : std::string();
}

QTreeWidgetItem* NewFolder(QTreeWidgetItem* parent, const std::string& name, const std::string& path)
{
    auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromStdString(name)));
    item->setData(0, kPathRole, QString::fromStdString(path));
    // Opened on demand: until then it offers to open.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

} // namespace

DirFind::DirFind(Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      messages_(messages)
{
    setWindowTitle(QStringLiteral("Browse for Folder"));
    setFont(orlunde::ControlFont());
    cmbDrive_ = new QComboBox;
    for (const platform::Drive& drive : platform::Drives::Get().List()) {
        // The entry text is the lower-cased letter with a colon and the label in brackets, while
        // the item data keeps drive.letter for findData.
        QString text = QString(QChar(drive.letter)).toLower() + QStringLiteral(":");
        if (!drive.label.empty()) text += QStringLiteral(" [") + QString::fromStdString(drive.label) + QStringLiteral("]");
        cmbDrive_->addItem(text, QChar(drive.letter));
    }
    // activated fires only on a user's choice, not on setCurrentIndex, so SyncDriveList never
    // reloads the tree.
    connect(cmbDrive_, &QComboBox::activated, this, &DirFind::DriveChosen);
    tvFolders_ = new QTreeWidget;
    tvFolders_->setHeaderHidden(true);
    tvFolders_->setMinimumSize(280, 300);
    // Fill runs on every expansion but returns at once for an entry that is already filled.
    connect(tvFolders_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Fill(item); });

    auto* row = new QHBoxLayout;
    row->addStretch();
    const char* captions[] = {"&Okay", "&Cancel"};
    for (int i = 0; i < 2; ++i) {
        buttons_[i] = new orlunde::Btn(this);
        buttons_[i]->SetCaption(QString::fromLatin1(captions[i]));
        row->addWidget(buttons_[i]);
    }
    connect(buttons_[0], &orlunde::Btn::Click, this, [this] { Okay(); });
    connect(buttons_[1], &orlunde::Btn::Click, this, [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cmbDrive_);
    layout->addWidget(tvFolders_);
    layout->addLayout(row);
    // The window's size follows its layout and cannot be changed by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool DirFind::Fill(QTreeWidgetItem* item)
{
    if (item->data(0, kFilledRole).toBool()) return true;
    std::vector<std::string> names;
    std::string error;
    const std::string folder = PathOf(item);
    if (!SubFolders(folder, names, error)) {
        // The window stays usable: the entry shows as empty and may be tried again.
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        messages_.ShowMessage(error, DriveErrorTitle(folder), 0);
        return false;
    }
    // The entry is marked only after a successful read, so a failed read is tried again on the
    // next Fill.
    item->setData(0, kFilledRole, true);
    const std::string base = WithTrailingBackslash(folder);
    // Each child's path is this base followed by its name.
    for (const std::string& name : names) NewFolder(item, name, base + name);
    // A folder with no subfolders loses its expand arrow but stays marked as filled.
    if (names.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    return true;
}

bool DirFind::ShowDrive(char letter)
{
    const std::string root = std::string(1, letter) + ":\\";
    std::vector<std::string> names;
    std::string error;
    // The root is read before the tree is cleared, so a drive that cannot be read leaves the
    // previous drive shown.
    if (!SubFolders(root, names, error)) {
        messages_.ShowMessage(error, DriveErrorTitle(root), 0);
        return false;
    }
    tvFolders_->clear();
    auto* item = NewFolder(nullptr, root, root);
    tvFolders_->addTopLevelItem(item);
    Fill(item);
    item->setExpanded(true);
    tvFolders_->setCurrentItem(item);
    return true;
}

bool DirFind::OpenAt(const std::string& folder)
{
    // Only a path with a drive letter and colon that IsFolder accepts; the first three characters
    // are then dropped as the root.
    if (folder.size() < 3 || folder[1] != ':' || !IsFolder(folder)) return false;
    const char letter = ToUpperAscii(folder[0]);
    QTreeWidgetItem* top = tvFolders_->topLevelItem(0);
    // The tree is reloaded only when it shows another drive than the folder's, letters compared
    // upper-cased.
    if (!top || ToUpperAscii(PathOf(top)[0]) != letter) {
        if (!ShowDrive(letter)) return false;
        top = tvFolders_->topLevelItem(0);
    }
    QTreeWidgetItem* item = top;
    std::string rest = folder.substr(3);
    while (!rest.empty()) {
        // One name per step: "A\\B" gives A, then an empty name that is skipped, then B.
        const size_t slash = rest.find('\\');
        const std::string name = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        if (name.empty()) continue;
        // On an entry that cannot be read or a name not found, the walk stops and the deepest
        // entry reached is selected; OpenAt still answers true.
        if (!Fill(item)) break;
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (EqualsIgnoreCase(item->child(i)->text(0).toStdString(), name)) next = item->child(i);
        if (!next) break;
        item->setExpanded(true);
        item = next;
    }
    tvFolders_->setCurrentItem(item);
    tvFolders_->scrollToItem(item);
    SyncDriveList();
    return true;
}

void DirFind::SyncDriveList()
{
    const std::string folder = CurrentFolder();
    if (folder.empty()) return;
    // The drive is looked up by the path's upper-cased first letter; no match leaves the list as
    // it is.
    const int index = cmbDrive_->findData(QChar(ToUpperAscii(folder[0])));
    if (index >= 0) cmbDrive_->setCurrentIndex(index);
}

void DirFind::DriveChosen(int index)
{
    const QChar letter = cmbDrive_->itemData(index).toChar();
    // When the drive cannot be read, the list goes back to the drive the tree still shows.
    if (!ShowDrive(char(letter.toLatin1()))) SyncDriveList();
}

std::string DirFind::CurrentFolder() const
{
    return PathOf(tvFolders_->currentItem());
}

std::string DirFind::ShowFind(const std::string& curdir)
{
    answer_.clear();
    // The first listed drive is the fallback only when OpenAt fails and the tree is still empty;
    // otherwise the tree stays where it was.
    if (!OpenAt(curdir) && !tvFolders_->topLevelItem(0)) {
        // An invalid path: the tree shows the first drive.
        if (cmbDrive_->count() > 0) DriveChosen(0);
    }
    return exec() == QDialog::Accepted ? answer_ : std::string();
}

void DirFind::Okay()
{
    // A refused folder keeps the window open with the check's message.
    const BrowseAnswer answer = CheckChosenFolder(CurrentFolder(), scan_, JustBrowse);
    if (!answer.accepted) {
        messages_.ShowMessage(answer.message, answer.title, 0);
        return;
    }
    // Cleared only on acceptance, so each caller that wants no check must set it again before
    // showing.
    JustBrowse = false;
    answer_ = answer.folder;
    accept();
}

} // namespace vl::scan

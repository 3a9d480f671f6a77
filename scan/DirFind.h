#pragma once
// The folder browse window "Browse for Folder": the suite's drives and a tree of their folders,
// read as they are opened. It answers with the chosen folder, checked for the scan's marker
// files unless the caller only browses. The rules are FolderBrowse's.

#include <QDialog>
#include <string>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace orlunde {
class Btn;
}

namespace vl {
class Messages;
struct ScanDef;
}

namespace vl::scan {

class DirFind : public QDialog
{
    Q_OBJECT
public:
    explicit DirFind(Messages& messages, QWidget* parent = nullptr);

    // Set by callers that want no marker check; the first "&Okay" clears it.
    bool JustBrowse = false;
    // The scan whose marker files an accepted folder must hold (none: no check).
    void SetCheckedScan(const ScanDef* scan) { scan_ = scan; }

    // Shows the window modally at `curdir`: the chosen folder without a trailing "\", or empty
    // when the user cancelled.
    std::string ShowFind(const std::string& curdir);

    // The folder of the tree's selected entry ("C:\" for a drive's root).
    std::string CurrentFolder() const;
    // Moves the tree to a folder, opening the entries on the way; false when it is not there.
    bool OpenAt(const std::string& folder);
    // The drive list's choice: the tree moves to that drive, or the list returns with a message.
    void DriveChosen(int index);
    void Okay();

    QComboBox* DriveList() const { return cmbDrive_; }
    QTreeWidget* FolderTree() const { return tvFolders_; }
    orlunde::Btn* Button(int index) const { return buttons_[index]; }

private:
    bool ShowDrive(char letter);
    bool Fill(QTreeWidgetItem* item);
    void SyncDriveList();

    Messages& messages_;
    const ScanDef* scan_ = nullptr;
    std::string answer_;
    QComboBox* cmbDrive_ = nullptr;
    QTreeWidget* tvFolders_ = nullptr;
    orlunde::Btn* buttons_[2] = {};
};

} // namespace vl::scan

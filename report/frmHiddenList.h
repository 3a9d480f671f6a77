#pragma once
// The lock list window ("File Lock Tag List"): every locked path, sorted; "&Remove" takes the
// selected paths out of the window's list, "&Okay" makes that list the lock list (the report
// frees the entries whose path left it: UpdateHiddenInfo), "&Cancel" changes nothing.

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace orlunde {
class Btn;
}

namespace vl::report {

class ScanReport;

class frmHiddenList : public QDialog
{
    Q_OBJECT
public:
    explicit frmHiddenList(ScanReport& report, QWidget* parent = nullptr);

    // Fills the list from the lock list and shows the window modal over the program's windows.
    void ShowList();

    void Remove();
    void Okay();

    QListWidget* List() const { return lstHidden_; }
    QStringList Items() const;
    orlunde::Btn* RemoveButton() const { return remove_; }
    orlunde::Btn* OkayButton() const { return okay_; }
    orlunde::Btn* CancelButton() const { return cancel_; }

private:
    ScanReport& report_;
    QListWidget* lstHidden_ = nullptr;
    orlunde::Btn* remove_ = nullptr;
    orlunde::Btn* okay_ = nullptr;
    orlunde::Btn* cancel_ = nullptr;
};

} // namespace vl::report

#pragma once
// The removal confirmation "Delete": what will go, and the method. The rules are DeleteConfirm's;
// the window shows them and forwards the choice.

#include <QDialog>
#include <string>

#include "removal/DeleteConfirm.h"

class QComboBox;
class QLabel;

namespace orlunde {
class Btn;
}

namespace vl {
class Messages;
class SettingsStore;
struct KernelSettings;
}

namespace vl::removal {

class frmDelete : public QDialog
{
    Q_OBJECT
public:
    frmDelete(const report::ScanReport& report, KernelSettings& settings, SettingsStore& store, Messages& messages,
              QWidget* parent = nullptr);

    // Sets the description and shows the window modally: true when "&Delete" was pressed.
    bool InitDelete(int32_t TVIndex, bool AsParent);
    // The system clean-up helper the removal will use: the description says what becomes of
    // the system files.
    void SetSystemCleaner(const SystemCleaner* system) { system_ = system; }

    int32_t TVIndex = -1;
    bool AsParent = false;

    QLabel* lblRemove1() const { return lblRemove1_; }
    QComboBox* cmbRemove() const { return cmbRemove_; }
    orlunde::Btn* Button(int index) const { return buttons_[index]; }

private:
    void MethodChosen(int item);

    const report::ScanReport& report_;
    KernelSettings& settings_;
    SettingsStore& store_;
    Messages& messages_;
    const SystemCleaner* system_ = nullptr;
    QLabel* lblRemove1_ = nullptr;
    QLabel* lblMethod_ = nullptr;
    QComboBox* cmbRemove_ = nullptr;
    orlunde::Btn* buttons_[2] = {};
};

} // namespace vl::removal

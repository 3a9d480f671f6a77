#pragma once
// The advanced scan settings "Advanced Scan Configuration": a tab per category with its scans
// to tick, and for a scan that searches an application's folder the folder with "Auto &Find"
// and "&Browse". The rules are ScanConfig's; the window shows its state.

#include <QDialog>
#include <functional>

#include "scan/ScanConfig.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTabBar;

namespace orlunde {
class Btn;
}

namespace vl {
class Clock;
class CrashReporter;
class Messages;
class ScanRegistry;
class SettingsStore;
struct KernelSettings;
} // namespace vl

namespace vl::scan {

struct ScanConfigContext {
    ScanRegistry& registry;
    SettingsStore& store;
    Messages& messages;
    ScanFolderFinders finders;
    // "&Okay" and "&Apply" hand the categories' choices to the wizard's category list.
    std::function<void()> categoriesApplied;
};

// The program's finders: the search in a scan window of its own, modal, and the browse window
// checking the scan's marker files, over `parent`.
struct FolderFinderContext {
    const Clock& clock;
    SettingsStore& store;
    Messages& messages;
    const KernelSettings& settings;
    const ScanRegistry& registry;
    CrashReporter& crash;
};
ScanFolderFinders WindowFolderFinders(const FolderFinderContext& context, QWidget* parent);

class frmScanConfig : public QDialog
{
    Q_OBJECT
public:
    explicit frmScanConfig(ScanConfigContext context, QWidget* parent = nullptr);

    // Opens on the tab of a category (1-based) and waits until the window is closed.
    void DoAdvanced(int tabIndex);
    // The same without waiting (the tests and the screenshots).
    void ShowAdvanced(int tabIndex);

    // "&Apply": false, with the message shown, when the choices could not be saved.
    bool ApplyChanges();
    // Anything but "&Okay" returns to the last applied state.
    void reject() override;

    ScanConfig& Model() { return model_; }
    QTabBar* Tabs() const { return tbsCategory_; }
    QCheckBox* DoCategory() const { return chkDoCategory_; }
    QListWidget* ScanList() const { return lstCategory_; }
    QLabel* CategoryTitle() const { return lblCatTitle_; }
    QLabel* ScanTitle() const { return lblScanTitle_; }
    QWidget* NoOptionsPanel() const { return noOptions_; }
    QWidget* FolderPanel() const { return folderPanel_; }
    QLabel* FolderInfo() const { return lblFolderInfo_; }
    QLabel* TipLocation() const { return lblTipLocation_; }
    QLineEdit* ScanLocation() const { return txtScanLocation_; }
    orlunde::Btn* Button(int index) const { return buttons_[index]; }

private:
    QWidget* BuildCategorySide();
    QWidget* BuildScanSide();
    void Prepare(int tabIndex);
    void Refresh();
    void ShowPanel();
    void Okay();

    ScanConfigContext c_;
    ScanConfig model_;
    bool suppress_ = false;
    bool closedByOk_ = false;

    QTabBar* tbsCategory_ = nullptr;
    QLabel* catIcon_ = nullptr;
    QLabel* lblCatTitle_ = nullptr;
    QCheckBox* chkDoCategory_ = nullptr;
    QListWidget* lstCategory_ = nullptr;
    QLabel* scanIcon_ = nullptr;
    QLabel* lblScanTitle_ = nullptr;
    QStackedWidget* panels_ = nullptr;
    QWidget* noOptions_ = nullptr;
    QWidget* folderPanel_ = nullptr;
    QLabel* lblFolderInfo_ = nullptr;
    QLabel* lblTipLocation_ = nullptr;
    QLineEdit* txtScanLocation_ = nullptr;
    orlunde::Btn* buttons_[5] = {};
};

} // namespace vl::scan

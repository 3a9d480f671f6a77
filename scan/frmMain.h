#pragma once
// The scan set-up wizard: Welcome, Clean Method, Search Criteria and Drive Selection. The page
// flow is WizardFlow's and the drive list WizardDrives'; the window shows them, keeps the
// category ticks in the registry's Selected flags, and on "Begin &Scan" activates the scans of
// the chosen method and asks for the run (ScanRequested). It stays loaded, hidden, until the
// run has read its drive list.

#include <QDialog>
#include <QImage>
#include <functional>

#include "scan/WizardDrives.h"
#include "scan/WizardFlow.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QListWidgetItem;

namespace orlunde {
class Btn;
}

namespace vl {
class Messages;
class ScanRegistry;
class SettingsStore;
struct Folders;
struct KernelSettings;
struct ErrorRecord;
class CrashReporter;
} // namespace vl

namespace vl::scan {

struct WizardContext {
    ScanRegistry& registry;
    SettingsStore& store;
    const KernelSettings& settings;   // "SafeMinValue"
    const Folders& folders;           // the system folder holds the drive icon set
    CrashReporter& crash;
};

class frmMain : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 510, kHeight = 366;

    // `side` is the resource pack's picture "side", taken when the window loads.
    frmMain(const WizardContext& context, const QImage& side, QWidget* parent = nullptr);

    // Builds the lists and shows the wizard on its first page, modal over the other windows
    // but without a loop of its own.
    void ShowWizard();

    // The run reads and ticks these rows (a Quick Search chooses its own drives).
    std::vector<DriveRow>& DriveRows() { return drives_.Rows(); }

    // Btn(3) opens the advanced scan settings on the tab of a category (1-based); without a
    // handler the button stays disabled.
    void SetAdvancedHandler(std::function<void(int tabIndex)> handler);
    // The category rows take the categories' Selected flags again (the advanced settings
    // have applied theirs).
    void ShowCategoryTicks();

    const WizardFlow& Flow() const { return flow_; }
    orlunde::Btn* Button(int index) const { return buttons_[index]; }
    QWidget* Page(int page) const { return pages_[page - 1]; }
    QRadioButton* SearchModeOption(SearchMode mode) const { return searchModes_[int(mode)]; }
    QLabel* SearchModeLabel(SearchMode mode) const { return modeLabels_[int(mode)]; }
    QRadioButton* DriveOptionButton(DriveOption option) const { return driveOptions_[int(option)]; }
    QCheckBox* SkipNag() const { return chkSkipNag_; }
    QListWidget* lstSearch() const { return lstSearch_; }
    QTreeWidget* lstDrives() const { return lstDrives_; }
    QLabel* lblStart() const { return lblStart_; }

signals:
    // "Begin &Scan": the scans are activated; the run is to be prepared (InitScan).
    void ScanRequested(bool quick);
    // Btn(0) or the window's close: the wizard is to be unloaded; the report stays.
    void Cancelled();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    orlunde::Btn* MakeButton(int index, QWidget* parent);
    void BuildPages();
    QWidget* BuildMethodPage();
    QWidget* BuildDrivePage();
    void FocusFirstControl();
    void FillCategories();
    void FillDrives();
    void ShowDriveColumns(int row);
    void FitDriveColumns();
    void GoToPage(int page, int direction);
    void PageShown();
    void ShowFlow();
    void NextClicked();
    void ModeClicked(SearchMode mode);
    void DriveOptionClicked(DriveOption option);
    void DriveRowChanged(QTreeWidgetItem* item);
    void CategoryChanged(QListWidgetItem* item);
    bool AnyCategoryTicked() const;

    WizardContext c_;
    WizardFlow flow_;
    WizardDrives drives_;
    std::function<void(int)> advanced_;
    bool filling_ = false;

    QLabel* side_ = nullptr;
    QLabel* lblStart_ = nullptr;
    QWidget* pages_[4] = {};
    QLabel* lblWelcome_ = nullptr;
    QCheckBox* chkSkipNag_ = nullptr;
    QRadioButton* searchModes_[3] = {};
    QLabel* modeLabels_[3] = {};
    QListWidget* lstSearch_ = nullptr;
    QRadioButton* driveOptions_[3] = {};
    QTreeWidget* lstDrives_ = nullptr;
    orlunde::Btn* buttons_[6] = {};
};

} // namespace vl::scan

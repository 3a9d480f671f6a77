#pragma once
// The report's three removal commands between windows: the confirmation, then the removal
// engine in the scan window's removal mode, and the "Removal Report", which offers "Undo" when
// the files went to the Trash. The rules are the engine's (RemovalEngine, DeleteConfirm,
// RemovalJournal); this class only puts the windows together.

#include <QObject>
#include <QPointer>
#include <optional>

#include "removal/DeleteConfirm.h"
#include "removal/RemovalEngine.h"
#include "removal/frmDelete.h"
#include "report/ReportMenus.h"
#include "scan/frmScan.h"

namespace vl {
class Clock;
class Messages;
class SettingsStore;
struct KernelSettings;
}
namespace vl::removal {

struct RemovalWindowsContext {
    report::ScanReport& report;
    KernelSettings& settings;
    SettingsStore& store;
    Messages& messages;
    const Clock& clock;
    QWidget* reportWindow = nullptr;   // parent of the confirmation; takes the focus afterwards
};

class RemovalWindows : public QObject
{
    Q_OBJECT
public:
    explicit RemovalWindows(RemovalWindowsContext context);

    // A removal command of the report with the selected entry's position: the confirmation,
    // and the removal when it is confirmed. False for a command that is not a removal.
    bool Open(report::ReportCommand command, int32_t selectedPosition);
    // The removal itself, in a scan window of its own (StartDeletion).
    RemovalSummary StartDeletion(const DeleteRequest& request);

    // The windows while they are open, for tests and screenshots.
    frmDelete* Confirmation() const { return confirmation_; }
    scan::frmScan* ScanWindow() const { return scanWindow_; }
    // Replaces the journal of removals (tests).
    void SetJournal(RemovalJournal journal) { journal_ = std::move(journal); }
    // The system clean-up helper removals use (the program folder's, if any).
    const SystemCleaner* System() const { return system_ ? &*system_ : nullptr; }
    // Replaces the system clean-up helper (the default is the one of the program folder, if any).
    void SetSystemCleaner(std::optional<SystemCleaner> system) { system_ = std::move(system); }

signals:
    // The confirmation is up (the engine's windows are modal; tests answer them from here).
    void ConfirmationShown();
    // The removal window is showing its work.
    void RemovalStarted();
    // The "Removal Report" with "Undo" is up.
    void ReportShown();

private:
    friend class ScanWindowRemovalView;
    RemovalWindowsContext context_;
    QPointer<frmDelete> confirmation_;
    QPointer<scan::frmScan> scanWindow_;
    std::optional<RemovalJournal> journal_;
    std::optional<SystemCleaner> system_;
};

} // namespace vl::removal

/*
 * Connects the report's removal commands to their windows. Open turns a command and the selected
 * position into a DeleteRequest and shows frmDelete modally. When it is confirmed, StartDeletion
 * builds a scan window and runs a RemovalEngine whose view, ScanWindowRemovalView, forwards the
 * engine's progress calls to that window and emits the owner's signals at each stage.
 * confirmation_ and scanWindow_ are QPointers, so they read null once their window is deleted. The
 * optional journal and system cleaner are handed to each dialog or engine as it is made.
 */
#include "removal/RemovalWindows.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

#include "kernel/frmMsgBox.h"
#include "platform/Process.h"
#include "controls/Btn.h"
#include "removal/frmDelete.h"
#include "scan/frmScan.h"

namespace vl::removal {

// The scan window in removal mode, as the engine's view.
class ScanWindowRemovalView : public RemovalView {
public:
    ScanWindowRemovalView(RemovalWindows& owner, scan::frmScan& window) : owner_(owner), window_(window) {}

    void Begin(std::string_view caption, std::string_view statusText) override
    {
        window_.PrepareCompact(scan::WindowMode::Removal, caption, statusText, "Initializing...");
        window_.Centre();
        window_.show();
        // Lets the newly shown window paint before control goes back to the engine's work.
        QCoreApplication::processEvents();
        emit owner_.RemovalStarted();
    }
    void PhaseBar(int64_t value, int64_t maximum) override { window_.PhaseBar(value, maximum); }
    void ProgressText(std::string_view text) override { window_.ProgressText(text); }
    void End() override { window_.CloseWindow(); }
    void FocusReport() override
    {
        // With no report window given, nothing takes the focus.
        if (QWidget* report = owner_.context_.reportWindow) report->activateWindow();
    }
    std::optional<bool> ReportWithUndo(std::string_view text) override
    {
        // The suite's message dialog with its two buttons renamed: "&Undo" in the place of Yes.
        QPointer<frmMsgBox> dialog = new frmMsgBox(owner_.context_.reportWindow);
        dialog->ProvokeDlg(0, QString::fromStdString(std::string(text)), QStringLiteral("Removal Report"));
        dialog->Button(0)->SetCaption(QStringLiteral("&Undo"));
        dialog->Button(1)->SetCaption(QStringLiteral("&Okay"));
        dialog->Icon(1)->hide();
        dialog->Icon(0)->show();
        emit owner_.ReportShown();
        // Waits until the dialog is answered, hidden or destroyed; WaitForMoreEvents blocks
        // between events instead of spinning.
        while (dialog && dialog->Wait && dialog->isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A dialog destroyed while waiting counts as "no undo"; deleting its null pointer
        // afterwards does nothing.
        const bool undo = dialog && dialog->Reply;
        delete dialog.data();
        return undo;
    }

private:
    RemovalWindows& owner_;
    scan::frmScan& window_;
};

RemovalWindows::RemovalWindows(RemovalWindowsContext context) : context_(context)
{
    // A window has no terminal for pkexec to ask on: a desktop agent asks, or the report says
    // how else to remove the system files.
    if (const std::optional<std::string> helper = LocateSystemHelper(platform::ProgramFolder()))
        system_ = SystemCleaner::ForHelper(*helper, false);
}

bool RemovalWindows::Open(report::ReportCommand command, int32_t selectedPosition)
{
    const std::optional<DeleteRequest> request = RequestFor(command, selectedPosition);
    if (!request) return false;
    auto* dialog = new frmDelete(context_.report, context_.settings, context_.store, context_.messages,
                                 context_.reportWindow);
    // The pointer points into system_, so it stays valid only while system_ is not replaced during
    // the dialog.
    dialog->SetSystemCleaner(system_ ? &*system_ : nullptr);
    confirmation_ = dialog;
    // The zero timer fires from the event loop that the modal confirmation runs, so the signal
    // comes once the dialog is up.
    QTimer::singleShot(0, this, [this] { emit ConfirmationShown(); });
    const bool confirmed = dialog->InitDelete(request->position, request->asParent);
    // Deleting the dialog also clears confirmation_.
    delete dialog;
    if (confirmed) StartDeletion(*request);
    return true;
}

RemovalSummary RemovalWindows::StartDeletion(const DeleteRequest& request)
{
    auto* window = new scan::frmScan(context_.clock, context_.store, context_.messages, context_.settings);
    scanWindow_ = window;
    // The view lives on the stack and is used only for this one engine run.
    ScanWindowRemovalView view(*this, *window);
    RemovalEngine engine(context_.report, context_.settings, context_.messages, window->GetPacing(), view);
    // Only a journal set through SetJournal is passed; otherwise the engine is left as it is.
    if (journal_) engine.SetJournal(*journal_);
    engine.SetSystemCleaner(system_ ? &*system_ : nullptr);
    const RemovalSummary summary = engine.StartDeletion(request.position, request.asParent);
    // A cancel closed the window already; a completed removal closed it quietly.
    window->hide();
    // Deleting the window also clears scanWindow_.
    delete window;
    return summary;
}

} // namespace vl::removal

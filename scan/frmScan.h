#pragma once
// The scan window: the progress of a scan run, of the search for a scan's folder and of a
// removal. It is the pacing view and the progress sink of that work: the work calls it at its
// pacing points, where the window's events run and its buttons' requests (pause, details)
// take effect; closing the window asks and then cancels. The rules are Pacing's and
// ScanWindowState's; the window shows them.

#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "scan/Pacing.h"
#include "scan/ScanProgress.h"
#include "scan/ScanRun.h"
#include "scan/ScanWindowState.h"

class QLabel;
class QFrame;

namespace orlunde {
class Btn;
class Pgs;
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

class frmScan : public QWidget, public PacingView, public ScanProgress
{
    Q_OBJECT
public:
    static constexpr int kClientWidth = 356;
    // What the outer height counts beyond the client area (title bar and borders).
    static constexpr int kFrameHeight = 30;

    frmScan(const Clock& clock, SettingsStore& store, Messages& messages, const KernelSettings& settings,
            QWidget* parent = nullptr);

    Pacing& GetPacing() { return pacing_; }
    // Where RefreshDlg takes the counts of the work from.
    void SetLabelSource(std::function<DetailLabels()> source) { labels_ = std::move(source); }

    // A scan run: mode 0, "Preparing Scan", the program icon, both buttons, the details shown.
    void PrepareScan();
    // A folder search or a removal: only the status, the progress text and the phase bar, at
    // the compact height, both buttons disabled.
    void PrepareCompact(WindowMode mode, std::string_view caption, std::string_view statusText,
                        std::string_view progressText);
    // The folder search of a scan, modal, started by the folder-search timer: the folder found,
    // or empty (also when the user cancelled, or the search failed and was reported).
    std::string FindFolder(const ScanRegistry& registry, int scanIndex, CrashReporter& crash);
    void Centre();

    QTimer& StartTimer() { return startTimer_; }
    QTimer& FlashTimer() { return flashTimer_; }
    QTimer& FindTimer() { return findTimer_; }

    // PacingView
    void ProcessMessages() override;
    void ShowItem(int64_t item) override;
    void RefreshLabels() override;
    void PauseBegan() override;
    void PauseEnded() override;
    void DetailsChanged(bool shown) override;

    // ScanProgress
    void PhaseBar(int64_t value, int64_t maximum) override;
    void OverallBar(int value, int maximum) override;
    void StatusText(std::string_view text) override;
    void ProgressText(std::string_view text) override;
    void Caption(std::string_view text) override;
    void Icon(ScanIcon icon) override;
    void FilterMark(PhaseMark mark, std::string_view text) override;
    void CloseWindow() override;

    // The parts, for the tests and the screenshots.
    orlunde::Btn* Button(int index) const { return buttons_[index]; }
    orlunde::Pgs* PhaseProgress() const { return pgsScan_; }
    orlunde::Pgs* TotalProgress() const { return pgsTotalScan_; }
    QLabel* lblStatus() const { return lblStatus_; }
    QLabel* lblProgress() const { return lblProgress_; }
    QLabel* lblScanFiles() const { return lblScanFiles_; }
    QLabel* lblScanSize() const { return lblScanSize_; }
    QLabel* lblFileType() const { return lblFileType_; }
    QLabel* imgTick() const { return imgTick_; }
    PhaseMark ShownMark() const { return mark_; }

signals:
    // The close was confirmed: the work has been cancelled and sees it at its next check.
    void Cancelled();
    // The window has closed, quietly or cancelled.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyLayout(const ScanWindowLayout& layout);
    void PlaceDetailRow();
    void FlashTick();
    QLabel* Label(const QString& text, const QRect& box, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

    Pacing pacing_;
    SettingsStore& store_;
    Messages& messages_;
    CaptionFlash flash_;
    std::function<DetailLabels()> labels_;
    PhaseMark mark_ = PhaseMark::None;

    QLabel* icon_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QLabel* lblProgress_ = nullptr;
    QFrame* upperRule_ = nullptr;
    orlunde::Pgs* pgsScan_ = nullptr;
    QLabel* captions_[3] = {};   // "Detected", "wasteful files consuming", "File Filter Waste:"
    QLabel* lblScanFiles_ = nullptr;
    QLabel* lblScanSize_ = nullptr;
    QLabel* lblFileType_ = nullptr;
    QLabel* imgTick_ = nullptr;
    orlunde::Pgs* pgsTotalScan_ = nullptr;
    orlunde::Btn* buttons_[2] = {};
    QTimer startTimer_, flashTimer_, findTimer_;
};

} // namespace vl::scan

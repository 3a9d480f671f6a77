#pragma once
// The legend of the report's pictures: a small tool window kept above the others. Closing it
// remembers its place; closing it for a scan (IgnoreUnload) changes nothing else, any other
// close turns the "ShowLegend" setting off.

#include <QWidget>

namespace orlunde {
class Btn;
}

namespace vl {
class SettingsStore;
}

namespace vl::report {

class ReportPictures;

class frmReportLegend : public QWidget
{
    Q_OBJECT
public:
    frmReportLegend(const ReportPictures& pictures, SettingsStore& store, QWidget* parent = nullptr);

    // Set by the scan run before it closes the window; cleared by the close.
    bool IgnoreUnload = false;

    // Shows the window, without taking the focus, at its saved place or the screen's
    // bottom-right corner.
    void ShowLegend();
    orlunde::Btn* HideButton() const { return hide_; }

signals:
    // Closed by the user ("&Hide Legend" or the close box).
    void ClosedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SettingsStore& store_;
    orlunde::Btn* hide_ = nullptr;
};

} // namespace vl::report

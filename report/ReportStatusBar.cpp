/*
 * Lays out two sunken, plain-text labels side by side in the status bar. Panel 2 starts at the x
 * set by SetPanel2Left, or 80 pixels before the right edge while none is set.
 */
#include "report/ReportStatusBar.h"

#include "controls/Canvas.h"

namespace vl::report {

namespace {

QLabel* MakePanel(QWidget* parent)
{
    auto* panel = new QLabel(parent);
    panel->setFont(orlunde::ControlFont());
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setTextFormat(Qt::PlainText);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return panel;
}

} // namespace

ReportStatusBar::ReportStatusBar(QWidget* parent) : QWidget(parent), panel1_(MakePanel(this)), panel2_(MakePanel(this))
{
    setAutoFillBackground(true);
}

void ReportStatusBar::SetPanel2Left(int x)
{
    panel2Left_ = x;
    // Lays the panels out again at once with the current size; resizeEvent does not read its
    // argument.
    resizeEvent(nullptr);
}

void ReportStatusBar::resizeEvent(QResizeEvent*)
{
    // Example with width 600 and no left edge set: split is 520, so panel 1 spans x 2 to 518 and
    // panel 2 spans x 520 to 598.
    const int split = panel2Left_ > 0 ? panel2Left_ : width() - 80;
    panel1_->setGeometry(2, 2, split - 4, height() - 4);
    panel2_->setGeometry(split, 2, width() - split - 2, height() - 4);
}

} // namespace vl::report

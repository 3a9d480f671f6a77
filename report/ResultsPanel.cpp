/*
 * Builds the results panel's widgets once, in the constructor, and afterwards only updates their
 * texts, visibility and colours. SetRun fills the drive tabs and the four run statistics, and
 * ShowDrive fills the figures of one drive. A click on a tab goes out as DriveTabChosen for the
 * owner to answer with ShowDrive. The caption tables are indexed by the Field and Statistic enums,
 * so their order must follow those enums. SetValueColour stores its colour so that ShowDrive can
 * return the volume label to it after showing the missing-label colour.
 */
#include "report/ResultsPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>

#include "controls/Canvas.h"
#include "controls/Pie.h"
#include "scan/ScanRun.h"

namespace vl::report {

namespace {

// One caption per Field, in enum order; the constructor indexes this array by field, so its length
// must equal FieldCount.
const char* const kFieldCaptions[] = {"Volume Label: ", "Serial Number: ", "Drive Type: ", "File System: ",
                                      "Total Files: ", "Total Folders: ", "Wasteful Files: ", "Total Capacity: ",
                                      "Used Space: ", "Free Space: ", "Wasted Space: "};
// One caption per Statistic, in enum order, indexed the same way up to StatisticCount.
const char* const kStatisticCaptions[] = {"Total Scan Time:", "Average Files Per Second:", "Problematic File Rate:",
                                          "Your System Problem Rate:"};
// Passed to CreatePie each time a drive with pie slices is shown, so every drive's pie has the
// same size.
constexpr int kPieWidth = 72, kPieHeight = 34, kPieDepth = 9;

// A small bordered square in the given colour, used as a swatch in the key beside the pie.
QLabel* KeySwatch(const QColor& colour, QWidget* parent)
{
    auto* swatch = new QLabel(parent);
    swatch->setFixedSize(9, 9);
    swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #10203a;").arg(colour.name()));
    return swatch;
}

} // namespace

ResultsPanel::ResultsPanel(QWidget* parent) : PanelSurface(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 4);
    column->setSpacing(6);

    QGroupBox* computer = PanelFrame(QStringLiteral("My Computer"), this);
    auto* computerColumn = new QVBoxLayout(computer);
    computerColumn->setContentsMargins(6, 4, 6, 6);
    tabs_ = new QTabBar(computer);
    tabs_->setFont(orlunde::ControlFont());
    tabs_->setDrawBase(false);
    // The tabs are drawn as the desktop draws them, not in the panel's light captions.
    tabs_->setPalette(DesktopPalette());
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    // tabBarClicked reports -1 for a click off any tab, and that click is ignored. It also fires
    // on the current tab, so the owner may be asked for the same drive again.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int tab) {
        if (tab >= 0) emit DriveTabChosen(tab);
    });
    computerColumn->addWidget(tabs_);

    // The drive's picture, and the share of wasteful files as a pie.
    auto* top = new QHBoxLayout;
    picture_ = new QLabel(computer);
    picture_->setFixedSize(32, 32);
    top->addWidget(picture_, 0, Qt::AlignTop);
    top->addStretch(1);
    pie_ = new orlunde::Pie(computer);
    pie_->SetBackcolor(0x5B3317);   // the surface where the pie sits, red in the low byte
    top->addWidget(pie_, 0, Qt::AlignVCenter);
    pieKey_ = new QWidget(computer);
    auto* key = new QGridLayout(pieKey_);
    key->setContentsMargins(6, 0, 0, 0);
    key->setVerticalSpacing(2);
    key->addWidget(KeySwatch(QColor(254, 176, 16), pieKey_), 0, 0);
    key->addWidget(CaptionLabel(QStringLiteral("Wasteful files"), pieKey_), 0, 1);
    key->addWidget(KeySwatch(QColor(0, 145, 215), pieKey_), 1, 0);
    key->addWidget(CaptionLabel(QStringLiteral("Other files"), pieKey_), 1, 1);
    top->addWidget(pieKey_, 0, Qt::AlignVCenter);
    computerColumn->addLayout(top);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    // A field's caption and value share grid row f, so ShowField can hide both together.
    for (int f = 0; f < FieldCount; ++f) {
        captions_[f] = CaptionLabel(QString::fromLatin1(kFieldCaptions[f]), computer);
        values_[f] = ValueLabel(computer);
        grid->addWidget(captions_[f], f, 0);
        grid->addWidget(values_[f], f, 1);
    }
    // The value column takes the spare width, leaving the captions at their natural size.
    grid->setColumnStretch(1, 1);
    computerColumn->addLayout(grid);
    column->addWidget(computer);

    QGroupBox* results = PanelFrame(QStringLiteral("Scan Results"), this);
    auto* resultsGrid = new QGridLayout(results);
    resultsGrid->setContentsMargins(6, 4, 6, 6);
    resultsGrid->setVerticalSpacing(1);
    for (int s = 0; s < StatisticCount; ++s) {
        resultsGrid->addWidget(CaptionLabel(QString::fromLatin1(kStatisticCaptions[s]), results), s, 0);
        statistics_[s] = ValueLabel(results);
        resultsGrid->addWidget(statistics_[s], s, 1);
    }
    resultsGrid->setColumnStretch(1, 1);
    column->addWidget(results);
    column->addStretch(1);
}

void ResultsPanel::SetRun(const scan::CompletedScan& scan)
{
    while (tabs_->count() > 0) tabs_->removeTab(0);
    for (const scan::ReportTab& tab : scan.tabs) {
        // The tooltip is set at the index addTab returns, so each tab keeps its own tooltip.
        const int at = tabs_->addTab(QString::fromStdString(tab.caption));
        tabs_->setTabToolTip(at, QString::fromStdString(tab.toolTip));
    }
    // Only the run-wide statistics are set here; the drive figures wait for ShowDrive.
    statistics_[TotalScanTime]->setText(QString::fromStdString(scan.TotalTimeText));
    statistics_[AverageFilesPerSecond]->setText(QString::fromStdString(scan.AverageFilesPerSecondText));
    statistics_[ProblematicFileRate]->setText(QString::fromStdString(scan.ProblemFileRateText));
    statistics_[SystemProblemRate]->setText(QString::fromStdString(scan.SystemProblemRateText));
}

void ResultsPanel::ShowField(Field f, const DriveField& field)
{
    // A hidden field also has its value cleared, so text from an earlier drive cannot reappear
    // when the field is shown again.
    captions_[f]->setVisible(field.shown);
    values_[f]->setVisible(field.shown);
    values_[f]->setText(field.shown ? QString::fromStdString(field.text) : QString());
}

void ResultsPanel::ShowDrive(const DrivePanel& panel, const QIcon& picture)
{
    picture_->setPixmap(picture.pixmap(32, 32));
    ShowField(VolumeLabel, panel.volumeLabel);
    ::vl::report::SetValueColour(values_[VolumeLabel], panel.volumeLabelMissing ? QColor(255, 70, 60) : valueColour_);
    ShowField(SerialNumber, panel.serialNumber);
    ShowField(DriveType, panel.driveType);
    ShowField(FileSystem, panel.fileSystem);
    // The file counts and the wasted space are always shown; only the fields passed through
    // ShowField can be hidden.
    values_[TotalFiles]->setText(QString::fromStdString(panel.totalFiles));
    values_[TotalFolders]->setText(QString::fromStdString(panel.totalFolders));
    values_[WastefulFiles]->setText(QString::fromStdString(panel.wastefulFiles));
    values_[WastedSpace]->setText(QString::fromStdString(panel.wastedSpace));
    ShowField(TotalCapacity, panel.capacity);
    ShowField(UsedSpace, panel.used);
    ShowField(FreeSpace, panel.free);
    // An empty slice list hides the pie and its key; otherwise the pie is rebuilt from the drive's
    // slices on every call.
    const bool pie = !panel.pie.empty();
    pie_->setVisible(pie);
    pieKey_->setVisible(pie);
    if (pie) pie_->CreatePie(QList<int>(panel.pie.begin(), panel.pie.end()), kPieWidth, kPieHeight, kPieDepth);
}

void ResultsPanel::SetValueColour(const QColor& colour)
{
    valueColour_ = colour;
    // Both the drive values and the run statistics take the colour.
    for (QLabel* v : values_) ::vl::report::SetValueColour(v, colour);
    for (QLabel* v : statistics_) ::vl::report::SetValueColour(v, colour);
}

} // namespace vl::report

/*
 * A tool window, kept on top, that pairs the report's pictures with their meanings. The
 * constructor builds a two-column grid from two fixed tables through AddRows, with a separator and
 * heading between them, and fixes the size. ShowLegend asks LegendPosition for a place inside the
 * primary screen's free area and shows the window without activating it. closeEvent always saves
 * the position, then either swallows the close once when IgnoreUnload is set or emits
 * ClosedByUser.
 */
#include "report/frmReportLegend.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "report/ReportLayout.h"
#include "report/ReportTreeModel.h"

namespace vl::report {

namespace {

struct LegendRow {
    int picture;
    const char* text;
};
// Each row pairs a picture index for ReportPictures::Icon with its label.
const LegendRow kTags[] = {{4, "Delete Tag"}, {5, "File Lock Tag"}, {2, "Category"}, {6, "Read Category"}};
const LegendRow kBands[] = {{13, "Safe File"}, {12, "Caution File"}, {11, "Critical File"}};

// `row` is advanced past the rows added, so the caller continues below them.
void AddRows(QGridLayout* grid, int& row, const ReportPictures& pictures, const LegendRow* rows, int count,
             QWidget* parent)
{
    for (int i = 0; i < count; ++i, ++row) {
        auto* picture = new QLabel(parent);
        picture->setPixmap(pictures.Icon(rows[i].picture).pixmap(16, 16));
        picture->setFixedSize(16, 16);
        // The picture carries the row's text for screen readers.
        picture->setAccessibleName(QString::fromLatin1(rows[i].text));
        grid->addWidget(picture, row, 0);
        auto* text = new QLabel(QString::fromLatin1(rows[i].text), parent);
        text->setFont(orlunde::ControlFont());
        grid->addWidget(text, row, 1);
    }
}

} // namespace

frmReportLegend::frmReportLegend(const ReportPictures& pictures, SettingsStore& store, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint), store_(store)
{
    setWindowTitle(QStringLiteral("Legend"));
    setFont(orlunde::ControlFont());
    // Showing the legend does not take the focus from the report.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    int row = 0;
    AddRows(grid, row, pictures, kTags, int(std::size(kTags)), this);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Separator and heading each take one row spanning both columns.
    grid->addWidget(line, row++, 0, 1, 2);
    auto* heading = new QLabel(QStringLiteral("Free Tag Color Scheme"), this);
    QFont underlined = orlunde::ControlFont();
    underlined.setUnderline(true);
    heading->setFont(underlined);
    grid->addWidget(heading, row++, 0, 1, 2);
    AddRows(grid, row, pictures, kBands, int(std::size(kBands)), this);
    column->addLayout(grid);
    hide_ = new orlunde::Btn(this);
    hide_->SetCaption(QStringLiteral("&Hide Legend"));
    connect(hide_, &orlunde::Btn::Click, this, [this] { close(); });
    column->addWidget(hide_, 0, Qt::AlignHCenter);
    setFixedSize(sizeHint());
}

void frmReportLegend::ShowLegend()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to a 1024x768 area when there is no primary screen.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // A visible window's frame size includes its decoration; otherwise the widget size is used.
    const QSize size = frameGeometry().size().isValid() && isVisible() ? frameGeometry().size() : this->size();
    const LayoutPoint at =
        LegendPosition(store_, {area.x(), area.y(), area.width(), area.height()}, size.width(), size.height());
    move(at.x, at.y);
    show();
}

void frmReportLegend::closeEvent(QCloseEvent* event)
{
    // The position is saved on every close, the scan's too.
    SaveLegendPosition(store_, {pos().x(), pos().y()});
    event->accept();
    if (IgnoreUnload) {
        // Cleared here, so the flag covers a single close.
        IgnoreUnload = false;
        return;
    }
    emit ClosedByUser();
}

} // namespace vl::report

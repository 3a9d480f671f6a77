/*
 * Runs the scan progress window for three kinds of work: scan runs, folder searches and removals.
 * The pacing object sets the mode, pause, resume, details and cancel state, and the window shows
 * that state through the PacingView callbacks. The ScanProgress callbacks fill the bars, texts,
 * icons and the filter mark. PrepareScan and PrepareCompact reset the window for each kind of work
 * before it starts, and ApplyLayout sizes the window to match. FindFolder is the one call that
 * blocks: it runs its own event loop until the window closes, and closeEvent turns a close the
 * pacing allows into the Cancelled and Closed signals.
 */
#include "scan/frmScan.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "controls/Pgs.h"
#include "kernel/CrashGuard.h"
#include "kernel/KernelPictures.h"
#include "kernel/KernelSettings.h"
#include "kernel/Pictures.h"
#include "scan/FolderSearch.h"

namespace vl::scan {
namespace {

constexpr int kLeft = 12;
// The usable width inside the equal margins on each side: kClientWidth minus 24.
constexpr int kInner = frmScan::kClientWidth - 2 * kLeft;
constexpr int kDetailTop = 104, kFilterTop = 128;
constexpr int kTwipsPerPixel = 15;

QString Text(std::string_view text)
{
    // The explicit size is needed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The values' colour ("HiColor"). Its default, the system's highlighted-text colour, is meant
// for text on the selection and is white on this window's plain background, where it would
// not show; there the selection's own colour stands in.
QColor ValueColour(int32_t hiColor, const QPalette& palette)
{
    if (static_cast<uint32_t>(hiColor) == 0x8000000Eu) return palette.color(QPalette::Active, QPalette::Highlight);
    return ColorOfSetting(hiColor);
}

QFrame* Separator(QWidget* parent, int top)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // A 2-pixel line across the inner width. Its top is the only thing that changes between uses.
    line->setGeometry(kLeft, top, kInner, 2);
    return line;
}

} // namespace

frmScan::frmScan(const Clock& clock, SettingsStore& store, Messages& messages, const KernelSettings& settings,
                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      pacing_(clock, *this), store_(store), messages_(messages)
{
    // This must be set before PrepareScan below, so that the pacing has its store from the first
    // mode change.
    pacing_.SetSettingsStore(&store_);
    setFont(orlunde::ControlFont());
    setWindowTitle(QStringLiteral("Preparing Scan"));
    setWindowIcon(ProgramIcon());

    icon_ = new QLabel(this);
    icon_->setGeometry(kLeft, 10, 32, 32);
    lblStatus_ = Label(QString(), QRect(kLeft + 40, 6, kInner - 40, 46), Qt::AlignCenter);
    lblStatus_->setWordWrap(true);
    lblProgress_ = Label(QString(), QRect(kLeft, 52, kInner, 16), Qt::AlignRight | Qt::AlignVCenter);
    pgsScan_ = new orlunde::Pgs(this);
    pgsScan_->setGeometry(kLeft, 70, kInner, 17);

    upperRule_ = Separator(this, 96);
    // These detail widgets start as placeholders 10 pixels wide. PlaceDetailRow sets their real
    // widths once the values' palette is in place.
    captions_[0] = Label(QStringLiteral("Detected"), QRect(kLeft, kDetailTop, 10, 16));
    lblScanFiles_ = Label(QStringLiteral("0"), QRect(kLeft, kDetailTop, 10, 16));
    captions_[1] = Label(QStringLiteral("wasteful files consuming"), QRect(kLeft, kDetailTop, 10, 16));
    lblScanSize_ = Label(QStringLiteral("0 Kb"), QRect(kLeft, kDetailTop, 10, 16));
    imgTick_ = new QLabel(this);
    imgTick_->setGeometry(kLeft, kFilterTop, 16, 16);
    captions_[2] = Label(QStringLiteral("File Filter Waste:"), QRect(kLeft + 22, kFilterTop, 10, 16));
    lblFileType_ = Label(QStringLiteral("None"), QRect(kLeft, kFilterTop, 10, 16));
    Separator(this, 176);
    pgsTotalScan_ = new orlunde::Pgs(this);
    pgsTotalScan_->setGeometry(kLeft, 186, kInner, 17);
    // Both bars in the program's blues on a pale ground (colours with red in the low byte).
    for (orlunde::Pgs* bar : {pgsScan_, pgsTotalScan_}) {
        bar->SetBackcolor(0xD6CCC8);
        bar->SetForeColor1(0x8C3C14);
        bar->SetForeColorMid(0xC87828);
        bar->SetForeColor2(0xE6C86E);
    }

    // The values stand out in the highlight colour of the settings.
    QPalette values = palette();
    values.setColor(QPalette::WindowText, ValueColour(settings.HiColor, palette()));
    for (QLabel* value : {lblScanFiles_, lblScanSize_, lblFileType_}) value->setPalette(values);
    PlaceDetailRow();

    for (int i = 0; i < 2; ++i) buttons_[i] = new orlunde::Btn(this);
    // Both buttons only pass the request on to the pacing. The captions change later, through
    // DetailsChanged, PauseBegan and PauseEnded.
    connect(buttons_[0], &orlunde::Btn::Click, this, [this] { pacing_.RequestDetailsToggle(); });
    connect(buttons_[1], &orlunde::Btn::Click, this, [this] {
        // Resuming takes effect at once; a pause waits for the work's next pacing point.
        if (buttons_[1]->Caption() == QLatin1String(PauseButtonText(true).caption)) pacing_.Resume();
        else pacing_.RequestPause();
    });

    // The start and find timers each fire once, 500 ms after they are started. The flash timer
    // repeats every 500 ms until it is stopped.
    startTimer_.setSingleShot(true);
    startTimer_.setInterval(500);
    findTimer_.setSingleShot(true);
    findTimer_.setInterval(500);
    flashTimer_.setInterval(500);
    connect(&flashTimer_, &QTimer::timeout, this, &frmScan::FlashTick);

    // This comes last, because its ApplyLayout moves and enables the buttons created above.
    PrepareScan();
}

QLabel* frmScan::Label(const QString& text, const QRect& box, Qt::Alignment alignment)
{
    // Every label is a child of this window, so Qt deletes it along with the window.
    auto* label = new QLabel(text, this);
    label->setAlignment(alignment);
    label->setGeometry(box);
    return label;
}

void frmScan::PlaceDetailRow()
{
    // The captions and values of a row follow one another as the values grow.
    int x = kLeft;
    for (QLabel* part : {captions_[0], lblScanFiles_, captions_[1], lblScanSize_}) {
        // The width is the text's advance plus 2 pixels. For example, an advance of 50 gives 52,
        // and the next part then starts at 12 + 52 + 4 = 68.
        const int width = part->fontMetrics().horizontalAdvance(part->text()) + 2;
        part->setGeometry(x, kDetailTop, width, 16);
        x += width + 4;
    }
    const int filterCaption = captions_[2]->fontMetrics().horizontalAdvance(captions_[2]->text()) + 2;
    captions_[2]->setGeometry(kLeft + 22, kFilterTop, filterCaption, 16);
    const int valueLeft = kLeft + 22 + filterCaption + 4;
    // The file-type value takes all the space left to the right margin, because its text can be
    // long.
    lblFileType_->setGeometry(valueLeft, kFilterTop, kClientWidth - kLeft - valueLeft, 16);
}

void frmScan::ApplyLayout(const ScanWindowLayout& layout)
{
    for (QLabel* part : {captions_[0], captions_[1], captions_[2], lblScanFiles_, lblScanSize_, lblFileType_, imgTick_})
        part->setVisible(layout.detailsVisible);
    buttons_[0]->move(kLeft, layout.buttonTop);
    // The Details button sits at the left margin and the Pause button is aligned to the right
    // margin.
    buttons_[1]->move(kClientWidth - kLeft - buttons_[1]->width(), layout.buttonTop);
    for (orlunde::Btn* button : buttons_) button->SetEnabled(layout.buttonsEnabled);
    // The layout's height is in twips. For example, 5400 twips / 15 = 360 pixels, and the frame
    // height is then subtracted to get the client height.
    const int height = layout.heightTwips / kTwipsPerPixel - kFrameHeight;
    setFixedSize(kClientWidth, height);
    // The compact window ends where the rule begins; a sliver of it would show at the edge.
    upperRule_->setVisible(upperRule_->geometry().bottom() < height);
    update();
}

void frmScan::PrepareScan()
{
    // The mode is set before LayoutFor and the button texts are read, so they describe a scan run.
    pacing_.SetMode(WindowMode::Scan);
    setWindowTitle(QStringLiteral("Preparing Scan"));
    Icon(ScanIcon::Program);
    const ButtonText details = DetailsButtonText(pacing_.DetailsVisible());
    buttons_[0]->SetCaption(QString::fromLatin1(details.caption));
    buttons_[0]->setToolTip(QString::fromLatin1(details.toolTip));
    const ButtonText pause = PauseButtonText(false);
    buttons_[1]->SetCaption(QString::fromLatin1(pause.caption));
    buttons_[1]->setToolTip(QString::fromLatin1(pause.toolTip));
    ApplyLayout(LayoutFor(WindowMode::Scan, pacing_.DetailsVisible()));
}

void frmScan::PrepareCompact(WindowMode mode, std::string_view caption, std::string_view statusText,
                             std::string_view progressText)
{
    pacing_.SetMode(mode);
    // A compact run always starts with quiet finishing off, and with an empty phase bar out of
    // 500.
    pacing_.SetFinishingQuietly(false);
    PhaseBar(0, 500);
    StatusText(statusText);
    if (mode == WindowMode::Removal) {
        // The removal's own picture; the progress sink knows only those of a scan run.
        icon_->setPixmap(KernelIcon("scan-removal").pixmap(32, 32));
        setWindowIcon(KernelIcon("scan-removal"));
    } else {
        Icon(ScanIcon::Search);
    }
    Caption(caption);
    ProgressText(progressText);
    ApplyLayout(LayoutFor(mode, false));
}

std::string frmScan::FindFolder(const ScanRegistry& registry, int scanIndex, CrashReporter& crash)
{
    // A folder search starts with an empty caption and status and a waiting message.
    PrepareCompact(WindowMode::FolderSearch, "", "", "Please wait...");
    Centre();
    std::string result;
    QEventLoop loop;
    // Every close ends the loop, whether it comes from the search, the user or CloseWindow.
    connect(this, &frmScan::Closed, &loop, &QEventLoop::quit);
    const auto started = connect(&findTimer_, &QTimer::timeout, this, [&] {
        findTimer_.stop();
        // Guard runs the search and records a failure under this timer's name, with the scan index
        // in the record. When it reports no result, the window closes and the loop above ends.
        const bool found = Guard(crash, "tmr_FindFolder", [&] { result = FindScanFolder(registry, scanIndex, pacing_, *this); },
                                 [&](ErrorRecord& r) { r.value1 = std::to_string(scanIndex); });
        if (!found) close();
    });
    setWindowModality(Qt::ApplicationModal);
    // Cleared as the window opens, not when the search begins: a Pause pressed before the
    // timer fires belongs to this search.
    pacing_.ClearForRun();
    findTimer_.start();
    show();
    // If showing did not make the window visible, no close would ever come, so the loop is skipped
    // instead of blocking for good.
    if (isVisible()) loop.exec(QEventLoop::DialogExec);
    // The lambda holds references to this call's locals, so it must not stay connected to the
    // timer after they are gone.
    disconnect(started);
    // A cancelled search has found nothing, whatever an earlier one found.
    return pacing_.Cancelled() ? std::string() : result;
}

void frmScan::Centre()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For example, a 1920-pixel-wide area and a 400-pixel frame give x = (1920 − 400) / 2 =
        // 760. Without a primary screen the window stays where it is.
        move(area.x() + (area.width() - frameGeometry().width()) / 2,
             area.y() + (area.height() - frameGeometry().height()) / 2);
    }
}

// --- PacingView ---

void frmScan::ProcessMessages()
{
    // While paused the work waits here: sleep until an event comes (the flash wakes us twice a
    // second) instead of spinning.
    if (pacing_.Paused() && !pacing_.Cancelled()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    else QCoreApplication::processEvents();
}

void frmScan::ShowItem(int64_t item)
{
    pgsScan_->SetProgress(double(item));
}

void frmScan::RefreshLabels()
{
    // Without a label source, the detail values keep what they show.
    if (!labels_) return;
    const DetailLabels labels = labels_();
    lblFileType_->setText(Text(labels.FileType));
    // The progress line is taken from the labels only while the title is the file filter one. In
    // other modes it keeps the text set through ProgressText.
    if (windowTitle() == QLatin1String("File Filter Scan")) lblProgress_->setText(Text(labels.Progress));
    lblScanSize_->setText(Text(labels.ScanSize));
    lblScanFiles_->setText(Text(labels.ScanFiles));
    // The values may have grown, so the row is laid out again.
    PlaceDetailRow();
}

void frmScan::PauseBegan()
{
    flashTimer_.start();
    const ButtonText resume = PauseButtonText(true);
    buttons_[1]->SetCaption(QString::fromLatin1(resume.caption));
    buttons_[1]->setToolTip(QString::fromLatin1(resume.toolTip));
    // flash_ saves the current title and returns the first flashing form of it. FlashTick then
    // alternates it on each timer tick.
    setWindowTitle(Text(flash_.Begin(windowTitle().toStdString())));
}

void frmScan::PauseEnded()
{
    // The timer stops before the title is restored, so a late tick cannot overwrite the saved
    // title.
    flashTimer_.stop();
    const ButtonText pause = PauseButtonText(false);
    buttons_[1]->SetCaption(QString::fromLatin1(pause.caption));
    buttons_[1]->setToolTip(QString::fromLatin1(pause.toolTip));
    setWindowTitle(Text(flash_.Saved()));
}

void frmScan::FlashTick()
{
    setWindowTitle(Text(flash_.Tick()));
}

void frmScan::DetailsChanged(bool shown)
{
    const ButtonText text = DetailsButtonText(shown);
    buttons_[0]->SetCaption(QString::fromLatin1(text.caption));
    buttons_[0]->setToolTip(QString::fromLatin1(text.toolTip));
    // The current mode's layout is applied again, because showing or hiding the details changes
    // the window's height.
    ApplyLayout(LayoutFor(pacing_.Mode(), shown));
}

// --- ScanProgress ---

void frmScan::PhaseBar(int64_t value, int64_t maximum)
{
    // The maximum is set before the value, so the value is measured against the new range.
    pgsScan_->SetMax(double(maximum));
    pgsScan_->SetProgress(double(value));
}

void frmScan::OverallBar(int value, int maximum)
{
    pgsTotalScan_->SetMax(maximum);
    pgsTotalScan_->SetProgress(value);
}

void frmScan::StatusText(std::string_view text)
{
    lblStatus_->setText(Text(text));
}

void frmScan::ProgressText(std::string_view text)
{
    lblProgress_->setText(Text(text));
}

void frmScan::Caption(std::string_view text)
{
    setWindowTitle(Text(text));
}

void frmScan::Icon(ScanIcon icon)
{
    const QIcon picture = icon == ScanIcon::Search       ? KernelIcon("scan-search")
                          : icon == ScanIcon::FileFilter ? KernelIcon("scan-filter")
                          : icon == ScanIcon::Report     ? KernelIcon("scan-report")
                                                         : ProgramIcon();
    icon_->setPixmap(picture.pixmap(32, 32));
    setWindowIcon(picture);
}

void frmScan::FilterMark(PhaseMark mark, std::string_view text)
{
    mark_ = mark;
    // Each known mark has its own small picture. Any other mark leaves the tick area blank.
    const char* name = mark == PhaseMark::InProgress ? "mark-progress"
                       : mark == PhaseMark::Done     ? "mark-done"
                       : mark == PhaseMark::Bypassed ? "mark-bypassed"
                                                     : nullptr;
    if (name) imgTick_->setPixmap(KernelIcon(name).pixmap(16, 16));
    else imgTick_->clear();
    // An empty text keeps the file-type value already shown.
    if (!text.empty()) {
        lblFileType_->setText(Text(text));
        PlaceDetailRow();
    }
}

void frmScan::CloseWindow()
{
    close();
}

void frmScan::closeEvent(QCloseEvent* event)
{
    // The pacing and the messages decide the outcome. A refused close leaves the window and its
    // timers running.
    const CloseOutcome outcome = CloseRequested(pacing_, messages_);
    if (outcome == CloseOutcome::Refused) {
        event->ignore();
        return;
    }
    // All three timers are stopped, so none of them can fire into a window that has closed. This
    // matters most for a folder search that has not begun yet.
    flashTimer_.stop();
    startTimer_.stop();
    findTimer_.stop();
    event->accept();
    if (outcome == CloseOutcome::Cancelled) emit Cancelled();
    // Closed is emitted for every accepted close, cancelled or not, and it is what ends
    // FindFolder's loop.
    emit Closed();
}

} // namespace vl::scan

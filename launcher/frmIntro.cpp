/*
 * Builds the launcher's fixed-size window: a navy banner with an embossed title, a white side
 * strip, a stack of twelve pages (0 to 11, one per IntroFlow page number), and shaped picture
 * buttons. IntroFlow decides which page shows and what "Continue" does. PictureButtons holds the
 * button states; PictureButton widgets report pointer moves and presses back to frmIntro. Any
 * pointer move over the window or a filtered page resets the highlight. A press holds the pressed
 * image for a moment and then runs the action. Page 1 runs the configuration itself, pumping
 * events and updating its four status lines.
 */
#include "launcher/frmIntro.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <mutex>

#include "controls/Accessible.h"
#include "controls/Canvas.h"
#include "kernel/EmbossedLabel.h"
#include "kernel/Pictures.h"
#include "pack/ResourcePack.h"
#include "reports/UpdaterLink.h"

namespace vl {
namespace {

// The page area sits right of the strip and below the banner: x 124, y 59, width 529-112-24 = 393,
// height 389-49-60 = 280.
constexpr int kWidth = 529, kHeight = 389;
constexpr int kBanner = 49, kStrip = 112;
const QRect kPageArea(kStrip + 12, kBanner + 10, kWidth - kStrip - 24, kHeight - kBanner - 60);
const QColor kYellow(255, 255, 0);
const QColor kGrey(128, 128, 128);
constexpr QSize kPicture(kTutorialPictureWidth, kTutorialPictureHeight);
constexpr qreal kTitlePoints = 15.75;

QString Text(std::string_view text)
{
    // Message texts keep CR LF; a label shows plain line breaks.
    return QString::fromUtf8(text.data(), qsizetype(text.size())).replace("\r\n", "\n");
}

// Mouse tracking gives move events over the text even when no mouse button is held.
QLabel* BodyLabel(QWidget* parent, QRect geometry)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setStyleSheet("color: rgb(255, 255, 0); background: transparent;");
    label->setFont(orlunde::ControlFont());
    label->setGeometry(geometry);
    label->setMouseTracking(true);
    return label;
}

} // namespace

// Each image is 97 by 25 logical pixels with a 96 by 24 plate, so the red shows at the rounded
// corners and along the right and bottom edges. At scale 2 the image is 194 by 50 with a device
// pixel ratio of 2, so it still draws at 97 by 25.
std::array<QImage, 3> ButtonLibrary(qreal scale)
{
    // A rounded plate on pure red: the red corners become the key colour when prepared.
    const std::array<std::pair<QColor, QColor>, 3> looks = {
        std::pair{QColor(0, 0, 128), QColor(90, 90, 200)},   // normal
        std::pair{QColor(0, 0, 190), QColor(150, 150, 255)}, // highlighted
        std::pair{QColor(0, 0, 80), QColor(60, 60, 140)},    // pressed
    };
    std::array<QImage, 3> images;
    for (size_t i = 0; i < images.size(); ++i) {
        QImage image(qRound(97 * scale), qRound(25 * scale), QImage::Format_RGB32);
        image.fill(qRgb(255, 0, 0));
        QPainter p(&image);
        p.scale(scale, scale);
        // Without antialiasing, edge pixels are either exactly red or plate colour, which matches
        // PrepareButtonImage's exact red test.
        p.setRenderHint(QPainter::Antialiasing, false);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(0, 0, 96, 24), 11, 11);
        p.fillPath(plate, looks[i].first);
        p.setPen(looks[i].second);
        p.drawPath(plate);
        p.end();
        image.setDevicePixelRatio(scale);
        images[i] = image;
    }
    return images;
}

// --- the picture button ---

// A screen reader sees a push button named by its caption, and "Press" does what a click on
// it does: the pointer comes over the shape, then the click. The press waits for the reply
// to go out first, since the pressed image stays a moment and the action may open pages or
// end the program.
class PictureButtonAccessible : public QAccessibleWidget
{
public:
    explicit PictureButtonAccessible(PictureButton* button) : QAccessibleWidget(button, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return Button()->Caption();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name != pressAction()) return;
        PictureButton* button = Button();
        QTimer::singleShot(0, button, [button] { button->PressWithoutPointer(); });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    QRect rect() const override { return orlunde::DesktopPixels(widget(), QAccessibleWidget::rect()); }

private:
    PictureButton* Button() const { return static_cast<PictureButton*>(widget()); }
};

// Any object that is not a PictureButton gets nullptr, leaving it to Qt's other factories.
QAccessibleInterface* PictureButtonFactory(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<PictureButton*>(object)) return new PictureButtonAccessible(button);
    return nullptr;
}

PictureButton::PictureButton(frmIntro& owner, int index, QString caption, QWidget* parent)
    : QWidget(parent), owner_(owner), index_(index), caption_(std::move(caption))
{
    // The factory is installed once per process, however many buttons are made.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(PictureButtonFactory); });
    setMouseTracking(true);
    // Reads owner_.images_, so the window must prepare its images before it makes any button.
    setFixedSize(owner_.images_[0].size());
    setToolTip(caption_);
    setAccessibleName(caption_);
    // Tab reaches it and Space or Enter presses it, as a click on it would.
    setFocusPolicy(Qt::TabFocus);
}

void PictureButton::SetCaption(QString caption)
{
    caption_ = std::move(caption);
    setToolTip(caption_);
    setAccessibleName(caption_);
    update();
}

// The caption's bounding box in the caption font, centred on the widget. It serves both the hit
// test and the focus mark.
QRect PictureButton::CaptionRect() const
{
    const QFontMetrics metrics(orlunde::ControlFont(true));
    QRect r = metrics.boundingRect(caption_);
    r.moveCenter(rect().center());
    return r;
}

// A point on the caption counts even where the plate is key-coloured. The shape is tested on the
// 1x image, matching the widget's logical coordinates.
bool PictureButton::Inside(QPoint point) const
{
    return CaptionRect().contains(point) || InsideShape(owner_.images_[0], point, frmIntro::kKeyColour);
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The state's enum value indexes the faces (Normal 0, Highlighted 1, Pressed 2), which is the
    // order ButtonLibrary draws them in.
    p.drawImage(0, 0, owner_.faces_[size_t(owner_.states_.State(index_))]);
    p.setFont(orlunde::ControlFont(true));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, caption_);
    if (hasFocus()) orlunde::DrawFocusMark(p, CaptionRect().adjusted(-4, -2, 3, 1), palette());
}

void PictureButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // The event is accepted but auto-repeat is ignored, so holding Space presses once.
    if (event->isAutoRepeat()) return;
    // The same look and the same action as the pointer coming over it and pressing.
    owner_.PointerOver(index_, true);
    owner_.Pressed(index_);
}

void PictureButton::mouseMoveEvent(QMouseEvent* event)
{
    owner_.PointerOver(index_, Inside(event->position().toPoint()));
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    // A click with no earlier move inside the shape finds the button not highlighted and does
    // nothing.
    if (event->button() == Qt::LeftButton) owner_.Pressed(index_);
}

void PictureButton::PressWithoutPointer()
{
    // A hidden button does not act, for example Download while page 2 is not showing.
    if (!isVisible()) return;
    owner_.PointerOver(index_, true);
    owner_.Pressed(index_);
}

// --- the window ---

frmIntro::frmIntro(IntroHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool), hooks_(std::move(hooks))
{
    // Both sets of images are made before any PictureButton, whose constructor takes its size from
    // images_[0].
    const std::array<QImage, 3> library = ButtonLibrary();
    // The shape is tested on the 1x images; a sharper copy is drawn on a high-density screen.
    const std::array<QImage, 3> sharp = ButtonLibrary(devicePixelRatioF());
    for (size_t i = 0; i < images_.size(); ++i) {
        images_[i] = PrepareButtonImage(library[i], kKeyColour);
        faces_[i] = PrepareButtonImage(sharp[i], kKeyColour);
        // Sets the sharp copy's ratio on the face, so it paints at the 1x logical size.
        faces_[i].setDevicePixelRatio(sharp[i].devicePixelRatio());
    }

    setWindowTitle(QString::fromUtf8(kLauncherTitle.data(), qsizetype(kLauncherTitle.size())));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setFont(orlunde::ControlFont());
    setMouseTracking(true);

    auto* banner = new QWidget(this);
    banner->setGeometry(0, 0, kWidth, kBanner);
    banner->setAutoFillBackground(true);
    QPalette navy = banner->palette();
    navy.setColor(QPalette::Window, QColor(0, 0, 128));
    banner->setPalette(navy);
    title_ = new EmbossedLabel(Qt::white, Qt::black, Qt::AlignLeft | Qt::AlignVCenter, banner);
    QFont titleFont = orlunde::ControlFont(true);
    titleFont.setPointSizeF(kTitlePoints);
    title_->setFont(titleFont);
    title_->setGeometry(kStrip + 8, 6, kWidth - kStrip - 16, kBanner - 12);

    strip_ = new QLabel(this);
    strip_->setGeometry(0, kBanner, kStrip, kHeight - kBanner);
    strip_->setStyleSheet("background: white;");
    strip_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    pages_ = new QStackedWidget(this);
    pages_->setGeometry(kPageArea);
    pages_->setMouseTracking(true);
    pages_->installEventFilter(this);
    // Every page is made and added in order, so the stack index equals the page number that
    // setCurrentIndex gets.
    for (int page = 0; page <= 11; ++page) {
        pageWidgets_[size_t(page)] = MakePage(page);
        pages_->addWidget(pageWidgets_[size_t(page)]);
    }

    // Bottom-right with a 14-pixel margin: x 529-97-14 = 418, y 389-25-14 = 350.
    buttons_[ContinueButton] = new PictureButton(*this, ContinueButton, "Continue", this);
    buttons_[ContinueButton]->move(kWidth - 97 - 14, kHeight - 25 - 14);
    auto* componentPage = pageWidgets_[2];
    // Download and Exit are children of page 2, so they show only with it. They are placed in page
    // coordinates at y 280-40 = 240.
    buttons_[DownloadButton] = new PictureButton(*this, DownloadButton, "Download", componentPage);
    buttons_[DownloadButton]->move(20, kPageArea.height() - 40);
    buttons_[ExitButton] = new PictureButton(*this, ExitButton, "Exit", componentPage);
    buttons_[ExitButton]->move(140, kPageArea.height() - 40);
}

frmIntro::~frmIntro() = default;

QWidget* frmIntro::MakePage(int page)
{
    // The page has no parent until the stack takes it in addWidget. The event filter lets moves
    // over it reset the highlight.
    auto* widget = new QWidget;
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    const int w = kPageArea.width(), h = kPageArea.height();
    // Pages 5 and up are tutorial pages; only they get a picture and a side text beside it.
    const bool tutorial = page >= 5;
    if (page == 0) {
        // The welcome text is drawn over a dark grey copy of itself.
        auto* welcome = new EmbossedLabel(kYellow, QColor(64, 64, 64), Qt::AlignLeft | Qt::AlignTop, widget);
        welcome->setFont(orlunde::ControlFont());
        welcome->setGeometry(0, 0, w, h);
        welcome->SetWrapWidth(w);
        welcome->setText(Text(IntroPageContent(0).text));
        welcome->setMouseTracking(true);
        welcome->installEventFilter(this);
        return widget;
    }
    if (page == 1) {
        // The status lines stand in the frame, made before them so that they lie over it.
        auto* frame = new QGroupBox("Progress", widget);
        frame->setStyleSheet("QGroupBox { color: white; border: 1px solid rgb(128, 128, 128); margin-top: 7px; }"
                             "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }");
        frame->setGeometry(0, 0, w, 140);
        // The four status lines are 26 pixels apart: y 30, 56, 82 and 108.
        for (int line = 0; line < 4; ++line) {
            statusTicks_[size_t(line)] = new QLabel(widget);
            statusTicks_[size_t(line)]->setGeometry(8, 30 + line * 26, 18, 18);
            statusTicks_[size_t(line)]->setStyleSheet("color: rgb(0, 200, 0);");
            statusLines_[size_t(line)] = BodyLabel(widget, QRect(30, 30 + line * 26, w - 30, 20));
            statusLines_[size_t(line)]->setText(Text(kConfigurationStatusLines[size_t(line)]));
        }
        texts_[1] = BodyLabel(widget, QRect(0, 150, w, 20));
        texts_[1]->setText(Text(IntroPageContent(1).text));
        return widget;
    }
    if (page == 10) return widget;   // exists, never shown
    if (tutorial) {
        // The suite's own windows, as the build rendered them.
        pictures_[size_t(page)] = new QLabel(widget);
        pictures_[size_t(page)]->setGeometry(QRect(QPoint(0, 0), kPicture));
        pictures_[size_t(page)]->setPixmap(
            SuitePicture(QStringLiteral("tutorial-%1").arg(page)).pixmap(kPicture, devicePixelRatioF()));
    }
    // On tutorial pages the side text starts right of the picture, at 168+10 = 178; elsewhere it
    // spans the page.
    const int sideLeft = tutorial ? kPicture.width() + 10 : 0;
    sides_[size_t(page)] = BodyLabel(widget, QRect(sideLeft, 0, w - sideLeft, 120));
    texts_[size_t(page)] = BodyLabel(widget, QRect(0, tutorial ? 130 : 0, w, tutorial ? h - 130 : h - 60));
    // On page 3 the side text goes below the main text instead of at the top.
    if (page == 3) sides_[3]->setGeometry(0, 150, w, h - 150);
    if (page == 4) {
        tutorialYes_ = new QRadioButton(Text(kTutorialChoiceYes), widget);
        tutorialNo_ = new QRadioButton(Text(kTutorialChoiceNo), widget);
        for (auto* choice : {tutorialYes_, tutorialNo_}) choice->setStyleSheet("color: rgb(255, 255, 0);");
        tutorialYes_->setGeometry(10, 110, w - 10, 22);
        tutorialNo_->setGeometry(10, 136, w - 10, 22);
        // Yes is preselected, so "Continue" on page 4 without a choice takes the tutorial.
        tutorialYes_->setChecked(true);
    }
    return widget;
}

void frmIntro::ShowWelcome() { Open(false, 0); }
void frmIntro::ShowComponentUpdate() { Open(false, 2); }
void frmIntro::ShowTutorial() { Open(true, 5); }

// The strip picture is loaded on the first Open that finds a pack and a "side" picture; later
// Opens keep it.
void frmIntro::Open(bool tutorial, int page)
{
    // The pack is open by the time the window is first shown.
    if (strip_->pixmap().isNull() && hooks_.context.pack)
        if (auto side = hooks_.context.pack->GetResource("side"); side && side->isPicture)
            strip_->setPixmap(QPixmap::fromImage(side->picture.scaledToWidth(kStrip, Qt::SmoothTransformation)));
    // A fresh flow replaces any earlier one, and the highlight is reset before the first page
    // shows.
    flow_.emplace(tutorial, page);
    states_.MoveOverBackground();
    ShowPage();
    // Centres the window on the primary screen, if there is one, before it is shown.
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
    show();
}

void frmIntro::ShowPage()
{
    const int page = flow_->Page();
    const IntroPage& content = IntroPageContent(page);
    title_->setText(Text(content.title));
    // A long title in a wide system font steps down in size rather than lose its end.
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(kTitlePoints);
    // The title steps down by 0.75 point while it is too wide and the size is above 8. From 15.75
    // the smallest reachable size is therefore 7.5, because 8.25 is still above 8.
    while (QFontMetrics(titleFont).horizontalAdvance(title_->text()) > title_->width() && titleFont.pointSizeF() > 8)
        titleFont.setPointSizeF(titleFont.pointSizeF() - 0.75);
    title_->setFont(titleFont);
    // Page 1's text is set once in MakePage. Pages without a main-text label are skipped.
    if (texts_[size_t(page)] && page != 1) texts_[size_t(page)]->setText(Text(content.text));
    if (QLabel* side = sides_[size_t(page)]) {
        side->setText(Text(content.side));
        // For example, a side text 150 pixels high has bottom 149, so the text below starts at
        // max(112, 149) + 10 = 159.
        if (page >= 5) {
            // The text beside the picture takes the height it needs; the text below follows
            // the lower of the two.
            side->resize(side->width(), side->heightForWidth(side->width()));
            QLabel* below = texts_[size_t(page)];
            const int top = std::max(kPicture.height(), side->geometry().bottom()) + 10;
            below->setGeometry(0, top, kPageArea.width(), kPageArea.height() - top);
        }
    }
    pages_->setCurrentIndex(page);
    // Visibility and caption are taken from the flow on every page change, so the last tutorial
    // page shows "Close".
    buttons_[ContinueButton]->setVisible(flow_->ContinueVisible());
    buttons_[ContinueButton]->SetCaption(Text(flow_->ContinueCaption()));
    update();
    emit pageShown(page);
}

QString frmIntro::StatusText(int line) const { return statusLines_.at(size_t(line))->text(); }

// A line counts as done exactly when its tick label has text, which only SetStatus with Done gives
// it.
bool frmIntro::StatusDone(int line) const { return !statusTicks_.at(size_t(line))->text().isEmpty(); }

void frmIntro::SetStatus(int line, StatusState state)
{
    QLabel* label = statusLines_.at(size_t(line));
    // A line in progress uses ControlFont(true); done lines turn grey with a tick, and all others
    // stay yellow with no tick.
    QFont font = orlunde::ControlFont(state == StatusState::Working);
    label->setFont(font);
    label->setStyleSheet(state == StatusState::Done ? "color: rgb(128, 128, 128);" : "color: rgb(255, 255, 0);");
    statusTicks_.at(size_t(line))->setText(state == StatusState::Done ? QString(QChar(0x2714)) : QString());
}

void frmIntro::PointerOver(int button, bool inside)
{
    states_.MoveOver(button, inside);
    // Every button is repainted, because MoveOver may have reset buttons other than the one named.
    for (auto* b : buttons_) b->update();
}

void frmIntro::PointerOverBackground()
{
    states_.MoveOverBackground();
    for (auto* b : buttons_) b->update();
}

bool frmIntro::eventFilter(QObject* watched, QEvent* event)
{
    // The base filter's result is returned, so the move still reaches the page or label.
    if (event->type() == QEvent::MouseMove) PointerOverBackground();
    return QWidget::eventFilter(watched, event);
}

void frmIntro::mouseMoveEvent(QMouseEvent*)
{
    PointerOverBackground();
}

void frmIntro::Pressed(int button)
{
    // Once Leave has begun, every press is ignored, and Click refuses any button that is not
    // highlighted.
    if (leaving_ || !states_.Click(button)) return;
    PictureButton* widget = buttons_[size_t(button)];
    // The repaint is immediate, so the pressed face is on screen before the wait.
    widget->repaint();
    // The pressed image stays for a moment; nothing else may happen meanwhile.
    QElapsedTimer shown;
    shown.start();
    // About 200 ms pass while other events are handled but user input is not, so no click or key
    // acts during the pressed moment.
    while (shown.elapsed() < qint64(PictureButtons::kPressedSeconds * 1000))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    emit actionStarting(button);
    RunAction(Button(button));
}

void frmIntro::RunAction(Button which)
{
    switch (which) {
    case ContinueButton:
        Continue();
        return;
    case DownloadButton:
        // The hand-over happens only when the updater hook yields a link; the launcher ends either
        // way.
        if (reports::UpdaterLink* link = hooks_.updater ? hooks_.updater() : nullptr) link->HandOver("comctl.qnl", "/E");
        Leave(IntroAction::EndLauncher);
        return;
    case ExitButton:
        Leave(IntroAction::EndLauncher);
        return;
    }
}

void frmIntro::Continue()
{
    // The flow receives the Yes choice on every page; per its header it is the page-4 choice.
    const IntroAction action = flow_->Continue(tutorialYes_->isChecked());
    // Resets the highlight so the next page starts with every button normal.
    PointerOverBackground();
    if (action == IntroAction::ShowPage) {
        ShowPage();
        return;
    }
    if (action == IntroAction::RunConfiguration) {
        RunConfigurationPage();
        return;
    }
    // What remains is EndLauncher or StartKernelAndEnd, both of which close the window.
    Leave(action);
}

void frmIntro::RunConfigurationPage()
{
    // Page 1 is painted before the configuration runs, since the run keeps control until it
    // returns.
    ShowPage();
    repaint();
    // The configuration gets two event pumps: one pass, and a wait that pumps about every 20 ms
    // until its seconds have passed.
    auto doEvents = [] { QCoreApplication::processEvents(); };
    ConfigurationHooks run{hooks_.messages,
                           hooks_.crash,
                           hooks_.end,
                           doEvents,
                           [](double seconds) {
                               QElapsedTimer waited;
                               waited.start();
                               while (waited.elapsed() < qint64(seconds * 1000)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                           },
                           [this](int line, StatusState state) { SetStatus(line, state); },
                           hooks_.own,
                           hooks_.commonControls,
                           hooks_.searchDrives};
    const std::optional<int> next = RunConfiguration(hooks_.context, run);
    if (!next) return;   // the crash report or a fatal message has ended the launcher
    // The flow moves on to the page the run named (3 or 2), and that page is shown.
    flow_->ConfigurationDone(*next);
    ShowPage();
}

void frmIntro::Leave(IntroAction action)
{
    // leaving_ blocks presses that arrive while the kernel starts or the end hook runs.
    leaving_ = true;
    hide();
    // A kernel that fails to start has already shown its message; the end hook runs in either
    // case.
    if (action == IntroAction::StartKernelAndEnd)
        StartKernel(hooks_.context.folders, hooks_.starter, hooks_.messages);
    if (hooks_.end) hooks_.end();
}

} // namespace vl

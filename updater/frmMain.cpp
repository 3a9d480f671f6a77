/*
 * Builds the updater's fixed-size window as a stack of three pages and keeps it in step with the
 * UpdaterModel. The constructor installs Refresh as the model's changed callback, and each Refresh
 * copies the face, caption, description, both percentages, the busy cursor and visibility into the
 * widgets. Every Okay, Cancel and window close goes to onQuit. The window shows or hides itself
 * only when the model's visible flag says so.
 */
#include "updater/frmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace vl::updater {
namespace {

// "Quenlo" in bold Verdana, drawn white over dark blue one pixel apart.
class ProductName : public QWidget {
public:
    // The two extra pixels of height leave room for the copy drawn one pixel lower.
    explicit ProductName(QWidget* parent) : QWidget(parent)
    {
        font_ = QFont("Verdana");
        font_.setPointSizeF(14.25);
        font_.setBold(true);
        setMinimumHeight(QFontMetrics(font_).height() + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font_);
        // Drawing at the ascent puts the text's top at the widget's top. The dark copy is drawn
        // first so the white copy lies on top of it.
        const int base = QFontMetrics(font_).ascent();
        p.setPen(QColor(0, 0, 128));
        p.drawText(1, base + 1, "Quenlo");
        p.setPen(Qt::white);
        p.drawText(0, base, "Quenlo");
    }

private:
    QFont font_;
};

// Bold is set on a copy of the label's own font, so only the weight changes.
QLabel* BoldCentred(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Fills the build line with the major, minor and revision numbers; the rest of the text is fixed.
QString AboutVersionText(const platform::FileVersion& version)
{
    return QString("Version %1.%2  Build #%3  (23rd September 2005)")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.revision);
}

frmMain::frmMain(UpdaterModel& model, std::function<void()> onQuit, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      model_(model), onQuit_(std::move(onQuit))
{
    QFont f = font();
    f.setPointSizeF(8.25);
    setFont(f);
    // The size is fixed, so every page must fit in 327 by 183 pixels minus the 8-pixel margins set
    // below.
    setFixedSize(327, 183);
    faces_ = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(faces_);
    about_ = MakeAboutFace();
    download_ = MakeDownloadFace();
    simple_ = MakeSimpleFace();
    // A stacked widget shows the first page added until Refresh picks one. Refresh switches by
    // widget rather than by index, so this order matters only for that first page.
    for (QWidget* face : {about_, download_, simple_}) faces_->addWidget(face);
    // Centres the window on the primary screen's available area; with no screen, the window stays
    // where Qt places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // From here on, every model.Changed() repaints this window. The destructor clears the callback
    // so the model cannot call into a destroyed window.
    model_.changed = [this] { Refresh(); };
    // Applies the model's current state at once, visibility included.
    Refresh();
}

frmMain::~frmMain()
{
    model_.changed = nullptr;
    // Pops the override cursor this window pushed; Qt keeps those on a stack that outlives the
    // window.
    if (busy_) QApplication::restoreOverrideCursor();
}

QWidget* frmMain::MakeAboutFace()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* icon = new QLabel(page);
    icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->addWidget(new ProductName(page));
    names->addWidget(new QLabel("Live Internet Update Tool", page));
    top->addLayout(names, 1);
    v->addLayout(top);
    v->addWidget(new QLabel(AboutVersionText(platform::OwnVersion()), page));
    auto* text = new QLabel("This tool is used in connection with Velmora Professional Edition to perform online "
                            "processing of requested tasks.",
                            page);
    text->setWordWrap(true);
    v->addWidget(text);
    okay_ = new QPushButton("Okay", page);
    okay_->setDefault(true);
    // Okay goes through onQuit just as Cancel does, so the engine decides what quitting means.
    connect(okay_, &QPushButton::clicked, this, [this] { onQuit_(); });
    v->addWidget(okay_, 0, Qt::AlignRight);
    return page;
}

QWidget* frmMain::MakeDownloadFace()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(BoldCentred("Downloading required files, Please wait...", page));
    overall_ = new GradientBar(page);
    overall_->setFixedHeight(14);
    v->addWidget(overall_);
    description_ = new QLabel(page);
    description_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->addWidget(description_);
    file_ = new GradientBar(page);
    file_->setFixedHeight(14);
    v->addWidget(file_);
    downloadCancel_ = new QPushButton("Cancel", page);
    connect(downloadCancel_, &QPushButton::clicked, this, [this] { onQuit_(); });
    v->addWidget(downloadCancel_, 0, Qt::AlignRight);
    return page;
}

QWidget* frmMain::MakeSimpleFace()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(BoldCentred("Processing", page));
    v->addWidget(BoldCentred("Please Wait...", page));
    simpleCancel_ = new QPushButton("Cancel", page);
    connect(simpleCancel_, &QPushButton::clicked, this, [this] { onQuit_(); });
    v->addWidget(simpleCancel_, 0, Qt::AlignCenter);
    return page;
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // The close is refused; the window stays until the model's visible flag turns off.
    event->ignore();
    onQuit_();
}

void frmMain::Refresh()
{
    switch (model_.face) {
    case Face::About: faces_->setCurrentWidget(about_); break;
    case Face::Download: faces_->setCurrentWidget(download_); break;
    case Face::Simple: faces_->setCurrentWidget(simple_); break;
    // None leaves whichever page is already showing.
    case Face::None: break;
    }
    // Model strings hold UTF-8 bytes, and passing the length converts the whole string.
    setWindowTitle(QString::fromUtf8(model_.caption.data(), qsizetype(model_.caption.size())));
    description_->setText(QString::fromUtf8(model_.description.data(), qsizetype(model_.description.size())));
    overall_->SetPercent(model_.overallPercent);
    file_->SetPercent(model_.filePercent);
    // The cursor is pushed or popped only when the flag changes, so exactly one push is
    // outstanding while busy_ is true, which the destructor relies on.
    if (model_.busyCursor != busy_) {
        busy_ = model_.busyCursor;
        if (busy_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    // show and hide are called only on a change, so repeated refreshes leave a visible window
    // alone.
    if (model_.visible && !isVisible()) show();
    if (!model_.visible && isVisible()) hide();
}

} // namespace vl::updater

#include "kernel/frmSplash.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "controls/Canvas.h"
#include "kernel/EmbossedLabel.h"

namespace vl {

namespace {

QImage PlainStrip()
{
    QImage img(428, 15, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient band(0, 0, 428, 0);
    band.setColorAt(0.0, QColor(20, 40, 110));
    band.setColorAt(0.5, QColor(90, 150, 255));
    band.setColorAt(1.0, QColor(20, 40, 110));
    p.fillRect(img.rect(), band);
    return img;
}

} // namespace

QString frmSplash::VersionText(const SplashInfo& info)
{
    return QStringLiteral("%1\nVersion %2.%3 [Build #%4]\nReleased September 27th, 2005")
        .arg(info.title)
        .arg(info.major)
        .arg(info.minor)
        .arg(info.build);
}

frmSplash::frmSplash(const SplashPictures& pictures, const SplashInfo& info, bool AboutMode, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), aboutMode_(AboutMode),
      background_(pictures.splash)
{
    setFont(orlunde::ControlFont());
    setFixedSize(kWidth, kHeight);

    logo_ = new QLabel(this);
    logo_->setGeometry(1, 376, 295, 53);
    if (!pictures.orlunde.isNull()) logo_->setPixmap(QPixmap::fromImage(pictures.orlunde));

    version_ = new EmbossedLabel(QColor(255, 255, 0), QColor(0, 0, 0), Qt::AlignRight | Qt::AlignTop, this);
    version_->setFont(orlunde::ControlFont(true));
    version_->setGeometry(80, 264, 209 + 1, 105 + 1);
    version_->setText(VersionText(info));

    web_ = new QLabel(info.webSite.isEmpty() ? QString::fromLatin1(kDefaultWebSite) : info.webSite, this);
    web_->setFont(orlunde::ControlFont(true));
    web_->setAlignment(Qt::AlignCenter);
    web_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    web_->setGeometry(0, 430, kWidth, 16);

    // The strip is wider than the window and starts left of it, sized to its picture.
    const QImage stripPicture = pictures.timer.isNull() ? PlainStrip() : pictures.timer;
    strip_ = new QLabel(this);
    strip_->setPixmap(QPixmap::fromImage(stripPicture));
    strip_->setGeometry(-16, 448, stripPicture.width(), stripPicture.height());
    stripCaption_ = new QLabel(QStringLiteral("Loading..."), strip_);
    stripCaption_->setFont(orlunde::ControlFont());
    stripCaption_->setAlignment(Qt::AlignCenter);
    stripCaption_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Centred on the part of the strip that the window shows.
    stripCaption_->setGeometry(16, 0, kWidth, stripPicture.height());

    timer_.setInterval(30);
    if (aboutMode_) {
        strip_->hide();
        setFixedSize(kWidth, kHeight - strip_->height());
    } else {
        picBar_.SetPicBox(strip_);
        picBar_.Incrementor = 5;
        connect(&timer_, &QTimer::timeout, this, [this] { picBar_.BGScroll(); });
        timer_.start();
    }

    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void frmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (background_.isNull()) {
        QLinearGradient plain(0, 0, 0, kHeight);
        plain.setColorAt(0, QColor(30, 40, 80));
        plain.setColorAt(1, QColor(5, 10, 30));
        p.fillRect(rect(), plain);
    } else {
        p.fillRect(rect(), Qt::black);
        p.drawImage(0, 0, background_);
    }
}

void frmSplash::mouseReleaseEvent(QMouseEvent* event)
{
    // As a splash the window has no way to close itself; the start-up closes it.
    if (aboutMode_) {
        event->accept();
        accept();
    }
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    // Not even Escape: the splash belongs to the start-up, and About closes on a click.
    event->accept();
}

void ShowAbout(const SplashPictures& pictures, const SplashInfo& info, QWidget* parent)
{
    frmSplash about(pictures, info, true, parent);
    about.setWindowModality(Qt::ApplicationModal);
    // A click handled while the window is being shown must not leave us waiting on a
    // window that is already gone, so the loop starts only for a window still open.
    QEventLoop loop;
    QObject::connect(&about, &QDialog::finished, &loop, &QEventLoop::quit);
    about.show();
    if (about.isVisible()) loop.exec(QEventLoop::DialogExec);
}

} // namespace vl

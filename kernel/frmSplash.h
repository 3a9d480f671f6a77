#pragma once
// The splash window while the program starts, and the About window: the same picture and
// texts, with a scrolling "Loading..." strip only as a splash.

#include <QDialog>
#include <QImage>
#include <QTimer>

#include "kernel/clsPicBar.h"

class QLabel;

namespace vl {

class EmbossedLabel;

// The pack's pictures "splash", "orlunde" and "timer"; a missing one is drawn plainly.
struct SplashPictures {
    QImage splash;
    QImage orlunde;
    QImage timer;
};

struct SplashInfo {
    QString title;   // the program title
    int major = 0, minor = 0, build = 0;
    QString webSite;
};

// The product web site shown at the bottom.
inline constexpr const char* kDefaultWebSite = "www.velmora.example";

class frmSplash : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 300, kHeight = 462;   // 4500 x 6930 twips

    // `AboutMode` is fixed when the window is made: it decides strip, height and closing.
    frmSplash(const SplashPictures& pictures, const SplashInfo& info, bool AboutMode, QWidget* parent = nullptr);

    static QString VersionText(const SplashInfo& info);

    bool AboutMode() const { return aboutMode_; }
    QLabel* Strip() const { return strip_; }
    QLabel* StripCaption() const { return stripCaption_; }
    EmbossedLabel* Version() const { return version_; }
    QLabel* WebSite() const { return web_; }
    clsPicBar& PicBar() { return picBar_; }
    QTimer& ScrollTimer() { return timer_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool aboutMode_;
    QImage background_;
    QLabel* logo_ = nullptr;
    EmbossedLabel* version_ = nullptr;
    QLabel* web_ = nullptr;
    QLabel* strip_ = nullptr;
    QLabel* stripCaption_ = nullptr;
    clsPicBar picBar_;
    QTimer timer_;
};

// The About window: modal, closed by a click, released afterwards.
void ShowAbout(const SplashPictures& pictures, const SplashInfo& info, QWidget* parent = nullptr);

} // namespace vl

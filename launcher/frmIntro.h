#pragma once
// The launcher's one window: the first-run configuration's pages and the quick tutorial. It
// shows the page IntroFlow names, runs the configuration through RunConfiguration and the
// picture buttons through PictureButtons; it decides nothing of its own.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "launcher/ConfigurationRun.h"
#include "launcher/IntroFlow.h"
#include "launcher/LauncherStartup.h"
#include "launcher/PictureButtons.h"

class QLabel;
class QRadioButton;
class QStackedWidget;

namespace vl {
class EmbossedLabel;
namespace reports {
class UpdaterLink;
}

struct IntroHooks {
    LauncherContext& context;
    Messages& messages;
    CrashReporter& crash;
    reports::ProcessStarter& starter;
    // The updater link once the resource pack is open.
    std::function<reports::UpdaterLink*()> updater;
    platform::FileVersion own;
    std::optional<platform::FileVersion> commonControls;
    // Ends the launcher (its ShutDown); does not come back in the program.
    std::function<void()> end;
    // Search the fixed disks in the configuration run.
    bool searchDrives = true;
};

class PictureButton;

class frmIntro : public QWidget, public LauncherWindows
{
    Q_OBJECT
public:
    enum Button { ContinueButton = 0, DownloadButton = 1, ExitButton = 2 };

    explicit frmIntro(IntroHooks hooks, QWidget* parent = nullptr);
    ~frmIntro() override;

    void ShowWelcome() override;
    void ShowComponentUpdate() override;
    void ShowTutorial() override;

    int Page() const { return flow_ ? flow_->Page() : -1; }
    bool Tutorial() const { return flow_ && flow_->Tutorial(); }
    PictureButton* ButtonWidget(Button which) const { return buttons_[size_t(which)]; }
    const PictureButtons& ButtonStates() const { return states_; }
    QRadioButton* TutorialYes() const { return tutorialYes_; }
    QRadioButton* TutorialNo() const { return tutorialNo_; }
    const EmbossedLabel* Title() const { return title_; }
    // A page's picture and its texts beside and below it (null where the page has none).
    const QLabel* PagePicture(int page) const { return pictures_.at(size_t(page)); }
    const QLabel* SideText(int page) const { return sides_.at(size_t(page)); }
    const QLabel* PageText(int page) const { return texts_.at(size_t(page)); }
    QString StatusText(int line) const;
    bool StatusDone(int line) const;

    // The key colour of the picture buttons (the window's background).
    static constexpr QRgb kKeyColour = 0xFF000000;

signals:
    // A page is on screen (also the progress page, which the run leaves by itself).
    void pageShown(int page);
    // A picture button's action is about to run (its pressed image is on screen).
    void actionStarting(int button);

private:
    friend class PictureButton;
    void Open(bool tutorial, int page);
    void ShowPage();
    void RunAction(Button which);
    void Continue();
    void RunConfigurationPage();
    void Leave(IntroAction action);
    void PointerOver(int button, bool inside);
    void PointerOverBackground();
    void Pressed(int button);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void SetStatus(int line, StatusState state);

    QWidget* MakePage(int page);

    IntroHooks hooks_;
    std::optional<IntroFlow> flow_;
    PictureButtons states_{3};
    std::array<QImage, 3> images_;   // normal, highlighted, pressed, key colour applied
    std::array<QImage, 3> faces_;    // the same, drawn at the screen's pixel ratio
    std::array<PictureButton*, 3> buttons_{};
    EmbossedLabel* title_ = nullptr;
    QLabel* strip_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::array<QWidget*, 12> pageWidgets_{};
    std::array<QLabel*, 12> texts_{};
    std::array<QLabel*, 12> sides_{};
    std::array<QLabel*, 12> pictures_{};   // the tutorial pages' pictures
    std::array<QLabel*, 4> statusLines_{};
    std::array<QLabel*, 4> statusTicks_{};
    QRadioButton* tutorialYes_ = nullptr;
    QRadioButton* tutorialNo_ = nullptr;
    bool leaving_ = false;
};

// A picture with a centred caption whose shape is the image's non-key pixels.
class PictureButton : public QWidget
{
    Q_OBJECT
public:
    PictureButton(frmIntro& owner, int index, QString caption, QWidget* parent);
    void SetCaption(QString caption);
    QString Caption() const { return caption_; }
    // Inside the shape: a non-key pixel, or the caption.
    bool Inside(QPoint point) const;
    // A press without the pointer (a screen reader's action): highlighted, then clicked.
    void PressWithoutPointer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect CaptionRect() const;
    frmIntro& owner_;
    int index_;
    QString caption_;
};

// The three button images (normal, highlighted, pressed), their corners pure red as the image
// library keeps them; PrepareButtonImage gives the corners the key colour. Drawn at `scale`
// times the size (a screen of that pixel ratio) and marked with it.
std::array<QImage, 3> ButtonLibrary(qreal scale = 1);

} // namespace vl

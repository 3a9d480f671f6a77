#pragma once
// The suite's push button: drawn from face pictures, glowing while the mouse is over it,
// with a pressed look, a click sound and three styles.

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "controls/Caption.h"
#include "controls/Export.h"

class QLabel;
class QShortcut;

namespace orlunde {

class ORLUNDE_EXPORT Btn : public QWidget
{
    Q_OBJECT
public:
    enum class ButtonStyles : int16_t { Normal = 0, Round = 1, CheckBox = 2 };
    // AnimMode values.
    static constexpr int kIdle = 0, kFadingIn = -1, kPulsing = 1, kFadingOut = -2, kPressed = 2;

    struct CaptionPart {
        QString text;
        int x = 0;
    };

    explicit Btn(QWidget* parent = nullptr);
    ~Btn() override;

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QImage Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    bool Value() const { return value_; }
    void SetValue(bool value);
    ButtonStyles ButtonStyle() const { return style_; }
    void SetButtonStyle(ButtonStyles style);
    bool IgnoreInput() const { return ignoreInput_; }
    void SetIgnoreInput(bool ignore);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled);
    // The platform window handle; asking for it gives the control a native window of its own.
    quintptr hwnd() { return static_cast<quintptr>(winId()); }
    bool HasPicture() const { return !picture_.isNull(); }

    // Free text for the host; CheckPress marks the chosen button with "sel".
    QString Tag;

    // "fadeout" (any case) fades the glow out from full; other texts do nothing.
    void RaiseUserEvent(const QString& strEvent);
    // Keyboard helper for hosts whose captions sit in separate labels: the index of the first
    // visible, enabled button whose label's access key is the key pressed with Alt (Shift 4), or -1.
    static int CheckPress(const QList<Btn*>& Btn, const QList<QLabel*>& btnlbl, int KeyCode, int Shift);

    // Host persistence: reads with the defaults, writes only what differs from them.
    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

    // The click sound is process-wide; the player is the host's (the library plays nothing on
    // its own, so it needs no sound system).
    static void SetClickSound(const QString& path);
    static QString ClickSound();
    static void SetSoundPlayer(std::function<void(const QString&)> player);
    // How long the pressed look stays before Click is raised (0.2 s; tests and the gallery
    // change it).
    static void SetPressDelay(int milliseconds);
    static int PressDelay();

    // Animation state, for hosts that draw beside it and for tests.
    int AnimMode() const { return animMode_; }
    int Glow() const { return glow_; }
    int GlowStep() const { return glowStep_; }
    bool AnimationRunning() const { return animTimer_.isActive(); }
    // One tick of the 25 ms animation.
    void AnimationTick();
    // The mouse came over the button (enter and move events call it).
    void MouseOver();
    // Where the mouse is, in screen pixels; the cursor unless replaced (tests).
    void SetCursorSource(std::function<QPoint()> source) { cursorSource_ = std::move(source); }

    // A click by mouse or access key: pressed look, sound, delay, then Click.
    void DoClick();

    QChar AccessKey() const { return layout_.AccessKey(); }
    QString ShownCaption() const { return layout_.shown; }
    const QList<CaptionPart>& CaptionParts() const { return parts_; }
    // The font the caption is drawn in: the control's, narrowed when the caption is too wide.
    QFont CaptionFont() const { return captionFont_; }
    // What the control shows now.
    QImage Face() const { return shown_; }

    QSize sizeHint() const override;

signals:
    void Click(int x, int y, int ScreenX, int ScreenY);
    void Over();
    void Leave();
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize StyleSize() const;
    void ApplyStyleGeometry();
    void LayoutCaption();
    QImage ComposeFace(bool pressed) const;
    void Redraw();
    void Show(const QImage& canvas);
    void FinishClick();
    bool AcceptsInput() const { return isEnabled() && !ignoreInput_; }

    QString caption_ = QStringLiteral("&Okay");
    QImage picture_;
    bool value_ = false;
    ButtonStyles style_ = ButtonStyles::Normal;
    bool ignoreInput_ = false;

    // Pixels kept free at each side of a caption.
    static constexpr int kCaptionMargin = 3;
    CaptionText layout_;
    QFont captionFont_;   // the control's font, narrowed when the caption would not fit
    QList<CaptionPart> parts_;
    QShortcut* shortcut_ = nullptr;

    int animMode_ = kIdle;
    int glow_ = 0;
    int glowStep_ = 0;
    QTimer animTimer_;
    QTimer pressTimer_;
    QPoint pressClient_, pressScreen_;
    std::function<QPoint()> cursorSource_;
    QImage shown_;
};

} // namespace orlunde

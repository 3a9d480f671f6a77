/*
 * Implements the suite's face-drawn push button. Every setter stores its value and redraws through
 * LayoutCaption, ComposeFace, Show and paintEvent, which paints the kept image shown_. Mouse entry
 * starts a glow run by a single-shot 25 ms timer that AnimationTick restarts until the mode
 * returns to idle: the glow fades in, pulses while the mouse stays, and fades out after it leaves.
 * DoClick shows the pressed face and plays the host's sound, then FinishClick, at once or after
 * the press delay, toggles a check box and raises Click. The click sound, sound player and press
 * delay are file-level values shared by every button in the process.
 */
#include "controls/Btn.h"

#include <QAccessible>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <algorithm>
#include <cmath>

#include "controls/Accessible.h"
#include "controls/Canvas.h"

namespace orlunde {

namespace {

constexpr int kAnimationInterval = 25;

// Shared by all buttons; empty means no sound is asked for.
QString g_clickSound;
std::function<void(const QString&)> g_soundPlayer;
// Milliseconds of pressed look before Click; 0 raises Click inside DoClick.
int g_pressDelay = 200;

// Caption positions are kept as whole pixels from 0 to 255, rounded half to even.
int StoredPosition(double x)
{
    // Example: a 71-pixel face and a 30-pixel caption with no picture give 35.5 − 15 = 20.5,
    // stored as 20.
    return std::clamp(static_cast<int>(std::nearbyint(x)), 0, 255);
}

// A caption wider than the face is drawn a little narrower (down to 80 % of its width, then
// a smaller size) rather than cut at the face's rounded edge. It is measured as it is drawn:
// in parts split at the access key, each placed on a whole pixel.
QFont FittedFont(const QFont& font, const CaptionText& caption, int room)
{
    // Sums the parts separately because each part is drawn at its own rounded x; the +2 allows for
    // that rounding.
    auto drawnWidth = [&caption](const QFont& f) {
        const QFontMetrics fm(f);
        const int key = caption.keyIndex;
        if (key < 0) return fm.horizontalAdvance(caption.shown);
        return fm.horizontalAdvance(caption.shown.left(key)) + fm.horizontalAdvance(caption.shown.mid(key, 1)) +
               fm.horizontalAdvance(caption.shown.mid(key + 1)) + 2;   // the parts' rounding
    };
    QFont fitted = font;
    // Each check uses the previous stretch, so the narrowest tried is 80; the size loop then takes
    // 0.25-point steps and stops at 6 points even if the caption is still too wide.
    for (int stretch = 95; stretch >= 80 && drawnWidth(fitted) > room; stretch -= 5) fitted.setStretch(stretch);
    while (drawnWidth(fitted) > room && fitted.pointSizeF() > 6) fitted.setPointSizeF(fitted.pointSizeF() - 0.25);
    return fitted;
}

int GlowChannel(double value)
{
    // Truncates, then clamps: the 259 that starts a pulse or a fade-out paints as 255.
    return std::clamp(static_cast<int>(value), 0, 255);
}

} // namespace

Btn::Btn(QWidget* parent) : QWidget(parent)
{
    // paintEvent covers the whole face with shown_, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a held button must reach mouseMoveEvent so MouseOver can restart a fade-out.
    setMouseTracking(true);
    InstallAccessibility();
    // Tab reaches it and Space or Enter presses it; a click does not take the focus away
    // from a host's field.
    setFocusPolicy(Qt::TabFocus);
    setFont(ControlFont());
    // Single-shot: AnimationTick restarts it each tick, so a tick that does not restart it ends
    // the animation.
    animTimer_.setSingleShot(true);
    animTimer_.setInterval(kAnimationInterval);
    connect(&animTimer_, &QTimer::timeout, this, &Btn::AnimationTick);
    pressTimer_.setSingleShot(true);
    connect(&pressTimer_, &QTimer::timeout, this, &Btn::FinishClick);
    cursorSource_ = [] { return QCursor::pos(); };
    // Geometry and caption layout come before the first Redraw because ComposeFace reads style_
    // and parts_.
    ApplyStyleGeometry();
    LayoutCaption();
    Redraw();
}

Btn::~Btn() = default;

QSize Btn::StyleSize() const
{
    // Round and check-box faces share the 25×22 picture; sizeHint adds one row below either.
    return style_ == ButtonStyles::Normal ? QSize(71, 21) : QSize(25, 22);
}

QSize Btn::sizeHint() const
{
    const QSize s = StyleSize();
    return {s.width(), s.height() + 1};
}

void Btn::ApplyStyleGeometry()
{
    // The style fixes the size; a host's resize is undone.
    setFixedSize(sizeHint());
    // The mask clips painting and mouse input to the face's outline.
    setMask(style_ == ButtonStyles::Normal ? Faces().normalMask : Faces().roundMask);
}

void Btn::SetCaption(const QString& caption)
{
    caption_ = caption;
    LayoutCaption();
    Redraw();
    // The accessible name is built from the caption, so readers are told to ask for it again.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    emit PropertyChanged(QStringLiteral("Caption"));
}

void Btn::SetPicture(const QImage& picture)
{
    picture_ = picture;
    LayoutCaption();
    Redraw();
    emit PropertyChanged(QStringLiteral("Picture"));
}

void Btn::SetValue(bool value)
{
    value_ = value;
    Redraw();
    // The event lists the checked state as changed, not its new value; the reader asks for the
    // current state itself.
    QAccessible::State checked;
    checked.checked = true;
    QAccessibleStateChangeEvent changed(this, checked);
    QAccessible::updateAccessibility(&changed);
    emit PropertyChanged(QStringLiteral("Value"));
}

void Btn::SetButtonStyle(ButtonStyles style)
{
    style_ = style;
    ApplyStyleGeometry();
    LayoutCaption();
    Redraw();
    emit PropertyChanged(QStringLiteral("ButtonStyle"));
}

void Btn::SetIgnoreInput(bool ignore)
{
    ignoreInput_ = ignore;
    emit PropertyChanged(QStringLiteral("IgnoreInput"));
}

void Btn::SetEnabled(bool enabled)
{
    // setEnabled leads to changeEvent, which stops any glow and redraws grey or normal.
    setEnabled(enabled);
    emit PropertyChanged(QStringLiteral("Enabled"));
}

void Btn::LayoutCaption()
{
    // Parsed for every style, so AccessKey reports a key even where no caption is drawn and no
    // shortcut exists.
    layout_ = ParseCaption(caption_);
    parts_.clear();
    // The old shortcut goes first so a former access key stops clicking.
    delete shortcut_;
    shortcut_ = nullptr;
    if (style_ != ButtonStyles::Normal) return;

    // Room is 71 − 2 × 3 = 65 pixels.
    captionFont_ = FittedFont(font(), layout_, StyleSize().width() - 2 * kCaptionMargin);
    const QFontMetrics fm(captionFont_);
    const double W = StyleSize().width();
    const double T = fm.horizontalAdvance(layout_.shown);
    // Half the picture's width moves the caption right, next to the picture drawn at x 5.
    const double P = HasPicture() ? picture_.width() / 2.0 : 0.0;
    if (layout_.keyIndex < 0) {
        parts_.append({layout_.shown, StoredPosition(W / 2 - T / 2 + P)});
        return;
    }
    const QString part1 = layout_.shown.left(layout_.keyIndex);
    const QString part2 = layout_.shown.mid(layout_.keyIndex, 1);
    const QString part3 = layout_.shown.mid(layout_.keyIndex + 1);
    const int x1 = StoredPosition(W / 2 - std::nearbyint(T / 2) + P);
    const int x2 = StoredPosition(x1 + fm.horizontalAdvance(part1) + 0.25);
    const int x3 = StoredPosition(x2 + fm.horizontalAdvance(part2));
    parts_ = {{part1, x1}, {part2, x2}, {part3, x3}};

    // Alt + the key clicks the button anywhere in its window.
    const auto key = static_cast<Qt::Key>(layout_.AccessKey().toUpper().unicode());
    shortcut_ = new QShortcut(QKeySequence(Qt::ALT | key), this);
    shortcut_->setContext(Qt::WindowShortcut);
    // A hidden button (the dialog's unused "&Okay" in a question) must not answer its key.
    connect(shortcut_, &QShortcut::activated, this, [this] {
        if (isVisible()) DoClick();
    });
}

QImage Btn::ComposeFace(bool pressed) const
{
    const FacePictures& faces = Faces();
    // Works on a copy so the shared face pictures stay unchanged.
    QImage canvas = (style_ == ButtonStyles::Normal ? faces.normalFace : faces.roundFace).copy();
    // Only the captioned face moves its picture and text by one pixel when pressed.
    const QPoint offset = pressed && style_ == ButtonStyles::Normal ? QPoint(1, 1) : QPoint(0, 0);
    if (style_ == ButtonStyles::CheckBox) {
        // A check box shows the tick while Value is true and never the host's picture.
        if (value_) OrPicture(canvas, faces.tick, QPoint(5, 3));
    } else if (HasPicture()) {
        OrPicture(canvas, picture_, QPoint(5, 3) + offset);
    }
    if (pressed) OrColor(canvas, QColor(0, 191, 255));
    // Round and check-box faces carry no text.
    if (style_ != ButtonStyles::Normal || parts_.isEmpty()) return canvas;

    QPainter p(&canvas);
    QFont plain = captionFont_;
    QFont underlined = plain;
    underlined.setUnderline(true);
    const int baseline = 3 + QFontMetrics(plain).ascent();
    for (int i = 0; i < parts_.size(); ++i) {
        // In a three-part layout the middle part is the access key, drawn underlined.
        const bool key = parts_.size() == 3 && i == 1;
        p.setFont(key ? underlined : plain);
        p.setPen(key && isEnabled() ? QColor(0, 255, 0) : QColor(255, 255, 255));
        p.drawText(QPoint(parts_[i].x, baseline) + offset, parts_[i].text);
    }
    return canvas;
}

void Btn::Redraw()
{
    QImage canvas = ComposeFace(false);
    // Grey is applied over the finished face, so caption, tick and picture all turn grey.
    if (!isEnabled()) AndColor(canvas, QColor(160, 160, 160));
    Show(canvas);
}

void Btn::Show(const QImage& canvas)
{
    shown_ = canvas;
    update();
}

void Btn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, shown_);
    // QWidget repaints a focusable control when its focus comes or goes.
    if (!hasFocus()) return;
    // Inside the face's edge: the captioned face's inner panel, the round face's rim.
    const bool captioned = style_ == ButtonStyles::Normal;
    const int inset = captioned ? 3 : 2;
    // For the captioned face the mark spans (3,3) to (66,16), a 64×14 rectangle inside the 71×21
    // face.
    DrawFocusMark(p, QRect(QPoint(), StyleSize()).adjusted(inset, inset, -inset - 1, -inset - 1), palette(), !captioned);
}

void Btn::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Holding the key clicks once; repeats are still accepted so they do not reach the parent.
        if (!event->isAutoRepeat()) DoClick();
        event->accept();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void Btn::enterEvent(QEnterEvent*)
{
    MouseOver();
}

void Btn::mouseMoveEvent(QMouseEvent*)
{
    MouseOver();
}

void Btn::MouseOver()
{
    // Moves during the fade-in neither restart it nor raise Over again; a fade-out turns back.
    if (!AcceptsInput() || (animMode_ != kIdle && animMode_ != kFadingOut)) return;
    animMode_ = kFadingIn;
    emit Over();
    // The first step is drawn at once, not 25 ms later.
    AnimationTick();
}

void Btn::AnimationTick()
{
    // A direct call while a tick is pending would otherwise leave two ticks running.
    animTimer_.stop();
    const bool fading = animMode_ == kFadingIn || animMode_ == kFadingOut;
    if (animMode_ == kFadingIn) {
        if (glow_ < 248) {
            glowStep_ = 8;
            glow_ += 8;
        } else {
            // Fade-in goes 8, 16, … 248, then jumps to 259 with step −4, so the first pulse step
            // lands on 255.
            glow_ = 259;
            glowStep_ = -4;
            animMode_ = kPulsing;
        }
    } else if (animMode_ == kFadingOut) {
        // From 255 the fade-out runs 247, 239, … 7, then sets 0 and idle.
        if (glow_ > 7) {
            glowStep_ = -8;
            glow_ -= 8;
        } else {
            glow_ = 0;
            glowStep_ = 0;
            animMode_ = kIdle;
        }
    }
    // A fade that has just finished (now pulsing or idle) falls through to the mouse check instead
    // of drawing here.
    if (fading && animMode_ != kPulsing && animMode_ != kIdle) {
        QImage canvas = ComposeFace(false);
        OrColor(canvas, QColor(0, GlowChannel(glow_ * 0.25), GlowChannel(glow_)));
        Show(canvas);
        animTimer_.start();
        return;
    }

    const QPoint at = mapFromGlobal(cursorSource_());
    // A point at x equal to width() or y equal to height() still counts as inside.
    bool outside = at.x() < 0 || at.y() < 0 || at.x() > width() || at.y() > height();
    if (!isEnabled()) {
        animMode_ = kIdle;
        outside = true;
    } else if (outside) {
        animMode_ = kFadingOut;
    }
    // glowStep_ is 0 only after a finished fade-out or reset, so Leave is not raised again for a
    // button already faded.
    if (outside && glowStep_ != 0) emit Leave();

    // The pulse runs between 159 and 255 in steps of 4; 255 − 159 = 96 is a whole number of steps.
    if (glow_ == 255)
        glowStep_ = -4;
    else if (glow_ == 159)
        glowStep_ = 4;
    else if (glow_ == 0) {
        // Fully faded: the button rests until the mouse comes back.
        animMode_ = kIdle;
        Redraw();
        return;
    }
    glow_ += glowStep_;
    QImage canvas = ComposeFace(false);
    OrColor(canvas, QColor(0, 64, GlowChannel(glow_)));
    Show(canvas);
    // A disabled button draws this last step and does not restart the timer.
    if (animMode_ != kIdle) animTimer_.start();
}

void Btn::RaiseUserEvent(const QString& strEvent)
{
    if (strEvent.compare(QLatin1String("fadeout"), Qt::CaseInsensitive) != 0) return;
    // From 259 the fade-out draws 251, 243, … 3, then rests at 0.
    glow_ = 259;
    animMode_ = kFadingOut;
    AnimationTick();
}

void Btn::mousePressEvent(QMouseEvent* event)
{
    // Kept for Click; an access-key or keyboard click reports the last press position, or 0,0 if
    // none.
    pressClient_ = event->position().toPoint();
    pressScreen_ = event->globalPosition().toPoint();
}

void Btn::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the button, or with another button, cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) DoClick();
}

void Btn::DoClick()
{
    // Further clicks while the pressed look shows are ignored.
    if (!AcceptsInput() || animMode_ == kPressed) return;
    // A pending glow tick would paint over the pressed face.
    animTimer_.stop();
    animMode_ = kPressed;
    Show(ComposeFace(true));
    if (g_soundPlayer && !g_clickSound.isEmpty()) g_soundPlayer(g_clickSound);
    // The pressed look stays for a moment without holding up the host's window.
    if (g_pressDelay > 0) {
        // repaint paints at once, so the pressed face is on screen before the delay starts.
        repaint();
        pressTimer_.start(g_pressDelay);
    } else {
        FinishClick();
    }
}

void Btn::FinishClick()
{
    // A Click handler may delete the button; nothing of it is touched after that.
    QPointer<Btn> self(this);
    // The check box toggles before Click, so handlers already see the new Value.
    if (style_ == ButtonStyles::CheckBox) SetValue(!value_);
    emit Click(pressClient_.x(), pressClient_.y(), pressScreen_.x(), pressScreen_.y());
    if (!self) return;
    // The glow ends after a click even with the mouse still over the button; the next move starts
    // it again.
    glow_ = 0;
    glowStep_ = 0;
    animMode_ = kIdle;
    Redraw();
}

void Btn::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            // A glow left running would paint over the grey look.
            animTimer_.stop();
            glow_ = glowStep_ = 0;
            // A pending press keeps its mode, and the press timer's FinishClick still ends it.
            if (animMode_ != kPressed) animMode_ = kIdle;
        }
        Redraw();
    } else if (event->type() == QEvent::FontChange) {
        LayoutCaption();
        Redraw();
    }
    QWidget::changeEvent(event);
}

int Btn::CheckPress(const QList<Btn*>& buttons, const QList<QLabel*>& labels, int KeyCode, int Shift)
{
    if (Shift != 4) return -1;
    // Compared upper-cased, so the key's case does not matter.
    const QChar key = QChar(KeyCode).toUpper();
    // Buttons and labels pair by index; entries beyond the shorter list are ignored.
    const qsizetype count = std::min(buttons.size(), labels.size());
    for (qsizetype i = 0; i < count; ++i) {
        Btn* button = buttons[i];
        if (!button || !labels[i] || !button->isVisible() || !button->isEnabled()) continue;
        const QChar access = ParseCaption(labels[i]->text()).AccessKey();
        if (!access.isNull() && access.toUpper() == key) {
            // Only the chosen button's Tag is written; the others keep theirs.
            button->Tag = QStringLiteral("sel");
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Btn::ReadProperties(const QVariantMap& bag)
{
    // Out-of-range styles are clamped into Normal through CheckBox.
    style_ = static_cast<ButtonStyles>(std::clamp(bag.value(QStringLiteral("ButtonStyle"), 0).toInt(), 0, 2));
    ApplyStyleGeometry();
    // Raises EnabledChange and a redraw with the old caption; the final redraw below replaces it.
    setEnabled(bag.value(QStringLiteral("Enabled"), true).toBool());
    ignoreInput_ = bag.value(QStringLiteral("IgnoreInput"), false).toBool();
    caption_ = bag.value(QStringLiteral("Caption"), QStringLiteral("&Okay")).toString();
    // A missing entry gives a null image, so HasPicture is false.
    picture_ = bag.value(QStringLiteral("Picture")).value<QImage>();
    value_ = bag.value(QStringLiteral("Value"), false).toBool();
    // No PropertyChanged is raised while reading.
    LayoutCaption();
    Redraw();
}

QVariantMap Btn::WriteProperties() const
{
    QVariantMap bag;
    // Each key is written only when it differs from ReadProperties' default, so reading the result
    // back restores the same state.
    if (caption_ != QLatin1String("&Okay")) bag.insert(QStringLiteral("Caption"), caption_);
    if (!isEnabled()) bag.insert(QStringLiteral("Enabled"), false);
    if (style_ != ButtonStyles::Normal) bag.insert(QStringLiteral("ButtonStyle"), static_cast<int>(style_));
    if (HasPicture()) bag.insert(QStringLiteral("Picture"), picture_);
    if (value_) bag.insert(QStringLiteral("Value"), true);
    if (ignoreInput_) bag.insert(QStringLiteral("IgnoreInput"), true);
    return bag;
}

void Btn::SetClickSound(const QString& path)
{
    g_clickSound = path;
}

QString Btn::ClickSound()
{
    return g_clickSound;
}

void Btn::SetSoundPlayer(std::function<void(const QString&)> player)
{
    g_soundPlayer = std::move(player);
}

void Btn::SetPressDelay(int milliseconds)
{
    // Negative delays become 0, which raises Click immediately.
    g_pressDelay = std::max(0, milliseconds);
}

int Btn::PressDelay()
{
    return g_pressDelay;
}

} // namespace orlunde

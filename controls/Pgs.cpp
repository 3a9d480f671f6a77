/*
 * Draws a progress bar as a gradient image made once per width, with the unreached right part
 * covered in the back colour. The colour setters rebuild the gradient. The Min, Max and Progress
 * setters clamp so that Min stays below Max and Progress stays within them, then recompute the
 * filled width, which repaints only when its rounded pixel count moves. A resize rebuilds the
 * gradient for the new width, and the property bag holds only values that differ from the
 * defaults.
 */
#include "controls/Pgs.h"

#include <QAccessible>

#include "controls/Accessible.h"

#include <QPainter>
#include <cmath>

#include "controls/Caption.h"

namespace orlunde {

namespace {

int Channel(double value)
{
    // Rounds halfway values to even under the default rounding mode, so 127.5 becomes 128.
    return static_cast<int>(std::nearbyint(value));
}

QColor Blend(const QColor& from, const QColor& to, double t)
{
    // Interpolates each channel linearly: t 0 gives from, t 1 gives to, and halfway from 0 to 255
    // gives 128.
    return QColor(Channel(from.red() + (to.red() - from.red()) * t), Channel(from.green() + (to.green() - from.green()) * t),
                  Channel(from.blue() + (to.blue() - from.blue()) * t));
}

} // namespace

Pgs::Pgs(QWidget* parent) : QWidget(parent)
{
    InstallAccessibility();
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Set before the first drawing so UpdateFilledWidth does not build the gradient a second time;
    // filledWidth_ then moves from -1 to 0 and requests a paint.
    barWidth_ = width();
    DrawGradient();
    UpdateFilledWidth();
}

void Pgs::SetBackcolor(uint32_t color)
{
    backcolor_ = color;
    update();
    emit PropertyChanged(QStringLiteral("Backcolor"));
}

void Pgs::SetForeColor1(uint32_t color)
{
    fore1_ = color;
    DrawGradient();
    emit PropertyChanged(QStringLiteral("ForeColor1"));
}

void Pgs::SetForeColorMid(uint32_t color)
{
    foreMid_ = color;
    DrawGradient();
    emit PropertyChanged(QStringLiteral("ForeColorMid"));
}

void Pgs::SetForeColor2(uint32_t color)
{
    fore2_ = color;
    DrawGradient();
    emit PropertyChanged(QStringLiteral("ForeColor2"));
}

void Pgs::SetProgress(double value)
{
    // Non-finite values are ignored; others are clamped into Min..Max, and the accessibility event
    // is sent even when the value did not change.
    if (!std::isfinite(value)) return;
    if (value < min_) value = min_;
    if (value > max_) value = max_;
    progress_ = value;
    UpdateFilledWidth();
    QAccessibleValueChangeEvent changed(this, progress_);
    QAccessible::updateAccessibility(&changed);
    emit PropertyChanged(QStringLiteral("Progress"));
}

void Pgs::SetMin(double value)
{
    if (!std::isfinite(value)) return;
    // Keeps Min strictly below Max and Progress at or above Min: with 0..100 and Progress 20,
    // SetMin(150) gives Min 99 and Progress 99, while SetMin(30) lifts Progress to 30.
    if (value >= max_)
        value = max_ - 1;
    else if (value > progress_)
        progress_ = value;
    min_ = value;
    // A Min forced below the old one may leave Progress under it.
    if (progress_ < min_) progress_ = min_;
    UpdateFilledWidth();
    emit PropertyChanged(QStringLiteral("Min"));
}

void Pgs::SetMax(double value)
{
    if (!std::isfinite(value)) return;
    // A Max at or below Min becomes Min + 1, and Progress is pulled down to the new Max.
    if (value <= min_) value = min_ + 1;
    if (value < progress_) progress_ = value;
    max_ = value;
    UpdateFilledWidth();
    emit PropertyChanged(QStringLiteral("Max"));
}

void Pgs::DrawGradient()
{
    // At least one pixel each way, so a zero-size widget still gets a valid image.
    gradient_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    const QColor c1 = ColorFromRef(fore1_), cMid = ColorFromRef(foreMid_), c2 = ColorFromRef(fore2_);
    // Under the default rounding mode, the fill in the last colour covers columns past 2h-1: a
    // width of 201 gives h 100 and leaves column 200 in that colour, and a width of 1 gives h 0
    // and an image entirely in that colour.
    gradient_.fill(c2);
    const int h = static_cast<int>(std::nearbyint(width() / 2.0));
    if (h > 0) {
        QPainter p(&gradient_);
        // The left half runs from ForeColor1 to ForeColorMid, with column h reaching the middle
        // colour; the right loop redraws column h and runs towards ForeColor2 without quite
        // reaching it.
        for (int x = 0; x <= h; ++x) {
            p.setPen(Blend(c1, cMid, static_cast<double>(x) / h));
            p.drawLine(x, 0, x, gradient_.height() - 1);
        }
        for (int x = h; x <= 2 * h - 1; ++x) {
            p.setPen(Blend(cMid, c2, static_cast<double>(x - h) / h));
            p.drawLine(x, 0, x, gradient_.height() - 1);
        }
    }
    update();
}

void Pgs::UpdateFilledWidth()
{
    // The size can change before the resize event arrives (a hidden bar gets it when shown).
    if (barWidth_ != width()) {
        barWidth_ = width();
        DrawGradient();
    }
    const double range = Range();
    // With Min 0, Max 100, Progress 25 and a width of 200 this is 50 pixels; a zero range gives an
    // infinite or undefined value, which the next check catches.
    const double filled = (progress_ - min_) * barWidth_ / range;
    // A fault in the arithmetic keeps the last look.
    if (range <= 0 || !std::isfinite(filled)) return;
    const int width = static_cast<int>(std::nearbyint(filled));
    // An unchanged pixel width requests no repaint, which PaintCount shows.
    if (width == filledWidth_) return;
    filledWidth_ = width;
    update();
}

void Pgs::resizeEvent(QResizeEvent*)
{
    // Set first so that UpdateFilledWidth does not build the gradient again.
    barWidth_ = width();
    DrawGradient();
    UpdateFilledWidth();
}

void Pgs::paintEvent(QPaintEvent*)
{
    ++paintCount_;
    QPainter p(this);
    p.drawImage(0, 0, gradient_);
    // A negative width, such as the -1 start value, lets the cover span the whole bar.
    const int left = std::max(0, filledWidth_);
    p.fillRect(QRect(left, 0, width() - left, height()), ColorFromRef(backcolor_));
}

void Pgs::ReadProperties(const QVariantMap& bag)
{
    // Absent keys take the same defaults that WriteProperties leaves out.
    backcolor_ = bag.value(QStringLiteral("BackColor"), 0u).toUInt();
    fore1_ = bag.value(QStringLiteral("ForeColor1"), 255u).toUInt();
    fore2_ = bag.value(QStringLiteral("ForeColor2"), 65280u).toUInt();
    foreMid_ = bag.value(QStringLiteral("ForeColorMid"), 8438015u).toUInt();
    const double max = bag.value(QStringLiteral("Max"), 100.0).toDouble();
    const double min = bag.value(QStringLiteral("Min"), 0.0).toDouble();
    const double progress = bag.value(QStringLiteral("Progress"), 0.0).toDouble();
    // Stored values were valid together; setting them one by one against the old range could
    // bend them (a saved range of -50..-10 would lose its Max), so a valid set is taken whole.
    if (std::isfinite(min) && std::isfinite(max) && std::isfinite(progress) && min < max && progress >= min &&
        progress <= max) {
        min_ = min;
        max_ = max;
        progress_ = progress;
    } else {
        // An inconsistent set goes through the setters, which clamp each value against the range
        // they find.
        SetMax(max);
        SetMin(min);
        SetProgress(progress);
    }
    // Rebuilds the gradient in the loaded colours and the cover for the loaded range.
    DrawGradient();
    UpdateFilledWidth();
}

QVariantMap Pgs::WriteProperties() const
{
    QVariantMap bag;
    // Only values that differ from the defaults are written.
    if (backcolor_ != 0) bag.insert(QStringLiteral("BackColor"), backcolor_);
    if (fore1_ != 255) bag.insert(QStringLiteral("ForeColor1"), fore1_);
    if (fore2_ != 65280) bag.insert(QStringLiteral("ForeColor2"), fore2_);
    if (foreMid_ != 8438015) bag.insert(QStringLiteral("ForeColorMid"), foreMid_);
    if (max_ != 100) bag.insert(QStringLiteral("Max"), max_);
    if (min_ != 0) bag.insert(QStringLiteral("Min"), min_);
    if (progress_ != 0) bag.insert(QStringLiteral("Progress"), progress_);
    return bag;
}

} // namespace orlunde

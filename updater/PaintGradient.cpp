/*
 * Draws the progress bar: PaintGradient fills a rectangle column by column with a three-colour
 * blend, and GradientBar paints that blend across the whole widget, then covers the part past its
 * percentage.
 */
#include "updater/PaintGradient.h"

#include <algorithm>

namespace vl::updater {

QColor ColourFromValue(uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void PaintGradient(QPainter& painter, const QRect& bar, uint32_t left, uint32_t middle, uint32_t right)
{
    const int width = bar.width();
    const int half = width / 2;
    auto blend = [](const QColor& a, const QColor& b, int step, int steps) {
        if (steps <= 0) return a;
        auto channel = [&](int x, int y) { return x + (y - x) * step / steps; };
        return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
    };
    const QColor l = ColourFromValue(left), m = ColourFromValue(middle), r = ColourFromValue(right);
    for (int x = 0; x < width; ++x) {
        // Width 10 gives half 5: columns 0 to 4 move from l towards m in fifths, and columns 5 to
        // 9 move from m to r in quarters, so the last column is exactly r; at width 1, steps is 0
        // and the one column is m.
        const QColor c = x < half ? blend(l, m, x, half) : blend(m, r, x - half, width - half - 1);
        painter.setPen(c);
        painter.drawLine(bar.left() + x, bar.top(), bar.left() + x, bar.bottom());
    }
}

void GradientBar::SetPercent(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == percent_) return;
    percent_ = percent;
    update();
}

void GradientBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintGradient(painter, rect(), kGradientRed, kGradientYellow, kGradientGreen);
    // At 40 % of a 200-pixel bar the cover starts at 80 and is 120 wide; at 100 % it has no width.
    const int coverLeft = percent_ * width() / 100;
    painter.fillRect(QRect(coverLeft, 0, width() - coverLeft, height()), QColor(162, 168, 192));
}

} // namespace vl::updater

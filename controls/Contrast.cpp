#include "controls/Contrast.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>

namespace orlunde {

namespace {

double Linear(int channel)
{
    static const auto table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table[size_t(std::clamp(channel, 0, 255))];
}

int Mix(int from, int to, int alpha)
{
    return (to * alpha + from * (255 - alpha) + 127) / 255;
}

bool Passes(QRgb behind, const QColor& veil, int alpha, const QList<QColor>& inks, double minimum)
{
    const QColor shown = QColor::fromRgb(Veiled(behind, veil, alpha));
    return std::all_of(inks.begin(), inks.end(),
                       [&](const QColor& ink) { return ContrastRatio(ink, shown) >= minimum; });
}

} // namespace

double RelativeLuminance(const QColor& colour)
{
    const QColor c = colour.toRgb();
    return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb Veiled(QRgb behind, const QColor& veil, int alpha)
{
    return qRgb(Mix(qRed(behind), veil.red(), alpha), Mix(qGreen(behind), veil.green(), alpha),
                Mix(qBlue(behind), veil.blue(), alpha));
}

int VeilAlpha(const QImage& behind, const QRect& area, const QColor& veil, const QList<QColor>& inks, int lowest,
              double minimum)
{
    const QRect inside = area.intersected(behind.rect());
    const QImage pixels = behind.convertToFormat(QImage::Format_RGB32);
    // Many pixels share a colour; each colour is asked once.
    QSet<QRgb> seen;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            seen.insert(line[x] | 0xFF000000u);
    }
    // Each colour raises the veil as far as it needs; since not every colour gets easier to
    // read as the veil thickens, the result is tried against all of them once more.
    int alpha = std::clamp(lowest, 0, 255);
    for (bool settled = false; !settled && alpha < 255;) {
        settled = true;
        for (const QRgb rgb : std::as_const(seen)) {
            while (alpha < 255 && !Passes(rgb, veil, alpha, inks, minimum)) {
                ++alpha;
                settled = false;
            }
        }
    }
    return alpha;
}

QColor MutedInk(const QColor& ink, const QColor& back, double minimum)
{
    // From the back colour towards the ink, the first colour that is readable enough.
    const QColor from = back.toRgb(), to = ink.toRgb();
    for (int step = 0; step <= 255; ++step) {
        const QColor candidate(Mix(from.red(), to.red(), step), Mix(from.green(), to.green(), step),
                               Mix(from.blue(), to.blue(), step));
        if (ContrastRatio(candidate, back) >= minimum)
            return candidate;
    }
    return ink;
}

} // namespace orlunde

#pragma once
// How legible a text is over what lies behind it: the contrast ratio of WCAG 2.1 between the
// colours as drawn, and the strength of a veil that keeps a text at a given ratio over any
// picture behind it (the translucent popups).

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

#include "controls/Export.h"

namespace orlunde {

// The ratio the popups keep between every text and what is drawn behind it (WCAG 2.1, AA).
inline constexpr double kReadableContrast = 4.5;

// The relative luminance of an sRGB colour: 0 for black, 1 for white.
ORLUNDE_EXPORT double RelativeLuminance(const QColor& colour);
// (lighter + 0.05) / (darker + 0.05): 1 for a colour against itself, 21 for black on white.
ORLUNDE_EXPORT double ContrastRatio(const QColor& a, const QColor& b);

// `veil` laid over `behind` at `alpha` (0 to 255), channel by channel.
ORLUNDE_EXPORT QRgb Veiled(QRgb behind, const QColor& veil, int alpha);

// The least alpha from `lowest` up to 255 at which every ink keeps `minimum` against every pixel
// of `behind` inside `area` once veiled; 255 when none does.
ORLUNDE_EXPORT int VeilAlpha(const QImage& behind, const QRect& area, const QColor& veil, const QList<QColor>& inks,
                             int lowest, double minimum);

// A greyed ink: the colour on the way from `ink` to `back` that lies nearest `back` and still
// keeps `minimum` against it (`ink` itself when not even that does).
ORLUNDE_EXPORT QColor MutedInk(const QColor& ink, const QColor& back, double minimum);

} // namespace orlunde

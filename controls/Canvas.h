#pragma once
// The pictures the controls draw themselves from, made for this library at first use, and the
// pixel combinations their looks are built with.

#include <QBitmap>
#include <QColor>
#include <QImage>
#include <QPoint>

namespace orlunde {

struct FacePictures {
    QImage normalFace;   // 71 x 21, the captioned button
    QImage roundFace;    // 25 x 22, the round and check buttons
    QBitmap normalMask;  // set bits are the button, clear bits its transparent corners
    QBitmap roundMask;
    QImage tick;         // the check mark, transparent around it
};

// Made once per process (the controls share them).
const FacePictures& Faces();

// dst |= colour on every pixel.
void OrColor(QImage& dst, const QColor& color);
// dst &= colour on every pixel.
void AndColor(QImage& dst, const QColor& color);
// Combines a picture into the canvas by a bitwise OR of the pixel colours; transparent pixels
// of the picture leave the canvas alone.
void OrPicture(QImage& dst, const QImage& picture, QPoint at);

} // namespace orlunde

#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QRect>

#include "controls/Export.h"

namespace orlunde {
// The captions' font: the system sans at 8.25 points.
ORLUNDE_EXPORT QFont ControlFont(bool bold = false);
// The keyboard's place on a control drawn from pictures: a dotted line around `box` (or the
// oval in it, for a round face), its dots in the palette's highlight and the gaps between them
// in the highlighted text's colour, so it shows on a dark face as on a light, hovered or pressed
// one. In logical pixels: it grows with the screen's scale like the face under it.
ORLUNDE_EXPORT void DrawFocusMark(QPainter& painter, const QRect& box, const QPalette& palette, bool oval = false);
} // namespace orlunde

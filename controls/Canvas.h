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

#include "controls/Export.h"

namespace orlunde {
// The captions' font: the system sans at 8.25 points.
ORLUNDE_EXPORT QFont ControlFont(bool bold = false);
} // namespace orlunde

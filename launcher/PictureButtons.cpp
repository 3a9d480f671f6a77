/*
 * Turns the red margins of the button pictures into the key colour, decides from single pixels
 * whether a point lies on a button's shape, and keeps the normal, highlighted and pressed state of
 * each button.
 */
#include "launcher/PictureButtons.h"

namespace vl {

QImage PrepareButtonImage(const QImage& image, QRgb key)
{
    // Converting to RGB32 makes each scan line a row of QRgb values that can be rewritten in
    // place.
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Only the colour bits are compared, so alpha is ignored; the key is written back fully
        // opaque.
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFF0000) line[x] = key | 0xFF000000;
    }
    return out;
}

bool InsideShape(const QImage& prepared, QPoint point, QRgb key)
{
    // A point outside the image is never inside the shape.
    if (!prepared.valid(point)) return false;
    return (prepared.pixel(point) & 0xFFFFFF) != (key & 0xFFFFFF);
}

void PictureButtons::MoveOver(int button, bool insideShape)
{
    // Leaving one button's shape resets only that button and leaves the others as they are.
    if (!insideShape) {
        states_.at(size_t(button)) = PictureState::Normal;
        return;
    }
    for (size_t i = 0; i < states_.size(); ++i)
        states_[i] = int(i) == button ? PictureState::Highlighted : PictureState::Normal;
}

void PictureButtons::MoveOverBackground()
{
    for (PictureState& s : states_) s = PictureState::Normal;
}

bool PictureButtons::Click(int button)
{
    // at() throws for an index outside the buttons made by the constructor.
    PictureState& state = states_.at(size_t(button));
    if (state != PictureState::Highlighted) return false;
    state = PictureState::Pressed;
    return true;
}

} // namespace vl

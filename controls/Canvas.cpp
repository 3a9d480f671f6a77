/*
 * Draws the shared button pictures once: two dark gradient faces, masks that follow their outlines
 * and a tick on a transparent ground. It also supplies the bitwise pixel combinators that tint
 * those pictures. Faces() keeps them in a function-local static that is built on the first call
 * and returned by reference afterwards. OrColor and AndColor apply one colour to every pixel
 * through ForEachPixel. OrPicture ORs the opaque pixels of another picture in at an offset,
 * clipped to the canvas. The file also supplies the caption font and the dotted focus mark.
 */
#include "controls/Canvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace orlunde {

namespace {

// Dark faces leave room for the glow and the pressed colour that are OR-ed over them.
QImage MakeNormalFace()
{
    // RGB32 has no usable alpha, so filling with black first gives the antialiased outline a black
    // ground to blend into; the mask later cuts those corners away.
    QImage img(71, 21, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The vertical gradient spans the full 21-pixel height: light at the top, nearly black at the
    // bottom.
    QLinearGradient body(0, 0, 0, 21);
    body.setColorAt(0.0, QColor(92, 96, 108));
    body.setColorAt(0.45, QColor(46, 48, 58));
    body.setColorAt(1.0, QColor(18, 18, 24));
    p.setPen(QPen(QColor(120, 124, 140), 1));
    p.setBrush(body);
    // The half-pixel offset centres the 1-pixel pen on pixel rows and columns; a 70 x 20 rectangle
    // from 0.5 ends at 70.5, inside the 71 x 21 image.
    p.drawRoundedRect(QRectF(0.5, 0.5, 70, 20), 5, 5);
    p.setPen(QColor(140, 144, 160));
    // The highlight line just under the top edge is inset 5 pixels on each side so it stays clear
    // of the 5-pixel corner radius.
    p.drawLine(QPointF(5, 1.5), QPointF(65, 1.5));
    return img;
}

QImage MakeRoundFace()
{
    QImage img(25, 22, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient centre sits above and left of the middle, and its radius of 16 reaches past the
    // far edge, so the face darkens towards the lower right.
    QRadialGradient body(QPointF(10, 7), 16);
    body.setColorAt(0.0, QColor(100, 104, 118));
    body.setColorAt(0.6, QColor(44, 46, 56));
    body.setColorAt(1.0, QColor(16, 16, 22));
    p.setPen(QPen(QColor(120, 124, 140), 1));
    p.setBrush(body);
    p.drawEllipse(QRectF(0.5, 0.5, 24, 21));
    return img;
}

// Set (color1) bits mark the button. Each shape is drawn with both pen and brush, and the pen adds
// a pixel on the right and bottom, so the shape spans the full size.
QBitmap MakeMask(QSize size, bool round)
{
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter p(&mask);
    p.setPen(Qt::color1);
    p.setBrush(Qt::color1);
    if (round)
        p.drawEllipse(QRect(0, 0, size.width() - 1, size.height() - 1));
    else
        p.drawRoundedRect(QRect(0, 0, size.width() - 1, size.height() - 1), 4, 4);
    return mask;
}

QImage MakeTick()
{
    // ARGB32 filled transparent, so OrPicture can skip every pixel around the mark by its alpha.
    QImage img(15, 15, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(120, 255, 96), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath path;
    path.moveTo(2.5, 8);
    path.lineTo(6, 11.5);
    path.lineTo(12.5, 3);
    p.drawPath(path);
    return img;
}

// Formats other than RGB32 and ARGB32 are converted to RGB32 first, so every scanline can be read
// as QRgb words. The operation receives and returns whole pixels, alpha included.
template <typename Op> void ForEachPixel(QImage& dst, Op op)
{
    if (dst.format() != QImage::Format_RGB32 && dst.format() != QImage::Format_ARGB32)
        dst = dst.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < dst.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(dst.scanLine(y));
        for (int x = 0; x < dst.width(); ++x) line[x] = op(line[x]);
    }
}

} // namespace

const FacePictures& Faces()
{
    // The lambda runs once, on the first call; C++ makes that initialisation happen once even
    // across threads.
    static const FacePictures faces = [] {
        FacePictures f;
        f.normalFace = MakeNormalFace();
        f.roundFace = MakeRoundFace();
        // The masks take their sizes from the faces so that they always line up pixel for pixel.
        f.normalMask = MakeMask(f.normalFace.size(), false);
        f.roundMask = MakeMask(f.roundFace.size(), true);
        f.tick = MakeTick();
        return f;
    }();
    return faces;
}

void OrColor(QImage& dst, const QColor& color)
{
    // The alpha byte is cleared so the OR touches only colour bits. For example, colour (0, 0,
    // 128) gives 0x000080, which turns pixel 0xFF102030 into 0xFF1020B0.
    const QRgb bits = color.rgb() & 0x00FFFFFFu;
    ForEachPixel(dst, [bits](QRgb px) { return px | bits; });
}

void AndColor(QImage& dst, const QColor& color)
{
    // The alpha byte is forced on so the AND keeps each pixel's alpha. Colour bits that are clear
    // in the colour are cleared in every pixel; ANDing with (255, 0, 0) keeps only red.
    const QRgb bits = color.rgb() | 0xFF000000u;
    ForEachPixel(dst, [bits](QRgb px) { return px & bits; });
}

void OrPicture(QImage& dst, const QImage& picture, QPoint at)
{
    if (picture.isNull()) return;
    // The canvas ends up RGB32 even when it was ARGB32.
    if (dst.format() != QImage::Format_RGB32) dst = dst.convertToFormat(QImage::Format_RGB32);
    // Converting the source to ARGB32 gives every source pixel an alpha to test, whatever its own
    // format.
    const QImage src = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y) {
        const int ty = at.y() + y;
        // Rows and columns that fall outside the canvas are skipped, so `at` may be negative or
        // the picture may overhang the edges.
        if (ty < 0 || ty >= dst.height()) continue;
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(dst.scanLine(ty));
        for (int x = 0; x < src.width(); ++x) {
            const int tx = at.x() + x;
            // Source pixels under half opacity count as transparent, so faint antialiased fringes
            // leave the canvas untouched.
            if (tx < 0 || tx >= dst.width() || qAlpha(in[x]) < 128) continue;
            out[tx] |= (in[x] & 0x00FFFFFFu);
        }
    }
}

} // namespace orlunde

#include <QFontDatabase>

namespace orlunde {

QFont ControlFont(bool bold)
{
    // The family comes from the system font, but the size is fixed whatever size the system font
    // has.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

void DrawFocusMark(QPainter& painter, const QRect& box, const QPalette& palette, bool oval)
{
    // Save and restore leave the caller's pen, brush and background settings as they were.
    painter.save();
    // Without antialiasing the dotted pen lands on whole pixels, so the dots stay distinct.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.color(QPalette::Highlight), 1, Qt::DotLine));
    // Opaque background mode makes Qt fill the gaps of the DotLine pen with the background colour.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(palette.color(QPalette::HighlightedText));
    if (oval) {
        painter.drawEllipse(box);
    } else {
        painter.drawRect(box);
    }
    painter.restore();
}

} // namespace orlunde

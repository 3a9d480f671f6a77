/*
 * Draws a pie chart as a tilted disc with a rim from whole-percent shares, and maps mouse
 * positions back to slices. CreatePie clamps the size, redraws a hidden hit map when the size
 * changes, cuts the shares into consecutive slices that may not pass 100, and draws the chart
 * image. paintEvent shows that image, or a copy rendered at the screen's pixel ratio. The mouse
 * handlers look up the slice under the pointer in the hit map and raise events with its index, the
 * buttons and the position. Face and side colours pair by index.
 */
#include "controls/Pie.h"

#include "controls/Accessible.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "controls/Caption.h"

namespace orlunde {

namespace {

// When set, receives the title and text of errors that would otherwise open a message box.
Pie::ErrorReporter g_errorReporter;

constexpr uint32_t Rgb(int r, int g, int b)
{
    // Red goes in the low byte, green in the next, blue in the third.
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// kDefaultSides pairs with these faces by index.
const QList<uint32_t> kDefaultFaces = {Rgb(254, 176, 16), Rgb(0, 145, 215), Rgb(1, 169, 44),
                                       Rgb(210, 44, 2),   Rgb(250, 206, 1), Rgb(193, 2, 170)};
const QList<uint32_t> kDefaultSides = {Rgb(214, 145, 1), Rgb(0, 115, 165), Rgb(1, 122, 32),
                                       Rgb(155, 33, 2),  Rgb(205, 169, 1), Rgb(135, 1, 122)};

// The front half of the rim runs from 38 % (right end) to 88 % (left end).
constexpr double kFrontStart = 38, kFrontEnd = 88;

// w and h are the ellipse's bounding box in pixels, starting at 0.
struct Geometry {
    double w, h;
    QPointF At(double percent, double drop = 0) const
    {
        // 100 percent spans one turn, and 38 % lies at angle 0, the right end; 63 % gives π/2, the
        // lowest point on screen, and 88 % the left end. drop moves the point down by that many
        // pixels, for the rim's lower edge.
        const double angle = (percent - 38) / 50 * std::numbers::pi;
        return {w / 2 * std::cos(angle) + w / 2, h / 2 * std::sin(angle) + h / 2 + drop};
    }
    // The ellipse's edge from one position to another, finely enough for whole pixels.
    void Arc(QPolygonF& poly, double from, double to, double drop = 0) const
    {
        // Four steps per percent, with at least two: a whole ring of 0..100 takes 400 steps, a 1 %
        // sector 4.
        const int steps = std::max(2, static_cast<int>(std::ceil((to - from) * 4)));
        for (int i = 0; i <= steps; ++i) poly << At(from + (to - from) * i / steps, drop);
    }
};

struct Piece {
    // start and end are positions in percent of the circle, from 0 to 100.
    double start, end;
    QColor face, side;
};

// The rim first, then the top faces over it; with `outline` the edges are drawn as lines.
void DrawPieces(QImage& img, const QList<Piece>& pieces, int W, int H, int L, bool outline, const QColor& background)
{
    img.fill(background);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The geometry spans whole pixels 0..W-1 and 0..H-1 so the disc stays inside the picture.
    const Geometry g{static_cast<double>(W - 1), static_cast<double>(H - 1)};
    const QPointF centre(g.w / 2, g.h / 2);
    for (const Piece& piece : pieces) {
        // Only the front part of each piece gets a rim, since the top faces cover the back; a
        // piece lying wholly behind draws none.
        const double a = std::max(piece.start, kFrontStart), b = std::min(piece.end, kFrontEnd);
        if (a >= b || L <= 0) continue;
        QPolygonF band;
        g.Arc(band, a, b);
        QPolygonF lower;
        g.Arc(lower, a, b, L);
        std::reverse(lower.begin(), lower.end());
        // The top edge runs forwards and the edge L pixels lower runs backwards, so together they
        // close into one strip.
        band << lower;
        p.setPen(piece.side);
        p.setBrush(piece.side);
        p.drawPolygon(band);
    }
    for (const Piece& piece : pieces) {
        if (piece.end <= piece.start) continue;
        QPolygonF face;
        // Each face is a fan from the centre along its arc.
        face << centre;
        g.Arc(face, piece.start, piece.end);
        p.setPen(piece.face);
        p.setBrush(piece.face);
        p.drawPolygon(face);
    }
    // The outline is the top ellipse, the front lower edge, and the two vertical rim ends at 38 %
    // and 88 %.
    if (!outline) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    QPolygonF top;
    g.Arc(top, 0, 100);
    p.drawPolyline(top);
    if (L > 0) {
        QPolygonF bottom;
        g.Arc(bottom, kFrontStart, kFrontEnd, L);
        p.drawPolyline(bottom);
        p.drawLine(g.At(kFrontStart), g.At(kFrontStart, L));
        p.drawLine(g.At(kFrontEnd), g.At(kFrontEnd, L));
    }
    // With fewer than two pieces, no dividing lines are drawn.
    if (pieces.size() < 2) return;
    for (const Piece& piece : pieces) {
        p.drawLine(centre, g.At(piece.start));
        // Each piece's start gets a radius, and a vertical line down the rim when the start lies
        // inside the front half.
        if (L > 0 && piece.start > kFrontStart && piece.start < kFrontEnd)
            p.drawLine(g.At(piece.start), g.At(piece.start, L));
    }
}

QImage NewCanvas(int W, int H, int L)
{
    // The rim hangs L pixels below the disc, so the picture is H + L high.
    return QImage(std::max(1, W), std::max(1, H + std::max(0, L)), QImage::Format_RGB32);
}

int VbButtons(Qt::MouseButtons buttons)
{
    // Builds a button mask of 1 left, 2 right and 4 middle; left and right held together give 3.
    int result = 0;
    if (buttons & Qt::LeftButton) result |= 1;
    if (buttons & Qt::RightButton) result |= 2;
    if (buttons & Qt::MiddleButton) result |= 4;
    return result;
}

} // namespace

Pie::Pie(QWidget* parent) : QWidget(parent), faces_(kDefaultFaces), sides_(kDefaultSides)
{
    InstallAccessibility();
    // Lets moves without a pressed button reach mouseMoveEvent.
    setMouseTracking(true);
}

void Pie::SetErrorReporter(ErrorReporter reporter)
{
    g_errorReporter = std::move(reporter);
}

void Pie::NewColor(uint32_t FaceColor)
{
    // The first added colour replaces the whole default palette; later ones are appended.
    if (!customPalette_) {
        faces_.clear();
        sides_.clear();
        customPalette_ = true;
    }
    const QColor face = ColorFromRef(FaceColor);
    faces_.append(FaceColor & 0xFFFFFF);
    // The side is the face darkened by 35, 26 and 19 per channel, stopping at 0: a face of (20,
    // 100, 200) gives a side of (0, 74, 181).
    sides_.append(Rgb(std::max(0, face.red() - 35), std::max(0, face.green() - 26), std::max(0, face.blue() - 19)));
}

void Pie::ClearColors()
{
    // With the defaults restored, the next NewColor starts a new palette again.
    faces_ = kDefaultFaces;
    sides_ = kDefaultSides;
    customPalette_ = false;
}

void Pie::SetBackcolor(uint32_t color)
{
    backcolor_ = color;
    // Drops the high-resolution copy so it is rendered with the new background; chart_ is drawn
    // again only by CreatePie.
    sharp_ = QImage();
    update();
}

// Slices past the palette's end take its colours again from the start.
QColor Pie::FaceOf(int index) const
{
    // With six colours, slice index 6 takes the first colour again.
    return ColorFromRef(faces_.isEmpty() ? 0 : faces_[index % faces_.size()]);
}

QColor Pie::SideOf(int index) const
{
    return ColorFromRef(sides_.isEmpty() ? 0 : sides_[index % sides_.size()]);
}

void Pie::CreatePie(const QList<int>& perc, int Width, int Height, int Length, bool noshow)
{
    Width = std::max(1, Width);
    Height = std::max(1, Height);
    Length = std::max(0, Length);
    // The hit map: every 1 % sector in the grey of its number. Made again when the size
    // changes, since an old one would answer for a different disc.
    if (hitMap_.isNull() || Width != width_ || Height != height_ || Length != length_) {
        // Sector n-1..n is drawn in grey n, from 1 to 100, on white, which lies outside that
        // range; the rim gets the sector's grey too, so it answers for the slice above it.
        QList<Piece> sectors;
        for (int n = 1; n <= 100; ++n) {
            const QColor grey(n, n, n);
            sectors.append({static_cast<double>(n - 1), static_cast<double>(n), grey, grey});
        }
        hitMap_ = NewCanvas(Width, Height, Length);
        DrawPieces(hitMap_, sectors, Width, Height, Length, false, QColor(255, 255, 255));
    }
    width_ = Width;
    height_ = Height;
    length_ = Length;
    // The widget takes the disc plus its rim, and a layout cannot resize it.
    setFixedSize(Width, Height + Length);

    slices_.clear();
    QList<Piece> pieces;
    int sum = 0;
    for (int i = 0; i < perc.size(); ++i) {
        // Negative shares count as zero. With {50, 30, 30} the slices are 0..50 and 50..80; the
        // third would reach 110, so the error names index 2 and the loop stops, keeping the first
        // two.
        const int share = std::max(0, perc[i]);
        if (sum + share > 100) {
            if (g_errorReporter)
                g_errorReporter(QStringLiteral("Error"), QStringLiteral("The percentage level exceeds 100% in array #%1").arg(i));
            else
                QMessageBox::critical(this, QStringLiteral("Error"),
                                      QStringLiteral("The percentage level exceeds 100% in array #%1").arg(i));
            break;
        }
        // Slices keep whole-percent bounds for HitTest and Render.
        slices_.append({sum, sum + share});
        pieces.append({static_cast<double>(sum), static_cast<double>(sum + share), FaceOf(i), SideOf(i)});
        sum += share;
    }
    chart_ = NewCanvas(Width, Height, Length);
    DrawPieces(chart_, pieces, Width, Height, Length, true, ColorFromRef(backcolor_));
    sharp_ = QImage();
    // With noshow the chart is still built, but no repaint is requested.
    if (!noshow) update();
}

QImage Pie::Render(qreal pixelRatio) const
{
    QList<Piece> pieces;
    for (int i = 0; i < slices_.size(); ++i)
        pieces.append({static_cast<double>(slices_[i].start), static_cast<double>(slices_[i].end), FaceOf(i), SideOf(i)});
    // Sized in device pixels: a width of 101 at ratio 1.5 gives 152.
    QImage image(static_cast<int>(std::ceil(width_ * pixelRatio)),
                 static_cast<int>(std::ceil((height_ + length_) * pixelRatio)), QImage::Format_RGB32);
    // Drawn in the chart's own pixels, which the painter scales to the screen's.
    image.setDevicePixelRatio(pixelRatio);
    DrawPieces(image, pieces, width_, height_, length_, true, ColorFromRef(backcolor_));
    return image;
}

int Pie::HitTest(QPoint at) const
{
    if (hitMap_.isNull() || !hitMap_.rect().contains(at)) return -1;
    // The grey level names the 1 % sector: 51 means sector 50..51, which falls in slice 1 of 0..50
    // and 50..80. A sector past the last slice, or the white background, gives -1.
    const int n = qRed(hitMap_.pixel(at));
    if (n < 1 || n > 100) return -1;
    for (int i = 0; i < slices_.size(); ++i)
        if (slices_[i].start <= n - 1 && slices_[i].end > n - 1) return i;
    return -1;
}

void Pie::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorFromRef(backcolor_));
    if (chart_.isNull()) return;
    // At ratio 1 the chart image is drawn as it is; otherwise a copy rendered for the ratio is
    // kept in sharp_ until the ratio changes.
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0) {
        p.drawImage(0, 0, chart_);
        return;
    }
    // On a screen with more pixels the chart is drawn again at its resolution, not enlarged.
    if (sharp_.isNull() || sharp_.devicePixelRatio() != ratio) sharp_ = Render(ratio);
    p.drawImage(0, 0, sharp_);
}

void Pie::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    const int index = HitTest(at.toPoint());
    // Moves report every held left, right or middle button; press and release report only the
    // button that changed.
    const int button = VbButtons(event->buttons());
    // Off the slices, MouseOutPiePiece fires on every move, not only when the pointer leaves a
    // slice.
    if (index >= 0)
        emit MouseOverPiePiece(index, button, static_cast<float>(at.x()), static_cast<float>(at.y()));
    else
        emit MouseOutPiePiece(-1, button, static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void Pie::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    const int index = HitTest(at.toPoint());
    // Presses and releases outside every slice raise no event.
    if (index >= 0)
        emit MouseDownPiePiece(index, VbButtons(event->button()), static_cast<float>(at.x()), static_cast<float>(at.y()));
}

void Pie::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    const int index = HitTest(at.toPoint());
    if (index >= 0)
        emit MouseUpPiePiece(index, VbButtons(event->button()), static_cast<float>(at.x()), static_cast<float>(at.y()));
}

} // namespace orlunde

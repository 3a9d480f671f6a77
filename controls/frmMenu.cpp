#include "controls/frmMenu.h"

#include "controls/Accessible.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

#include "controls/Canvas.h"
#include "controls/Caption.h"
#include "controls/Contrast.h"

namespace orlunde {

namespace {

constexpr int kBorder = 1;
constexpr int kArrowColumn = 14;
constexpr int kShortcutGap = 20;
constexpr int kSeparatorHeight = 7;
// The look: what lies behind shows through, softened, under the menu's colour at this alpha
// at the least; the veil thickens wherever a row's text would otherwise lose its contrast.
constexpr int kVeilAlpha = 225;
constexpr double kFrostRadius = 3;   // logical pixels
// A greyed row keeps more than the readable ratio against the menu's own colour, so that a
// thin veil over a busy background can still carry it.
constexpr double kGreyedContrast = 6;

int ButtonNumber(Qt::MouseButton button)
{
    return button == Qt::RightButton ? 2 : button == Qt::MiddleButton ? 4 : 1;
}

int TextLeft(const PopupRow& row, MenuStyles style)
{
    if (row.narrow) return 3;
    return style == MenuStyles::BigMenu ? 32 : 16;
}

// One pass of a box blur along the rows, or the columns, of an RGB32 image.
QImage BoxBlur(const QImage& source, int radius, bool columns)
{
    QImage out(source.size(), QImage::Format_RGB32);
    const int lines = columns ? source.width() : source.height();
    const int length = columns ? source.height() : source.width();
    auto in = [&](int line, int at) {
        at = std::clamp(at, 0, length - 1);
        const int x = columns ? line : at, y = columns ? at : line;
        return reinterpret_cast<const QRgb*>(source.constScanLine(y))[x];
    };
    const int span = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        int sum[3] = {0, 0, 0};
        auto add = [&](int at, int sign) {
            const QRgb p = in(line, at);
            sum[0] += sign * qRed(p);
            sum[1] += sign * qGreen(p);
            sum[2] += sign * qBlue(p);
        };
        for (int at = -radius; at <= radius; ++at) add(at, 1);
        for (int at = 0; at < length; ++at) {
            const int x = columns ? line : at, y = columns ? at : line;
            reinterpret_cast<QRgb*>(out.scanLine(y))[x] = qRgb(sum[0] / span, sum[1] / span, sum[2] / span);
            add(at - radius, -1);
            add(at + radius + 1, 1);
        }
    }
    return out;
}

// What lies behind, softened so that its texts do not read through the rows.
QImage Frosted(const QImage& behind, int radius)
{
    QImage image = behind.convertToFormat(QImage::Format_RGB32);
    if (radius <= 0 || image.isNull()) return image;
    // Two rounds of box blurs come close to a Gaussian.
    for (int round = 0; round < 2; ++round) image = BoxBlur(BoxBlur(image, radius, false), radius, true);
    return image;
}

QRect DevicePixels(const QRect& logical, qreal ratio)
{
    return QRectF(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio).toAlignedRect();
}

} // namespace

PopupLayout LayoutPopup(const clsMenuItem& items, const QString& parentKey, MenuStyles style, const QFontMetrics& fm,
                        const QString& plainCaption, const QImage& plainIcon)
{
    PopupLayout layout;
    auto addRow = [&](int index, const clsItem* item, const QString& caption, const QImage& icon) {
        PopupRow row;
        row.itemIndex = index;
        const qsizetype tab = caption.indexOf(QLatin1Char('\t'));
        const CaptionText text = ParseCaption(tab < 0 ? caption : caption.left(tab));
        row.shown = text.shown;
        row.keyIndex = text.keyIndex;
        if (tab >= 0) row.shortcut = caption.mid(tab + 1);
        row.separator = item && caption == QLatin1String("-");
        if (row.separator) row.shown.clear();
        row.narrow = item && item->ItemStyle == 1;
        if (!row.narrow && (!item || item->ItemStyle < 3)) row.icon = icon;
        if (item) {
            row.enabled = item->Enabled && !row.separator;
            row.hasChildren = items.HasChildren(item->Key);
            row.hasArrow = row.hasChildren && style != MenuStyles::CheckMenu;
            row.ticked = style == MenuStyles::CheckMenu && item->Value;
        }
        layout.rows.append(row);
    };
    int index = 0;
    for (const clsItem& item : items) {
        ++index;
        if (item.ParentKey == parentKey) addRow(index, &item, item.Caption, item.Icon);
    }
    if (items.Count() == 0 && parentKey.isEmpty() && !plainCaption.isEmpty()) addRow(0, nullptr, plainCaption, plainIcon);

    bool anyArrow = false;
    int widestShortcut = 0;
    for (const PopupRow& row : layout.rows) {
        anyArrow = anyArrow || row.hasArrow;
        if (!row.shortcut.isEmpty()) widestShortcut = std::max(widestShortcut, fm.horizontalAdvance(row.shortcut));
    }
    const int shortcutColumn = widestShortcut > 0 ? kShortcutGap + widestShortcut : 0;
    int widest = 0, top = kBorder;
    for (PopupRow& row : layout.rows) {
        const int column = row.narrow ? 6 : style == MenuStyles::BigMenu ? 36 : 18;
        widest = std::max(widest, fm.horizontalAdvance(row.shown) + column + shortcutColumn + (anyArrow ? kArrowColumn : 0));
        const int height = row.separator ? kSeparatorHeight : style == MenuStyles::BigMenu && !row.narrow ? 22 : 18;
        row.rect = QRect(kBorder, top, 0, height);
        top += height;
    }
    for (PopupRow& row : layout.rows) row.rect.setWidth(widest);
    layout.size = QSize(widest + 2 * kBorder, top + kBorder);
    return layout;
}

frmMenu::frmMenu(QWidget* owner, const QString& key, int index, MenuStyles style, PopupLayout layout,
                 MenuColors colors)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), MenuKey(key),
      MenuIndex(index), Style(style), layout_(std::move(layout)), colors_(colors),
      greyedInk_(MutedInk(colors.text, colors.back, kGreyedContrast))
{
    InstallAccessibility();
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The bar decides what a press outside means (a header's press closes its own popup); the
    // window system must not hand the same press on once more after the popups close.
    setAttribute(Qt::WA_NoMouseReplay);
    setMouseTracking(true);
    setFont(ControlFont());
    resize(layout_.size);
}

int frmMenu::RowAt(QPoint local) const
{
    for (int i = 0; i < layout_.rows.size(); ++i)
        if (layout_.rows[i].rect.contains(local)) return i;
    return -1;
}

void frmMenu::SetBackdrop(const QImage& behind)
{
    background_ = QImage();
    if (behind.isNull()) return;
    const qreal ratio = behind.devicePixelRatio();
    QImage frosted = Frosted(behind, qRound(kFrostRadius * ratio));
    // One veil for the whole popup, as thick as its most exposed row needs.
    int alpha = kVeilAlpha;
    for (const PopupRow& row : std::as_const(layout_.rows)) {
        if (row.separator) continue;
        alpha = VeilAlpha(frosted, DevicePixels(row.rect, ratio), colors_.back, {RowInk(row, false)}, alpha,
                          kReadableContrast);
    }
    for (int y = 0; y < frosted.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frosted.scanLine(y));
        for (int x = 0; x < frosted.width(); ++x) line[x] = Veiled(line[x], colors_.back, alpha);
    }
    frosted.setDevicePixelRatio(ratio);
    background_ = frosted;
    update();
}

QColor frmMenu::RowInk(const PopupRow& row, bool lit) const
{
    if (!row.enabled) return greyedInk_;
    return lit ? colors_.textInvert : colors_.text;
}

void frmMenu::SetHighlighted(int row)
{
    if (row == highlighted_) return;
    highlighted_ = row;
    update();
}

void frmMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!background_.isNull()) p.drawImage(0, 0, background_);
    else p.fillRect(rect(), colors_.back);
    // The frame, filled rather than stroked: at any scale it stays outside the rows.
    for (const QRect& side : {QRect(0, 0, width(), kBorder), QRect(0, height() - kBorder, width(), kBorder),
                              QRect(0, 0, kBorder, height()), QRect(width() - kBorder, 0, kBorder, height())})
        p.fillRect(side, colors_.text);

    const QFontMetrics fm(font());
    const FacePictures& faces = Faces();
    const bool anyArrow = std::any_of(layout_.rows.begin(), layout_.rows.end(), [](const PopupRow& r) { return r.hasArrow; });
    for (int i = 0; i < layout_.rows.size(); ++i) {
        const PopupRow& row = layout_.rows[i];
        if (row.separator) {
            const int y = row.rect.center().y();
            p.setPen(colors_.text);
            p.drawLine(row.rect.left() + 4, y, row.rect.right() - 4, y);
            continue;
        }
        const bool lit = i == highlighted_;
        if (lit) p.fillRect(row.rect, colors_.text);
        const QColor textColor = RowInk(row, lit);

        if (row.ticked) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(row.rect.left() + 2, row.rect.top() + (row.rect.height() - 12) / 2, 12, 12), faces.tick);
        } else if (!row.icon.isNull()) {
            const int side = Style == MenuStyles::BigMenu ? 16 : 14;
            const int left = Style == MenuStyles::BigMenu ? 8 : 1;
            p.drawImage(QRect(row.rect.left() + left, row.rect.top() + (row.rect.height() - side) / 2, side, side), row.icon);
        }
        const int x = row.rect.left() + TextLeft(row, Style);
        const int baseline = row.rect.top() + (row.rect.height() + fm.ascent() - fm.descent()) / 2;
        p.setPen(textColor);
        p.drawText(x, baseline, row.shown);
        if (row.keyIndex >= 0) {
            const int keyX = x + fm.horizontalAdvance(row.shown.left(row.keyIndex));
            const int keyW = fm.horizontalAdvance(row.shown.mid(row.keyIndex, 1));
            p.drawLine(keyX, baseline + 2, keyX + keyW - 1, baseline + 2);
        }
        if (!row.shortcut.isEmpty()) {
            const int right = row.rect.right() - 6 - (anyArrow ? kArrowColumn : 0);
            p.drawText(right - fm.horizontalAdvance(row.shortcut), baseline, row.shortcut);
        }
        if (row.hasArrow) {
            const int ax = row.rect.right() - 9, ay = row.rect.center().y();
            p.setBrush(textColor);
            p.drawPolygon(QPolygon({QPoint(ax, ay - 4), QPoint(ax + 4, ay), QPoint(ax, ay + 4)}));
            p.setBrush(Qt::NoBrush);
        }
    }
}

void frmMenu::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMoved(event->globalPosition().toPoint());
}

void frmMenu::mousePressEvent(QMouseEvent* event)
{
    // No call to the base class: it would close the popup behind the bar's back.
    emit MousePressed(event->globalPosition().toPoint(), ButtonNumber(event->button()));
}

void frmMenu::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseReleased(event->globalPosition().toPoint(), ButtonNumber(event->button()));
}

void frmMenu::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (!event->isAutoRepeat()) pressedKeys_.insert(event->key());
}

void frmMenu::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat()) return;
    // A key released here that was pressed before the popup opened is not the popup's: the
    // access key that opened the menu ("E" of Alt+E) would otherwise choose the item it marks.
    if (!pressedKeys_.remove(event->key())) return;
    emit KeyReleased(event->key(), event->text());
}

void frmMenu::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit Hidden(this);
}

} // namespace orlunde

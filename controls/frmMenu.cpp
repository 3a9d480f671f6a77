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

namespace orlunde {

namespace {

constexpr int kBorder = 1;
constexpr int kArrowColumn = 14;
constexpr int kShortcutGap = 20;
constexpr int kSeparatorHeight = 7;

int ButtonNumber(Qt::MouseButton button)
{
    return button == Qt::RightButton ? 2 : button == Qt::MiddleButton ? 4 : 1;
}

int TextLeft(const PopupRow& row, MenuStyles style)
{
    if (row.narrow) return 3;
    return style == MenuStyles::BigMenu ? 32 : 16;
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
      MenuIndex(index), Style(style), layout_(std::move(layout)), colors_(colors)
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

void frmMenu::SetHighlighted(int row)
{
    if (row == highlighted_) return;
    highlighted_ = row;
    update();
}

void frmMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The screen behind shows faintly through the menu's own colour.
    if (!backdrop_.isNull()) {
        p.drawImage(0, 0, backdrop_);
        QColor veil = colors_.back;
        veil.setAlpha(210);
        p.fillRect(rect(), veil);
    } else {
        p.fillRect(rect(), colors_.back);
    }
    p.setPen(colors_.text);
    p.drawRect(rect().adjusted(0, 0, -1, -1));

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
        QColor textColor = lit ? colors_.textInvert : colors_.text;
        if (!row.enabled) textColor = QColor(128, 128, 128);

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

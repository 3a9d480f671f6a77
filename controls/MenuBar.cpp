/*
 * A bar that draws menu headers side by side from their "&" captions, tracks which header is lit
 * and reports moves and clicks as signals. A handler of MenuHeaderClick may call PopUpMenu, which
 * reads pendingHeader_ to learn which header opened the menu and then opens frmMenu popups laid
 * out from items_. Each popup gets a backdrop of whatever lies behind it and passes its mouse and
 * key events back to the bar. The bar keeps the open popups in levels_, deepest last, and closes
 * them from the end; Choose closes everything before emitting Click. Colours are held as
 * 0x00BBGGRR integers and saved in a property bag that leaves out values equal to their defaults.
 */
#include "controls/MenuBar.h"

#include "controls/Accessible.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <algorithm>

#include "controls/Canvas.h"
#include "controls/Caption.h"

namespace orlunde {

namespace {

// Pixel layout of the bar: total height, x of the first label, gap between labels and label top.
constexpr int kBarHeight = 25;
constexpr int kFirstLabel = 10;
constexpr int kLabelGap = 18;
constexpr int kLabelTop = 5;

// One default per colour for reading and writing: a value equal to its default is not stored,
// so a different default on each side would turn a stored colour into another on the way back.
constexpr uint32_t kAccessKeyDefault = 65280, kMenuBackDefault = 127, kMenuTextDefault = 0, kMenuTextInvertDefault = 255;

// Flips all 24 colour bits and drops the top byte: 0x000000 becomes 0xFFFFFF, and 0x0000FF becomes
// 0xFFFF00.
uint32_t Inverse(uint32_t ref)
{
    return (~ref) & 0xFFFFFFu;
}

// Falls back to the primary screen, and finally to a 1 x 1 rectangle at the point, so the clamping
// in OpenLevel always has an area.
QRect ScreenArea(QPoint at)
{
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(at, QSize(1, 1));
}

} // namespace

MenuBar::MenuBar(QWidget* parent) : QWidget(parent)
{
    InstallAccessibility();
    const QPalette palette = QApplication::palette();
    // The popup colours start from the application palette; the access key colour starts equal to
    // the popup background, and the inverted text colour is derived from the text colour.
    menuBackColor_ = RefFromColor(palette.color(QPalette::Midlight));
    accessKeyColor_ = menuBackColor_;
    menuTextColor_ = RefFromColor(palette.color(QPalette::ToolTipText));
    menuTextInvertColor_ = Inverse(menuTextColor_);
    setMouseTracking(true);
    setFont(ControlFont());
    setFixedHeight(kBarHeight);
    // Any change to the headers rebuilds the shortcuts and the geometry.
    headers_.onChange = [this] { HeadersChanged(); };
}

MenuBar::~MenuBar()
{
    // The callback is cleared so that headers_, destroyed after this body, cannot call back into
    // the bar.
    headers_.onChange = nullptr;
    // Only the connections to this bar are cut, so a popup closing later no longer reaches it.
    for (frmMenu* level : std::as_const(levels_)) level->disconnect(this);
    levels_.clear();
}

QSize MenuBar::sizeHint() const
{
    // With no headers, HeaderLabelRect returns an empty rectangle whose right() is -1, so the hint
    // width is max(100, 17), which is 100.
    const QRect last = HeaderLabelRect(headers_.Count());
    return {std::max(100, last.right() + kLabelGap), kBarHeight};
}

MenuColors MenuBar::Colors() const
{
    return {ColorFromRef(menuBackColor_), ColorFromRef(menuTextColor_), ColorFromRef(menuTextInvertColor_),
            ColorFromRef(accessKeyColor_)};
}

// Headers are numbered from 1. The loop adds label widths plus gaps: with widths 30 and 40, label
// 1 starts at x 10 and label 2 at 10 + 30 + 18 = 58. Out-of-range numbers give an empty rectangle.
QRect MenuBar::HeaderLabelRect(int h) const
{
    if (h < 1 || h > headers_.Count()) return {};
    const QFontMetrics fm(font());
    int x = kFirstLabel;
    for (int i = 1; i <= h; ++i) {
        const int width = fm.horizontalAdvance(ParseCaption(headers_.Item(i)->Caption).shown);
        if (i == h) return QRect(x, kLabelTop, width, fm.height());
        x += width + kLabelGap;
    }
    return {};
}

QRect MenuBar::HighlightRect() const
{
    const QRect label = HeaderLabelRect(highlight_);
    if (label.isEmpty()) return {};
    // The label widened by 6 pixels on each side, from y 2 down to y 22.
    return QRect(label.left() - 6, 2, label.width() + 12, kBarHeight - 4);
}

int MenuBar::HeaderAt(QPoint local) const
{
    for (int h = 1; h <= headers_.Count(); ++h) {
        const QRect label = HeaderLabelRect(h);
        // Horizontally the hit zone matches the highlight box, and vertically it is the full bar
        // height. The 18-pixel gap leaves 6 pixels between neighbouring zones where no header is
        // hit; 0 means none.
        if (local.x() >= label.left() - 6 && local.x() < label.right() + 1 + 6 && local.y() >= 0 && local.y() < height())
            return h;
    }
    return 0;
}

void MenuBar::HeadersChanged()
{
    // Alt + a header's access key presses it, as the key passed on by a host does.
    qDeleteAll(shortcuts_);
    shortcuts_.clear();
    for (const clsMenuHeader& header : headers_) {
        const QChar key = ParseCaption(header.Caption).AccessKey();
        if (key.isNull()) continue;
        // Qt key codes for letters equal their upper-case character codes, so the upper-cased key
        // gives the key part of Alt plus key.
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(key.toUpper().unicode())), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { AccessKeyPress(key); });
        shortcuts_.append(shortcut);
    }
    // Caption widths may have changed, so the size hint and layout are refreshed.
    updateGeometry();
    update();
}

void MenuBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorFromRef(backcolor_));
    const QRect box = HighlightRect();
    if (!box.isEmpty()) p.fillRect(box, QColor(0, 0, 128));
    const QFontMetrics fm(font());
    for (int h = 1; h <= headers_.Count(); ++h) {
        const clsMenuHeader* header = headers_.Item(h);
        const CaptionText text = ParseCaption(header->Caption);
        const QRect label = HeaderLabelRect(h);
        const int baseline = label.top() + fm.ascent();
        const bool lit = h == highlight_;
        // Disabled headers are drawn grey. The lit header takes the inverse of the fore colour, to
        // stand out on the dark blue box.
        QColor front = header->Enabled ? ColorFromRef(foreColor_) : QColor(128, 128, 128);
        if (lit) front = ColorFromRef(Inverse(foreColor_));
        if (!lit) {
            // Unlit captions first get a copy one pixel right and down in the invert colour, as a
            // shadow.
            p.setPen(ColorFromRef(foreColorInvert_));
            p.drawText(label.left() + 1, baseline + 1, text.shown);
        }
        p.setPen(front);
        p.drawText(label.left(), baseline, text.shown);
        if (text.keyIndex >= 0 && header->Enabled) {
            // The key's x is the width of the text before it. The key character is drawn again
            // over itself in its own colour and underlined 2 pixels below the baseline.
            const int keyX = label.left() + fm.horizontalAdvance(text.shown.left(text.keyIndex));
            const QString keyChar = text.shown.mid(text.keyIndex, 1);
            // On the highlight the access key takes the highlighted text's colour: the key
            // colour is chosen for the bar and may vanish on the highlight's dark blue.
            p.setPen(lit ? front : ColorFromRef(accessKeyColor_));
            p.drawText(keyX, baseline, keyChar);
            p.drawLine(keyX, baseline + 2, keyX + fm.horizontalAdvance(keyChar) - 1, baseline + 2);
        }
    }
}

void MenuBar::mouseMoveEvent(QMouseEvent* event)
{
    BarMove(event->position().toPoint());
}

void MenuBar::mousePressEvent(QMouseEvent* event)
{
    // The left button counts as 1 and every other button as 2.
    BarPress(event->position().toPoint(), event->button() == Qt::LeftButton ? 1 : 2);
}

void MenuBar::leaveEvent(QEvent*)
{
    // While popups are open the header stays lit even when the mouse leaves the bar.
    if (levels_.isEmpty() && highlight_ != 0) {
        highlight_ = 0;
        update();
        emit MenuHeaderUnselect();
    }
}

void MenuBar::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->text().isEmpty()) AccessKeyPress(event->text().at(0));
}

void MenuBar::BarMove(QPoint local)
{
    const int h = HeaderAt(local);
    if (h > 0) {
        const clsMenuHeader* header = headers_.Item(h);
        // Disabled headers and the header already lit are ignored, so MenuHeaderMove fires once
        // per change of header.
        if (!header || !header->Enabled || h == highlight_) return;
        highlight_ = h;
        update();
        emit MenuHeaderMove(h);
        // While a popup is open, moving onto another header asks for that header's menu.
        if (!levels_.isEmpty() && openHeader_ != h) RaiseHeaderClick(h);
        return;
    }
    const QRect last = HeaderLabelRect(headers_.Count());
    // Only moving past the last label clears the highlight; the holes between labels leave it as
    // it is.
    if (local.x() > last.right() + 5 && levels_.isEmpty() && highlight_ != 0) {
        highlight_ = 0;
        update();
        emit MenuHeaderUnselect();
    }
}

void MenuBar::BarPress(QPoint local, int button)
{
    const int h = HeaderAt(local);
    if (h == 0) {
        // A press off the headers closes open popups.
        if (!levels_.isEmpty()) CloseAll(true);
        return;
    }
    // Only the left button opens a header.
    if (button == 1) HeaderPress(h);
}

void MenuBar::HeaderPress(int h)
{
    // Pressing the header whose menu is open closes it.
    if (!levels_.isEmpty() && openHeader_ == h) {
        CloseAll(true);
        return;
    }
    if (headers_.Item(h) && headers_.Item(h)->Enabled) RaiseHeaderClick(h);
}

void MenuBar::RaiseHeaderClick(int h)
{
    highlight_ = h;
    update();
    // The popup's corner is the lower-left of the highlight box, in screen coordinates.
    const QPoint at = mapToGlobal(QPoint(HeaderLabelRect(h).left() - 6, kBarHeight));
    // pendingHeader_ is non-zero only while the signal is being handled, which is how PopUpMenu
    // links the popup to this header.
    pendingHeader_ = h;
    emit MenuHeaderClick(h, at.x(), at.y());
    pendingHeader_ = 0;
}

void MenuBar::AccessKeyPress(QChar key)
{
    for (int h = 1; h <= headers_.Count(); ++h) {
        const QChar access = ParseCaption(headers_.Item(h)->Caption).AccessKey();
        // The comparison ignores case, and the first header with that key wins.
        if (!access.isNull() && access.toLower() == key.toLower()) {
            HeaderPress(h);
            return;
        }
    }
}

void MenuBar::ForwardKeyKeyUp(int KeyAscii)
{
    // Zero and negative codes are ignored.
    if (KeyAscii > 0) AccessKeyPress(QChar(KeyAscii));
}

void MenuBar::PopUpMenu(int x, int y)
{
    if (items_.Count() == 0 && caption_.isEmpty()) return;
    // The header is saved now and stored only after CloseAll, which zeroes openHeader_.
    const int header = pendingHeader_;
    CloseAll(true);
    emit Activate();
    openHeader_ = header;
    // Level 0 with an empty parent key is the top level; if it has no rows, no header counts as
    // open.
    if (!OpenLevel(QString(), 0, QPoint(x, y))) openHeader_ = 0;
}

void MenuBar::ClearAll()
{
    items_.Clear();
}

frmMenu* MenuBar::OpenLevel(const QString& parentKey, int level, QPoint at)
{
    // Popups are laid out with the control font, not with the bar's own font. A level with no rows
    // is not opened, and the result is nullptr.
    PopupLayout layout = LayoutPopup(items_, parentKey, style_, QFontMetrics(ControlFont()), caption_, icon_);
    if (layout.rows.isEmpty()) return nullptr;
    const QRect area = ScreenArea(at);
    const QSize size = layout.size;
    // Every popup stays entirely on the screen.
    const int x = std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height()));

    auto* menu = new frmMenu(this, parentKey, level, style_, std::move(layout), Colors());
    // The popup deletes itself when closed, so levels_ must drop it before or as it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The backdrop is taken before show(), so the new popup is not in its own picture.
    menu->SetBackdrop(Backdrop(QRect(QPoint(x, y), size)));
    connect(menu, &frmMenu::MouseMoved, this, &MenuBar::PopupMove);
    connect(menu, &frmMenu::MousePressed, this, &MenuBar::PopupPress);
    connect(menu, &frmMenu::MouseReleased, this, &MenuBar::PopupRelease);
    connect(menu, &frmMenu::KeyReleased, this, &MenuBar::PopupKey);
    connect(menu, &frmMenu::Hidden, this, [this](frmMenu* hidden) {
        // Closed by the window system (another program took the focus): close the rest too.
        if (!closing_ && levels_.contains(hidden)) CloseAll(true);
    });
    // Appending keeps levels_ ordered by depth, which LevelAt and CloseLevelsAbove rely on.
    levels_.append(menu);
    menu->move(x, y);
    menu->show();
    return menu;
}

QImage MenuBar::Backdrop(const QRect& area) const
{
    // In the screen's own pixels, so that a popup at twice the scale is as sharp as the rest.
    const qreal ratio = devicePixelRatioF();
    // At ratio 2, a 200 x 100 area needs a 400 x 200 image.
    const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
    QImage backdrop;
    if (QScreen* screen = QGuiApplication::screenAt(area.topLeft())) {
        const QPixmap behind = screen->grabWindow(0, area.x() - screen->geometry().x(), area.y() - screen->geometry().y(),
                                                  area.width(), area.height());
        // The screen grab is used only when it has exactly the expected pixel size; otherwise a
        // flat fill of the popup background colour stands in.
        if (!behind.isNull() && behind.size() == pixels) backdrop = behind.toImage();
    }
    if (backdrop.isNull()) {
        backdrop = QImage(pixels, QImage::Format_RGB32);
        backdrop.fill(ColorFromRef(menuBackColor_));
    }
    // With the ratio set, painting in logical coordinates lands on the right device pixels.
    backdrop.setDevicePixelRatio(ratio);
    // Popups closed a moment ago may still be on the screen until the windows under them have
    // repainted, so our own windows are drawn in afresh: the host window, then the open levels.
    QList<QWidget*> own{window()};
    for (frmMenu* level : levels_) own.append(level);
    QPainter p(&backdrop);
    for (QWidget* w : own) {
        if (!w->isVisible()) continue;
        const QRect overlap = area.intersected(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
        if (overlap.isEmpty()) continue;
        // The overlap is mapped into the widget's coordinates for grab() and into the backdrop's
        // coordinates for drawing.
        p.drawPixmap(overlap.topLeft() - area.topLeft(), w->grab(QRect(w->mapFromGlobal(overlap.topLeft()), overlap.size())));
    }
    return backdrop;
}

QList<frmMenu*> MenuBar::OpenMenus() const
{
    return levels_;
}

frmMenu* MenuBar::LevelAt(QPoint global) const
{
    // Searching from the end lets the deepest level win where popups overlap.
    for (qsizetype i = levels_.size() - 1; i >= 0; --i) {
        frmMenu* level = levels_[i];
        if (level->isVisible() && level->geometry().contains(global)) return level;
    }
    return nullptr;
}

void MenuBar::CloseLevelsAbove(int level)
{
    // While closing_ is set, the Hidden handler leaves these closes alone.
    closing_ = true;
    // Levels are taken from the end while they are deeper than `level`; -1 closes every level.
    while (!levels_.isEmpty() && levels_.last()->MenuIndex > level) {
        frmMenu* menu = levels_.takeLast();
        menu->close();
    }
    closing_ = false;
}

void MenuBar::CloseAll(bool raiseUnload)
{
    const bool wasOpen = !levels_.isEmpty();
    CloseLevelsAbove(-1);
    openHeader_ = 0;
    hoverItem_ = 0;
    if (!wasOpen) return;
    // The header stays lit if the mouse is still over the bar.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) highlight_ = 0;
    update();
    // Unload fires only when something was actually open.
    if (raiseUnload) emit Unload();
}

void MenuBar::ItemsLeft()
{
    if (hoverItem_ == 0) return;
    hoverItem_ = 0;
    // Only the deepest level is un-highlighted.
    if (!levels_.isEmpty()) levels_.last()->SetHighlighted(-1);
    emit ItemLeave();
}

void MenuBar::PopupMove(QPoint global)
{
    frmMenu* menu = LevelAt(global);
    // Outside every popup: over the bar, the move is handled as a bar move, so another header can
    // take over.
    if (!menu) {
        ItemsLeft();
        const QPoint local = mapFromGlobal(global);
        if (rect().contains(local)) BarMove(local);
        return;
    }
    const int rowIndex = menu->RowAt(menu->mapFromGlobal(global));
    if (rowIndex < 0) {
        ItemsLeft();
        return;
    }
    const PopupRow& row = menu->Layout().rows[rowIndex];
    // The same item on the same row changes nothing, so ItemMove fires once per row change.
    if (row.itemIndex == hoverItem_ && menu->Highlighted() == rowIndex) return;
    hoverItem_ = row.itemIndex;
    // A disabled row is still reported through ItemMove but is not highlighted.
    menu->SetHighlighted(row.enabled ? rowIndex : -1);
    emit ItemMove(row.itemIndex);

    // A submenu already open for this row stays; any other deeper level goes.
    const clsItem* item = items_.Item(row.itemIndex);
    const qsizetype level = levels_.indexOf(menu);
    if (item && level + 1 < levels_.size()) {
        const frmMenu* deeper = levels_[level + 1];
        // A submenu already open for this row's item key is kept.
        if (deeper->MenuKey == item->Key) return;
    }
    CloseLevelsAbove(menu->MenuIndex);
    if (item && row.enabled && row.hasChildren) {
        const QPoint rowTop = menu->mapToGlobal(row.rect.topLeft());
        // The submenu opens one pixel inside the popup's right edge and one pixel above the row.
        OpenLevel(item->Key, menu->MenuIndex + 1, QPoint(menu->geometry().right() - 1, rowTop.y() - 1));
    }
}

void MenuBar::PopupPress(QPoint global, int button)
{
    // Presses inside a popup do nothing here; the choice is made on release.
    if (LevelAt(global)) return;
    const QPoint local = mapFromGlobal(global);
    if (isVisible() && rect().contains(local)) {
        BarPress(local, button);
        return;
    }
    // A press outside both the popups and the bar closes everything.
    CloseAll(true);
}

void MenuBar::PopupRelease(QPoint global, int button)
{
    frmMenu* menu = LevelAt(global);
    if (!menu) return;
    const int rowIndex = menu->RowAt(menu->mapFromGlobal(global));
    // A release on no row, or on a disabled row, chooses nothing.
    if (rowIndex < 0 || !menu->Layout().rows[rowIndex].enabled) return;
    Choose(menu->Layout().rows[rowIndex].itemIndex, button);
}

void MenuBar::PopupKey(int key, const QString& text)
{
    if (key == Qt::Key_Escape) {
        CloseAll(true);
        return;
    }
    if (levels_.isEmpty()) return;
    // Navigation keys are tried before typed access keys.
    if (KeyboardMove(key)) return;
    if (text.isEmpty()) return;
    const QChar typed = text.at(0).toLower();
    const frmMenu* top = levels_.last();
    const QList<PopupRow> rows = top->Layout().rows;
    for (const PopupRow& row : rows) {
        // The first enabled row of the deepest level whose key matches is chosen at once.
        if (row.keyIndex >= 0 && row.enabled && row.shown.at(row.keyIndex).toLower() == typed) {
            Choose(row.itemIndex, 1);
            return;
        }
    }
}

frmMenu* MenuBar::KeyboardLevel() const
{
    // The deepest level with a highlighted row; a submenu opened by the highlight has none yet.
    for (qsizetype i = levels_.size() - 1; i >= 0; --i)
        if (levels_[i]->Highlighted() >= 0) return levels_[i];
    // With no highlight anywhere, the keys act on the top level.
    return levels_.first();
}

bool MenuBar::KeyboardMove(int key)
{
    frmMenu* menu = KeyboardLevel();
    const QList<PopupRow>& rows = menu->Layout().rows;
    const int count = int(rows.size());
    auto highlight = [this](frmMenu* level, int row) {
        // As the mouse over the row: highlight, ItemMove, the row's submenu opened.
        PopupMove(level->mapToGlobal(level->Layout().rows[row].rect.center()));
    };
    auto next = [&](int from, int step) {
        for (int n = 1; n <= count; ++n) {
            // The wrap keeps indices in range: with 5 rows, Down from row 4 gives row 0, and Up
            // from 5 gives row 4.
            const int row = ((from + step * n) % count + count) % count;
            if (rows[row].enabled && !rows[row].separator) return row;
        }
        return -1;
    };
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        // Starting just outside the rows makes the first Down land on the first selectable row and
        // the first Up on the last.
        const int from = menu->Highlighted() >= 0 ? menu->Highlighted() : (key == Qt::Key_Down ? -1 : count);
        const int row = next(from, key == Qt::Key_Down ? 1 : -1);
        if (row >= 0) highlight(menu, row);
        return true;
    }
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        const int row = menu->Highlighted();
        // With nothing highlighted Right is consumed, while the other keys fall through to
        // access-key matching.
        if (row < 0) return key == Qt::Key_Right;
        const qsizetype level = levels_.indexOf(menu);
        // On a row with children, the key moves into the submenu that the highlight already
        // opened, onto its first selectable row.
        if (rows[row].hasChildren) {
            if (level + 1 < levels_.size()) {
                frmMenu* deeper = levels_[level + 1];
                const QList<PopupRow>& inner = deeper->Layout().rows;
                for (int r = 0; r < inner.size(); ++r)
                    if (inner[r].enabled && !inner[r].separator) {
                        highlight(deeper, r);
                        break;
                    }
            }
            return true;
        }
        // Right on a row without children does nothing.
        if (key != Qt::Key_Right) Choose(rows[row].itemIndex, 1);
        return true;
    }
    case Qt::Key_Left:
        // Left closes the current submenu and anything deeper; at the top level it does nothing.
        if (menu->MenuIndex > 0) {
            menu->SetHighlighted(-1);
            CloseLevelsAbove(menu->MenuIndex - 1);
        }
        return true;
    default: return false;
    }
}

void MenuBar::Choose(int itemIndex, int button)
{
    // A handler of Unload may delete the bar, so Click is emitted only if the bar still exists.
    QPointer<MenuBar> self(this);
    CloseAll(true);
    if (self) emit Click(itemIndex, button);
}

void MenuBar::SetMenuStyle(MenuStyles style)
{
    style_ = style;
    emit PropertyChanged(QStringLiteral("MenuStyle"));
}

// Each generated setter masks to 24 bits, repaints and reports the stringified name.
#define VL_MENUBAR_COLOR_SETTER(Name, member)                                                                         \
    void MenuBar::Set##Name(uint32_t color)                                                                           \
    {                                                                                                                 \
        member = color & 0xFFFFFFu;                                                                                   \
        update();                                                                                                     \
        emit PropertyChanged(QStringLiteral(#Name));                                                                  \
    }
VL_MENUBAR_COLOR_SETTER(Backcolor, backcolor_)
VL_MENUBAR_COLOR_SETTER(ForeColor, foreColor_)
VL_MENUBAR_COLOR_SETTER(ForeColorInvert, foreColorInvert_)
VL_MENUBAR_COLOR_SETTER(AccessKeyColor, accessKeyColor_)
VL_MENUBAR_COLOR_SETTER(MenuBackColor, menuBackColor_)
VL_MENUBAR_COLOR_SETTER(MenuTextColor, menuTextColor_)
VL_MENUBAR_COLOR_SETTER(MenuTextInvertColor, menuTextInvertColor_)
#undef VL_MENUBAR_COLOR_SETTER

void MenuBar::SetCaption(const QString& caption)
{
    caption_ = caption;
    emit PropertyChanged(QStringLiteral("Caption"));
}

void MenuBar::SetIcon(const QImage& icon)
{
    icon_ = icon;
    emit PropertyChanged(QStringLiteral("Icon"));
}

void MenuBar::ReadProperties(const QVariantMap& bag)
{
    // The stored style is clamped to 0 to 2 so that no out-of-range enum value is created.
    style_ = static_cast<MenuStyles>(std::clamp(bag.value(QStringLiteral("MenuStyle"), 0).toInt(), 0, 2));
    backcolor_ = bag.value(QStringLiteral("BackColor"), 0xFFFFFFu).toUInt();
    foreColor_ = bag.value(QStringLiteral("ForeColor"), 0u).toUInt();
    foreColorInvert_ = bag.value(QStringLiteral("ForeColorInvert"), 0xE0E0E0u).toUInt();
    accessKeyColor_ = bag.value(QStringLiteral("AccessKeyColor"), kAccessKeyDefault).toUInt();
    menuBackColor_ = bag.value(QStringLiteral("MenuBackColor"), kMenuBackDefault).toUInt();
    menuTextColor_ = bag.value(QStringLiteral("MenuTextColor"), kMenuTextDefault).toUInt();
    menuTextInvertColor_ = bag.value(QStringLiteral("MenuTextInvertColor"), kMenuTextInvertDefault).toUInt();
    caption_ = bag.value(QStringLiteral("Caption")).toString();
    icon_ = bag.value(QStringLiteral("Icon")).value<QImage>();
    update();
}

QVariantMap MenuBar::WriteProperties() const
{
    QVariantMap bag;
    auto put = [&bag](const char* name, uint32_t value, uint32_t fallback) {
        // A value equal to its default is left out of the bag; ReadProperties brings it back from
        // the same default.
        if (value != fallback) bag.insert(QLatin1String(name), value);
    };
    if (style_ != MenuStyles::BigMenu) bag.insert(QStringLiteral("MenuStyle"), static_cast<int>(style_));
    put("BackColor", backcolor_, 0xFFFFFF);
    put("ForeColor", foreColor_, 0);
    put("ForeColorInvert", foreColorInvert_, 0xE0E0E0);
    put("AccessKeyColor", accessKeyColor_, kAccessKeyDefault);
    put("MenuBackColor", menuBackColor_, kMenuBackDefault);
    put("MenuTextColor", menuTextColor_, kMenuTextDefault);
    put("MenuTextInvertColor", menuTextInvertColor_, kMenuTextInvertDefault);
    // An empty caption and a null icon are left out; reading the bag back gives empty and null
    // again.
    if (!caption_.isEmpty()) bag.insert(QStringLiteral("Caption"), caption_);
    if (!icon_.isNull()) bag.insert(QStringLiteral("Icon"), icon_);
    return bag;
}

} // namespace orlunde

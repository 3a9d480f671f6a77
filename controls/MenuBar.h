#pragma once
// The owner-drawn menu: a bar of headers across a host window and popup menus with submenus,
// or a plain popup at any screen position. The host fills the headers and items and answers
// the events; the bar draws, tracks the mouse and keys, and keeps every popup on the screen.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

#include "controls/Export.h"
#include "controls/MenuModel.h"
#include "controls/frmMenu.h"

class QShortcut;

namespace orlunde {

class ORLUNDE_EXPORT MenuBar : public QWidget
{
    Q_OBJECT
public:
    explicit MenuBar(QWidget* parent = nullptr);
    ~MenuBar() override;

    clsMenu& MenuHeader() { return headers_; }
    clsMenuItem& Item() { return items_; }

    // Closes open popups, raises Activate and opens the top-level items at a screen position.
    // Nothing happens without items and without a Caption.
    void PopUpMenu(int x, int y);
    void ClearAll();
    // Header h (1-based) pressed as a click or its access key presses it; for assistive clients.
    void PressHeader(int h) { HeaderPress(h); }
    // A key the host passes on, handled like an access key.
    void ForwardKeyKeyUp(int KeyAscii);

    MenuStyles MenuStyle() const { return style_; }
    void SetMenuStyle(MenuStyles style);
    uint32_t Backcolor() const { return backcolor_; }
    void SetBackcolor(uint32_t color);
    uint32_t ForeColor() const { return foreColor_; }
    void SetForeColor(uint32_t color);
    uint32_t ForeColorInvert() const { return foreColorInvert_; }
    void SetForeColorInvert(uint32_t color);
    uint32_t AccessKeyColor() const { return accessKeyColor_; }
    void SetAccessKeyColor(uint32_t color);
    uint32_t MenuBackColor() const { return menuBackColor_; }
    void SetMenuBackColor(uint32_t color);
    uint32_t MenuTextColor() const { return menuTextColor_; }
    void SetMenuTextColor(uint32_t color);
    uint32_t MenuTextInvertColor() const { return menuTextInvertColor_; }
    void SetMenuTextInvertColor(uint32_t color);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QImage Icon() const { return icon_; }
    void SetIcon(const QImage& icon);

    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

    // State for hosts and tests.
    QList<frmMenu*> OpenMenus() const;
    int OpenHeader() const { return openHeader_; }
    int HighlightedHeader() const { return highlight_; }
    // Header h's text label in the bar's pixels (1-based; empty when there is none).
    QRect HeaderLabelRect(int h) const;
    QRect HighlightRect() const;

    QSize sizeHint() const override;

signals:
    void MenuHeaderMove(int Index);
    void MenuHeaderClick(int Index, int x, int y);
    void MenuHeaderUnselect();
    void ItemMove(int Index);
    void ItemLeave();
    void Click(int Index, int Button);
    void Unload();
    void Activate();
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int HeaderAt(QPoint local) const;
    void BarMove(QPoint local);
    void BarPress(QPoint local, int button);
    void HeaderPress(int h);
    void RaiseHeaderClick(int h);
    void AccessKeyPress(QChar key);
    void HeadersChanged();

    frmMenu* OpenLevel(const QString& parentKey, int level, QPoint at);
    frmMenu* LevelAt(QPoint global) const;
    // What lies behind a popup about to open at `area` (screen pixels).
    QImage Backdrop(const QRect& area) const;
    void CloseLevelsAbove(int level);
    void CloseAll(bool raiseUnload);
    void PopupMove(QPoint global);
    void PopupPress(QPoint global, int button);
    void PopupRelease(QPoint global, int button);
    void PopupKey(int key, const QString& text);
    // The arrows, Enter and Space in the open popups; false for any other key.
    bool KeyboardMove(int key);
    frmMenu* KeyboardLevel() const;
    void Choose(int itemIndex, int button);
    void ItemsLeft();
    MenuColors Colors() const;

    clsMenu headers_;
    clsMenuItem items_;
    QList<QShortcut*> shortcuts_;

    MenuStyles style_ = MenuStyles::BigMenu;
    uint32_t backcolor_ = 0xFFFFFF;
    uint32_t foreColor_ = 0;
    uint32_t foreColorInvert_ = 0xE0E0E0;
    uint32_t accessKeyColor_;
    uint32_t menuBackColor_;
    uint32_t menuTextColor_;
    uint32_t menuTextInvertColor_;
    QString caption_;
    QImage icon_;

    QList<frmMenu*> levels_;   // open levels, lowest first; each removed before it closes
    bool closing_ = false;
    int openHeader_ = 0;     // the header whose popup is open
    int pendingHeader_ = 0;  // the header whose click the host is answering
    int highlight_ = 0;
    int hoverItem_ = 0;
};

} // namespace orlunde

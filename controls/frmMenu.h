#pragma once
// One open popup level of the menu bar: a borderless window over whatever lies behind it.

#include <QColor>
#include <QImage>
#include <QList>
#include <QSet>
#include <QWidget>

#include "controls/Export.h"
#include "controls/MenuModel.h"

class QFontMetrics;

namespace orlunde {

struct ORLUNDE_EXPORT PopupRow {
    int itemIndex = 0;      // in the item collection; 0 for the plain popup's caption
    QRect rect;             // in the popup's pixels
    QString shown;          // caption without its "&" marks, up to a tab
    int keyIndex = -1;      // access key position in `shown`
    QString shortcut;       // the caption's text after a tab, drawn at the right end
    bool separator = false; // the caption "-": a line between groups, never chosen
    QImage icon;
    bool narrow = false;    // ItemStyle 1: no icon column
    bool hasChildren = false;
    bool hasArrow = false;  // sub-items, outside the check style
    bool ticked = false;    // check style, Value true
    bool enabled = true;
};

struct ORLUNDE_EXPORT PopupLayout {
    QSize size;
    QList<PopupRow> rows;
};

// Lays out the items whose ParentKey is `parentKey`; with no item at all, the plain popup's
// caption and icon make its one row. A caption "-" is a separator; a tab in a caption starts
// its shortcut text, which lines up at the right of the popup.
ORLUNDE_EXPORT PopupLayout LayoutPopup(const clsMenuItem& items, const QString& parentKey, MenuStyles style,
                                       const QFontMetrics& fm, const QString& plainCaption = {},
                                       const QImage& plainIcon = {});

struct MenuColors {
    QColor back, text, textInvert, accessKey;
};

class ORLUNDE_EXPORT frmMenu : public QWidget
{
    Q_OBJECT
public:
    frmMenu(QWidget* owner, const QString& MenuKey, int MenuIndex, MenuStyles Style, PopupLayout layout,
            MenuColors colors);

    const QString MenuKey;   // the ParentKey of the items shown
    const int MenuIndex;     // level: 0 for the top popup
    const MenuStyles Style;

    const PopupLayout& Layout() const { return layout_; }
    int RowAt(QPoint local) const;
    int Highlighted() const { return highlighted_; }
    void SetHighlighted(int row);
    // The screen content behind the popup (at the screen's pixel ratio), blended into its
    // background: softened, and veiled so that every row's text keeps a readable contrast.
    void SetBackdrop(const QImage& behind);
    // The colour a row's text is drawn in, highlighted or not.
    QColor RowInk(const PopupRow& row, bool lit) const;

signals:
    void MouseMoved(QPoint global);
    void MousePressed(QPoint global, int button);
    void MouseReleased(QPoint global, int button);
    void KeyReleased(int key, const QString& text);
    void Hidden(frmMenu* menu);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    PopupLayout layout_;
    MenuColors colors_;
    QColor greyedInk_;
    QImage background_;   // the backdrop as drawn: softened and veiled
    int highlighted_ = -1;
    QSet<int> pressedKeys_;   // pressed while the popup was open, not yet released
};

} // namespace orlunde

/*
 * Gives the toolkit's accessibility layer interfaces for the custom controls: buttons, progress
 * bars, pie charts, pie legend check boxes, the menu bar and its popups. Factory picks an
 * interface by widget class and is installed once. Each widget's interface converts its rectangle
 * to desktop pixels through DesktopPixels. Menu headers and popup rows are not widgets, so a
 * MenuHostAccessible registers one MenuEntryAccessible per index on demand. That entry reads the
 * host on every query, so it follows the control as it changes. Presses that may open modal
 * windows are posted to the event loop, so the reply to the reader goes out first.
 */
#include "controls/Accessible.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QKeySequence>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <mutex>

#include "controls/Btn.h"
#include "controls/Caption.h"
#include "controls/MenuBar.h"
#include "controls/Pgs.h"
#include "controls/Pie.h"
#include "controls/PieCheckbox.h"
#include "controls/frmMenu.h"

namespace orlunde {
namespace {

// The host's name for the control when it gave one, else the control's own.
QString NameOr(const QWidget* widget, const QString& own)
{
    // An empty name set by the host counts as none given.
    return widget->accessibleName().isEmpty() ? own : widget->accessibleName();
}

// The controls' own interfaces all report their place in the desktop's pixels.
class ControlAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;
    // The base rectangle is in global logical coordinates; readers expect device pixels.
    QRect rect() const override { return DesktopPixels(widget(), QAccessibleWidget::rect()); }
};

QString AltKey(QChar key)
{
    // A null key gives no binding; otherwise the uppercased key with Alt, so 'f' gives "Alt+F".
    return key.isNull() ? QString() : QKeySequence(Qt::ALT | Qt::Key(key.toUpper().unicode())).toString();
}

class BtnAccessible : public ControlAccessible
{
public:
    // Button is only the base role; role() switches to CheckBox for the check-box style.
    explicit BtnAccessible(Btn* button) : ControlAccessible(button, QAccessible::Button) {}

    QAccessible::Role role() const override
    {
        return Button()->ButtonStyle() == Btn::ButtonStyles::CheckBox ? QAccessible::CheckBox : QAccessible::Button;
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            // Only the caption style draws its caption; the others are named by their host.
            return NameOr(widget(), Button()->ButtonStyle() == Btn::ButtonStyles::Normal ? Button()->ShownCaption()
                                                                                         : widget()->toolTip());
        case QAccessible::Accelerator: return AccessKeyText();
        default: return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // A button that ignores input is reported as disabled even when its widget is enabled.
        if (Button()->IgnoreInput()) s.disabled = true;
        if (Button()->ButtonStyle() == Btn::ButtonStyles::CheckBox) {
            s.checkable = true;
            s.checked = Button()->Value();
        }
        return s;
    }
    QStringList actionNames() const override
    {
        // Press comes first, Toggle only for the check-box style, then the base class's actions.
        QStringList names{pressAction()};
        if (Button()->ButtonStyle() == Btn::ButtonStyles::CheckBox) names << toggleAction();
        return names << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        // After the reply has gone out, as a click comes: a click may open a modal window, and
        // the client that asked must not wait for it to close.
        if (name == pressAction() || name == toggleAction()) {
            Btn* button = Button();
            // The button is the timer's context, so if it is destroyed before the timer fires, the
            // click is dropped.
            QTimer::singleShot(0, button, [button] { button->DoClick(); });
        } else {
            QAccessibleWidget::doAction(name);
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        const QString key = AccessKeyText();
        // Only Press gets the Alt key; other actions fall back to the base class.
        if (name == pressAction() && !key.isEmpty()) return {key};
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    Btn* Button() const { return static_cast<Btn*>(widget()); }
    // Only the caption style draws its caption and answers Alt with its key.
    QString AccessKeyText() const
    {
        // Other styles report no accelerator, even if an access key is set.
        return Button()->ButtonStyle() == Btn::ButtonStyles::Normal ? AltKey(Button()->AccessKey()) : QString();
    }
};

class PgsAccessible : public ControlAccessible, public QAccessibleValueInterface
{
public:
    explicit PgsAccessible(Pgs* bar) : ControlAccessible(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // Adds the value interface on top of the widget's usual ones, so readers can query
        // progress numerically.
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return NameOr(widget(), QStringLiteral("Progress"));
        // The value text is a whole percentage, for example "25%".
        case QAccessible::Value: return QString::number(Percent()) + u'%';
        default: return QAccessibleWidget::text(t);
        }
    }
    QVariant currentValue() const override { return Bar()->Progress(); }
    // Written values are ignored, so the bar stays under the program's control.
    void setCurrentValue(const QVariant&) override {}   // the program sets progress, never the reader
    QVariant maximumValue() const override { return Bar()->Max(); }
    QVariant minimumValue() const override { return Bar()->Min(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    Pgs* Bar() const { return static_cast<Pgs*>(widget()); }
    int Percent() const
    {
        const double range = Bar()->Range();
        // Example: Min 10, Progress 60, Range 200 gives (50 × 100) / 200 = 25. A range of zero or
        // less gives 0 instead of dividing.
        return range > 0 ? qRound((Bar()->Progress() - Bar()->Min()) * 100 / range) : 0;
    }
};

class PieAccessible : public ControlAccessible
{
public:
    explicit PieAccessible(Pie* pie) : ControlAccessible(pie, QAccessible::Chart) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return NameOr(widget(), QStringLiteral("Pie chart"));
        if (t != QAccessible::Description) return QAccessibleWidget::text(t);
        // The chart's whole message is its slices' shares.
        QStringList shares;
        // Each slice's share is end minus start, so a slice from 10 to 35 reads "slice 1: 25%".
        const QList<Pie::Slice>& slices = static_cast<Pie*>(widget())->Slices();
        for (qsizetype i = 0; i < slices.size(); ++i)
            shares << QStringLiteral("slice %1: %2%").arg(i + 1).arg(slices[i].end - slices[i].start);
        // A chart with no slices is described as "empty".
        return shares.isEmpty() ? QStringLiteral("empty") : shares.join(QStringLiteral(", "));
    }
};

// One check box to the reader: the inner box is the legend entry's own part, so it is not
// listed twice; it carries the same name for when it has the keyboard focus.
class PieCheckboxAccessible : public ControlAccessible
{
public:
    explicit PieCheckboxAccessible(PieCheckbox* entry) : ControlAccessible(entry, QAccessible::CheckBox) {}

    // No children are exposed, so the inner check box never appears as a separate node.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return NameOr(widget(), Entry()->Title());
        case QAccessible::Description:
            // The percentage always comes first; the info text follows after a comma only when
            // there is any.
            return Entry()->Info().isEmpty() ? Entry()->PercentText()
                                             : Entry()->PercentText() + QStringLiteral(", ") + Entry()->Info();
        default: return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = Entry()->Value();
        // Focus and focusability come from the inner box, since that widget is the one that takes
        // the keyboard.
        s.focusable = Entry()->CheckBox()->focusPolicy() != Qt::NoFocus;
        s.focused = Entry()->CheckBox()->hasFocus();
        return s;
    }
    QStringList actionNames() const override { return {toggleAction(), pressAction()}; }
    void doAction(const QString& name) override
    {
        // Both actions click the inner box at once, not deferred like a button's press.
        if (name == toggleAction() || name == pressAction()) Entry()->CheckBox()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    PieCheckbox* Entry() const { return static_cast<PieCheckbox*>(widget()); }
};

// A header of the bar or a row of an open popup: not a widget of its own, so it is an
// interface that reads the control each time it is asked.
class MenuEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // host_ is a QPointer, so it turns null when the host is destroyed and isValid then fails.
    MenuEntryAccessible(QWidget* host, int index) : host_(host), index_(index) {}

    // An index beyond the host's current count, after rows were removed, makes the entry invalid.
    bool isValid() const override { return host_ && index_ < Count(host_); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return host_ ? host_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(host_); }
    // An open header holds its popup, the way a reader walks from a menu bar into its menus.
    QAccessibleInterface* child(int index) const override
    {
        frmMenu* popup = OpenPopup();
        // Only index 0 exists, and only while this header's popup is open.
        return index == 0 && popup ? QAccessible::queryAccessibleInterface(popup) : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* popup = child(0);
        return popup && popup->rect().contains(x, y) ? popup : nullptr;
    }
    int childCount() const override { return OpenPopup() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        frmMenu* popup = OpenPopup();
        // A popup is matched by its widget, since entry interfaces return no object of their own.
        return popup && child && child->object() == popup ? 0 : -1;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override
    {
        const PopupRow* row = Row();
        // Also MenuItem when no popup row is behind the entry, as with a bar header.
        return row && row->separator ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) return {};
        if (auto* bar = qobject_cast<MenuBar*>(host_)) {
            // Menu header items are numbered from 1, so entry 0 is item 1.
            const CaptionText caption = ParseCaption(bar->MenuHeader().Item(index_ + 1)->Caption);
            if (t == QAccessible::Name) return caption.shown;
            if (t == QAccessible::Accelerator) return AltKey(caption.AccessKey());
            return {};
        }
        const PopupRow* row = Row();
        // isValid already holds here, which for a popup means index_ is within the rows, so Row is
        // not null.
        if (t == QAccessible::Name) return row->shown;
        if (t == QAccessible::Accelerator) return row->shortcut;
        return {};
    }
    QRect rect() const override
    {
        if (!isValid()) return {};
        auto* bar = qobject_cast<MenuBar*>(host_);
        // Bar headers use the label area; popup rows use their laid-out rectangle. Both are in the
        // host's own coordinates.
        const QRect local = bar ? bar->HeaderLabelRect(index_ + 1) : Row()->rect;
        return DesktopPixels(host_, QRect(host_->mapToGlobal(local.topLeft()), local.size()));
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        if (auto* bar = qobject_cast<MenuBar*>(host_)) {
            // A header reads as disabled when either its item or the whole bar is disabled.
            s.disabled = !bar->MenuHeader().Item(index_ + 1)->Enabled || !bar->isEnabled();
            s.expanded = bar->OpenHeader() == index_ + 1;
            s.hotTracked = bar->HighlightedHeader() == index_ + 1;
            s.hasPopup = true;
            return s;
        }
        const PopupRow* row = Row();
        s.disabled = !row->enabled;
        s.hasPopup = row->hasChildren;
        s.checkable = static_cast<frmMenu*>(host_.data())->Style == MenuStyles::CheckMenu;
        s.checked = row->ticked;
        // Popup highlights count from 0, unlike the bar's headers, which count from 1.
        s.focused = s.hotTracked = static_cast<frmMenu*>(host_.data())->Highlighted() == index_;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // Only the action interface is offered; every other type gets null.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        // Invalid entries, disabled entries and separators offer no action, so nothing can press
        // them.
        if (!isValid() || state().disabled || role() == QAccessible::Separator) return {};
        return {pressAction()};
    }
    void doAction(const QString& name) override
    {
        // Checks actionNames again, so a press on a disabled row or separator does nothing.
        if (name != pressAction() || actionNames().isEmpty()) return;
        if (auto* bar = qobject_cast<MenuBar*>(host_)) {
            bar->PressHeader(index_ + 1);
            return;
        }
        auto* menu = static_cast<frmMenu*>(host_.data());
        // The row's centre in global coordinates stands in for where the mouse would be.
        const QPoint centre = menu->mapToGlobal(Row()->rect.center());
        // As the mouse would: over a row with a submenu opens it, a release chooses. The choice
        // comes after the reply, like a button's press: the command may open a modal window.
        if (Row()->hasChildren) emit menu->MouseMoved(centre);
        else QTimer::singleShot(0, menu, [menu, centre] { emit menu->MouseReleased(centre, 1); });
    }
    QStringList keyBindingsForAction(const QString&) const override
    {
        const QString key = text(QAccessible::Accelerator);
        return key.isEmpty() ? QStringList() : QStringList{key};
    }

    static int Count(const QWidget* host)
    {
        // MenuHeader has no const form here, hence the cast.
        if (auto* bar = qobject_cast<const MenuBar*>(host)) return const_cast<MenuBar*>(bar)->MenuHeader().Count();
        if (auto* menu = qobject_cast<const frmMenu*>(host)) return int(menu->Layout().rows.size());
        return 0;
    }

private:
    frmMenu* OpenPopup() const
    {
        auto* bar = qobject_cast<MenuBar*>(host_.data());
        // Only the header that is currently open has a popup; the first open menu is taken as its
        // own.
        if (!bar || bar->OpenHeader() != index_ + 1) return nullptr;
        const QList<frmMenu*> open = bar->OpenMenus();
        return open.isEmpty() ? nullptr : open.first();
    }
    const PopupRow* Row() const
    {
        auto* menu = qobject_cast<frmMenu*>(host_.data());
        // Null for bar hosts and for indexes past the current rows.
        return menu && index_ < menu->Layout().rows.size() ? &menu->Layout().rows[index_] : nullptr;
    }

    QPointer<QWidget> host_;
    int index_;
};

// The bar and each popup list their entries as children; the entries' interfaces are kept in
// Qt's registry for as long as the host's interface lives.
class MenuHostAccessible : public ControlAccessible
{
public:
    MenuHostAccessible(QWidget* host, QAccessible::Role role) : ControlAccessible(host, role) {}
    // Entry interfaces were registered with Qt, which owns them until deleted here; without this
    // they would outlive the host's interface.
    ~MenuHostAccessible() override
    {
        for (QAccessible::Id id : std::as_const(ids_)) QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        // Only the bar takes its name from its caption; popups keep the base name.
        if (auto* bar = qobject_cast<MenuBar*>(widget())) return NameOr(bar, ParseCaption(bar->Caption()).shown);
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return MenuEntryAccessible::Count(widget()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) return nullptr;
        // Every missing index up to the one asked for is created, so ids_[i] always holds entry i.
        // ids_ is mutable because child() is const.
        while (ids_.size() <= index)
            ids_.append(QAccessible::registerAccessibleInterface(new MenuEntryAccessible(widget(), int(ids_.size()))));
        return QAccessible::accessibleInterface(ids_[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (qsizetype i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child) return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The first entry whose rectangle contains the point wins, so this also creates every
        // entry it passes.
        for (int i = 0; i < childCount(); ++i)
            if (child(i)->rect().contains(x, y)) return child(i);
        return nullptr;
    }

private:
    mutable QList<QAccessible::Id> ids_;
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    Q_UNUSED(className);
    // Returning null leaves the object to Qt's own interfaces.
    if (!object || !object->isWidgetType()) return nullptr;
    if (auto* b = qobject_cast<Btn*>(object)) return new BtnAccessible(b);
    if (auto* p = qobject_cast<Pgs*>(object)) return new PgsAccessible(p);
    if (auto* p = qobject_cast<Pie*>(object)) return new PieAccessible(p);
    if (auto* p = qobject_cast<PieCheckbox*>(object)) return new PieCheckboxAccessible(p);
    if (auto* m = qobject_cast<MenuBar*>(object)) return new MenuHostAccessible(m, QAccessible::MenuBar);
    if (auto* m = qobject_cast<frmMenu*>(object)) return new MenuHostAccessible(m, QAccessible::PopupMenu);
    return nullptr;
}

} // namespace

// Example: ratio 2, screen at (1920,0), rectangle at (2000,100) sized 50×20 gives (2080,200) sized
// 100×40. Points are scaled about the screen's corner, so the screen's own position stays fixed.
QRect DesktopPixels(const QWidget* widget, const QRect& global)
{
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1;
    // Unscaled screens and empty rectangles pass through unchanged.
    if (ratio == 1 || global.isNull()) return global;
    const QScreen* screen = widget->screen();
    // Without a screen, the scaling is taken about (0,0).
    const QPointF origin = screen ? QPointF(screen->geometry().topLeft()) : QPointF();
    return QRectF(origin + (QPointF(global.topLeft()) - origin) * ratio, QSizeF(global.size()) * ratio).toAlignedRect();
}

void InstallAccessibility()
{
    // Later calls, from any thread, do nothing, so the factory is never installed twice.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(Factory); });
}

} // namespace orlunde

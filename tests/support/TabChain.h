#pragma once
// What the keyboard reaches in a window: the controls Tab visits, in order, and the controls a
// person would use that Tab never visits (shown and enabled, yet taking no Tab focus). Each is
// named by its accessible name, else its text, else its class.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QSet>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

namespace vl::test {

struct TabChain {
    QStringList visits;        // in Tab order, from the window's first focus widget
    QStringList unreachable;   // controls Tab never visits
};

inline QString ControlName(QWidget* w)
{
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w)) {
        const QString name = face->text(QAccessible::Name);
        if (!name.isEmpty()) return name;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty())
        return QString(button->text()).remove(QLatin1Char('&'));
    return QString::fromLatin1(w->metaObject()->className());
}

inline bool IsControl(QWidget* w)
{
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabBar*>(w) ||
           w->inherits("orlunde::Btn");
}

// A part of another control (a view's header) is reached with that control.
inline bool PartOfAControl(QWidget* w)
{
    for (QWidget* up = w->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (IsControl(up)) return true;
    return false;
}

inline bool Usable(QWidget* w)
{
    return w->isVisibleTo(w->window()) && w->isEnabled();
}

inline TabChain WalkTabChain(QWidget* window)
{
    TabChain chain;
    QSet<QWidget*> visited;
    QWidget* w = window;
    do {
        w = w->nextInFocusChain();
        if (w != window && w->window() == window && Usable(w) && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy()) {
            visited.insert(w);
            chain.visits << ControlName(w);
        }
    } while (w != window);
    for (QWidget* child : window->findChildren<QWidget*>())
        if (child->window() == window && IsControl(child) && Usable(child) && !visited.contains(child) &&
            !(child->focusPolicy() & Qt::TabFocus) && !PartOfAControl(child))
            chain.unreachable << ControlName(child);
    return chain;
}

} // namespace vl::test

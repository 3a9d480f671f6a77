/*
 * Supplies the widgets and helpers of the report's side panels. PanelSurface paints a vertical
 * gradient and gives its children a light caption colour through its palette. ElidedLabel draws
 * its own text on one line, elided in the middle at its present width, and shows the whole text as
 * a tool tip only when the text is cut. The label helpers set the control font, and value colours
 * go through the WindowText palette role, which ElidedLabel's painting reads.
 */
#include "report/PanelLook.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QToolTip>

#include "controls/Canvas.h"

namespace vl::report {

namespace {
const QColor kCaption(206, 218, 236);
const QColor kTop(24, 44, 88), kBottom(18, 82, 104);
} // namespace

PanelSurface::PanelSurface(QWidget* parent) : QWidget(parent)
{
    setFont(orlunde::ControlFont());
    QPalette p = palette();
    // Children that set no WindowText colour of their own take this one through Qt's palette
    // propagation.
    p.setColor(QPalette::WindowText, kCaption);
    setPalette(p);
}

void PanelSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The gradient spans the widget's full height and is rebuilt at each paint, so it follows
    // resizes.
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, kTop);
    shade.setColorAt(1, kBottom);
    p.fillRect(rect(), shade);
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setFont(orlunde::ControlFont());
    // The column decides the width; the text adapts to it, never the other way round.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString ElidedLabel::ShownText() const
{
    // Painting and the tool tip test both use this, so the tool tip appears exactly when the drawn
    // text differs from text().
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Lets the layout shrink the label to one character on either side of an ellipsis; the height
    // stays QLabel's.
    return {fontMetrics().horizontalAdvance(QStringLiteral("W\u2026W")), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    // Drawn here rather than by QLabel, so text() stays whole while only the drawn copy is elided.
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownText());
}

bool ElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // Only a value that does not show whole has one.
        const auto* help = static_cast<QHelpEvent*>(event);
        if (ShownText() != text()) QToolTip::showText(help->globalPos(), text(), this);
        else QToolTip::hideText();
        // The event is consumed so the base class does not handle it as well.
        return true;
    }
    return QLabel::event(event);
}

QLabel* CaptionLabel(const QString& text, QWidget* parent, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setFont(orlunde::ControlFont(bold));
    return label;
}

QLabel* ValueLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(orlunde::ControlFont());
    // Selectable so the value can be copied with the mouse.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void SetValueColour(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QPalette DesktopPalette()
{
    // Set role by role: a palette taken as it is would still give way to the panel's.
    QPalette desktop = QApplication::palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::Window,
                                     QPalette::Button})
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            desktop.setColor(group, role, QApplication::palette().color(group, role));
    return desktop;
}

QGroupBox* PanelFrame(const QString& title, QWidget* parent)
{
    auto* frame = new QGroupBox(title, parent);
    frame->setFont(orlunde::ControlFont(true));
    frame->setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid rgba(206,218,236,90); border-radius: 3px;"
                                        " margin-top: 8px; padding-top: 6px; color: #cedaec; }"
                                        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"));
    return frame;
}

} // namespace vl::report

#include "report/PanelLook.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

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
    p.setColor(QPalette::WindowText, kCaption);
    setPalette(p);
}

void PanelSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, kTop);
    shade.setColorAt(1, kBottom);
    p.fillRect(rect(), shade);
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

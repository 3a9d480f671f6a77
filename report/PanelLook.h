#pragma once
// The look of the report's side panels: a dark surface under light captions, so the value
// labels can take the highlight colour setting (by default the highlight text colour, light on
// most desktops) and stay legible.

#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace vl::report {

class PanelSurface : public QWidget
{
public:
    explicit PanelSurface(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

QLabel* CaptionLabel(const QString& text, QWidget* parent, bool bold = false);
// A value label: its colour follows SetValueColour.
QLabel* ValueLabel(QWidget* parent);
void SetValueColour(QLabel* label, const QColor& colour);
QGroupBox* PanelFrame(const QString& title, QWidget* parent);
// The desktop's colours for the panel's tab strips, held against the panel's own.
QPalette DesktopPalette();

} // namespace vl::report

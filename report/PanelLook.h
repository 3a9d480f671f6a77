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

// A value that may be longer than its column (a path, a file name): one line, elided in the
// middle when it does not fit. text() and the accessible name keep the whole value, and so
// does the tool tip of an elided one. Its colour follows SetValueColour like a value label's.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    // The text as drawn at the label's present width.
    QString ShownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

QLabel* CaptionLabel(const QString& text, QWidget* parent, bool bold = false);
// A value label: its colour follows SetValueColour.
QLabel* ValueLabel(QWidget* parent);
void SetValueColour(QLabel* label, const QColor& colour);
QGroupBox* PanelFrame(const QString& title, QWidget* parent);
// The desktop's colours for the panel's tab strips, held against the panel's own.
QPalette DesktopPalette();

} // namespace vl::report

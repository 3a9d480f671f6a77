#pragma once
// The updater's progress bars: a red-yellow-green gradient under a cover panel.

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include <cstdint>

namespace vl::updater {

// A colour value of the suite (red in the low byte).
QColor ColourFromValue(uint32_t value);

// One-pixel vertical lines whose colour moves channel by channel from the left to the middle
// colour over the first half of the bar and from the middle to the right colour over the
// second.
void PaintGradient(QPainter& painter, const QRect& bar, uint32_t left, uint32_t middle, uint32_t right);

inline constexpr uint32_t kGradientRed = 255;
inline constexpr uint32_t kGradientYellow = 65535;
inline constexpr uint32_t kGradientGreen = 65280;

// A progress bar: the gradient, with a panel of RGB(162, 168, 192) covering what is not done.
class GradientBar : public QWidget {
public:
    explicit GradientBar(QWidget* parent = nullptr) : QWidget(parent) {}
    void SetPercent(int percent);
    int Percent() const { return percent_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int percent_ = 0;
};

} // namespace vl::updater

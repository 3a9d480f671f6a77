#pragma once
// The progress bar: a fixed three-colour gradient painted once for the bar's width, with a
// plain cover over the part not yet reached.

#include <QImage>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

#include "controls/Export.h"

namespace orlunde {

class ORLUNDE_EXPORT Pgs : public QWidget
{
    Q_OBJECT
public:
    explicit Pgs(QWidget* parent = nullptr);

    uint32_t Backcolor() const { return backcolor_; }
    void SetBackcolor(uint32_t color);
    uint32_t ForeColor1() const { return fore1_; }
    void SetForeColor1(uint32_t color);
    uint32_t ForeColorMid() const { return foreMid_; }
    void SetForeColorMid(uint32_t color);
    uint32_t ForeColor2() const { return fore2_; }
    void SetForeColor2(uint32_t color);

    double Min() const { return min_; }
    void SetMin(double value);
    double Max() const { return max_; }
    void SetMax(double value);
    double Progress() const { return progress_; }
    void SetProgress(double value);

    double Range() const { return max_ - min_; }
    int BarWidth() const { return barWidth_; }
    // The last drawn filled width in pixels; -1 before the first drawing.
    int FilledWidth() const { return filledWidth_; }
    // Paint events served so far (a value that did not move the cover causes none).
    int PaintCount() const { return paintCount_; }

    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

    QSize sizeHint() const override { return {200, 17}; }

signals:
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawGradient();
    void UpdateFilledWidth();

    uint32_t backcolor_ = 0;
    uint32_t fore1_ = 255;
    uint32_t foreMid_ = 8438015;
    uint32_t fore2_ = 65280;
    double min_ = 0, max_ = 100, progress_ = 0;
    int barWidth_ = 0;
    int filledWidth_ = -1;
    int paintCount_ = 0;
    QImage gradient_;
};

} // namespace orlunde

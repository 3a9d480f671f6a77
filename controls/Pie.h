#pragma once
// A three-dimensional pie chart: an elliptical disc seen at an angle with its front rim,
// divided into slices given as percentages; reports the slice under the mouse.

#include <QImage>
#include <QList>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "controls/Export.h"

namespace orlunde {

class ORLUNDE_EXPORT Pie : public QWidget
{
    Q_OBJECT
public:
    struct Slice {
        int start = 0;   // percentage positions on the circle, 0 to 100
        int end = 0;
    };
    using ErrorReporter = std::function<void(const QString& title, const QString& text)>;

    explicit Pie(QWidget* parent = nullptr);

    // Draws the chart; slices follow each other around the circle in the order given.
    void CreatePie(const QList<int>& perc, int Width, int Height, int Length, bool noshow = false);
    // The first call after creation or ClearColors starts a new palette.
    void NewColor(uint32_t FaceColor);
    void ClearColors();

    int PieChartWidth() const { return width_; }
    int PieChartHeight() const { return height_; }
    int PieChartLength() const { return length_; }
    uint32_t Backcolor() const { return backcolor_; }
    void SetBackcolor(uint32_t color);

    const QList<uint32_t>& FaceColors() const { return faces_; }
    const QList<uint32_t>& SideColors() const { return sides_; }
    const QList<Slice>& Slices() const { return slices_; }
    // The slice under a point of the control, -1 for none.
    int HitTest(QPoint at) const;
    QImage Chart() const { return chart_; }
    QImage HitMap() const { return hitMap_; }

    // Where the over-100 error goes; the default is the platform's message box.
    static void SetErrorReporter(ErrorReporter reporter);

signals:
    void MouseOverPiePiece(int Index, int Button, float x, float y);
    void MouseDownPiePiece(int Index, int Button, float x, float y);
    void MouseUpPiePiece(int Index, int Button, float x, float y);
    void MouseOutPiePiece(int Index, int Button, float x, float y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor FaceOf(int index) const;
    QColor SideOf(int index) const;
    // The chart drawn for a screen of that pixel ratio.
    QImage Render(qreal pixelRatio) const;

    QList<uint32_t> faces_, sides_;
    bool customPalette_ = false;
    uint32_t backcolor_ = 0xFFFFFF;
    int width_ = 0, height_ = 0, length_ = 0;
    QList<Slice> slices_;
    QImage chart_;
    QImage sharp_;   // the chart at the screen's pixel ratio when that is not 1
    QImage hitMap_;
};

} // namespace orlunde

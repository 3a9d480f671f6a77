#pragma once
// Text drawn twice for an embossed or shadowed look: the front text, and a copy one pixel
// right and down behind it.

#include <QColor>
#include <QWidget>

namespace vl {

class EmbossedLabel : public QWidget
{
    Q_OBJECT
public:
    EmbossedLabel(QColor front, QColor behind, int alignment, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // Word-wraps at the label's width; the label's height follows the text.
    void SetWrapWidth(int width);
    int alignment() const { return alignment_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor front_, behind_;
    int alignment_;
    int wrapWidth_ = 0;
    QString text_;
};

} // namespace vl

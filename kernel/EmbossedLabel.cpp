#include "kernel/EmbossedLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace vl {

EmbossedLabel::EmbossedLabel(QColor front, QColor behind, int alignment, QWidget* parent)
    : QWidget(parent), front_(front), behind_(behind), alignment_(alignment)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EmbossedLabel::setText(const QString& text)
{
    text_ = text;
    if (wrapWidth_ > 0) SetWrapWidth(wrapWidth_);
    update();
}

void EmbossedLabel::SetWrapWidth(int width)
{
    wrapWidth_ = width;
    const QRect bounds = QFontMetrics(font()).boundingRect(QRect(0, 0, width, 100000),
                                                           alignment_ | Qt::TextWordWrap, text_.isEmpty() ? QStringLiteral(" ") : text_);
    // One pixel more each way for the copy behind.
    resize(width + 1, bounds.height() + 1);
}

void EmbossedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    const int flags = alignment_ | (wrapWidth_ > 0 ? Qt::TextWordWrap : 0);
    const QRect box = rect().adjusted(0, 0, -1, -1);
    p.setPen(behind_);
    p.drawText(box.translated(1, 1), flags, text_);
    p.setPen(front_);
    p.drawText(box, flags, text_);
}

} // namespace vl

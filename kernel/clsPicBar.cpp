#include "kernel/clsPicBar.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace vl {

void clsPicBar::SetPicBox(QLabel* box)
{
    box_ = box;
    // The picture is drawn at its own size, in pixels, and stays between steps.
    if (box_) box_->setScaledContents(false);
}

void clsPicBar::BGScroll()
{
    if (!box_) return;
    const QImage current = box_->pixmap().toImage();
    const int w = current.width();
    if (w <= 0 || Incrementor <= 0) return;
    const int d = Incrementor % w;
    if (d == 0) return;
    QImage next(current.size(), current.format());
    next.fill(Qt::transparent);
    {
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        if (PicDir == 1) {
            p.drawImage(d, 0, current);
            // The rightmost columns come round to the left edge.
            p.drawImage(0, 0, current, w - d, 0, d, current.height());
        } else {
            p.drawImage(-d, 0, current);
            p.drawImage(w - d, 0, current, 0, 0, d, current.height());
        }
    }
    box_->setPixmap(QPixmap::fromImage(next));
}

} // namespace vl

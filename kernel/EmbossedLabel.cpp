/*
 * Draws a label's text twice: first a copy in the behind colour, one pixel right and down, then
 * the front text. Screen readers see it as static text through an accessibility factory, which the
 * first label installs for the whole process. setText and SetWrapWidth keep the widget's size in
 * step with the text, and setText announces the new name to assistive tools.
 */
#include "kernel/EmbossedLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>
#include <mutex>

#include "controls/Accessible.h"

namespace vl {
namespace {

// A screen reader reads the label as text, the way it reads a plain label.
class EmbossedLabelAccessible : public QAccessibleWidget
{
public:
    explicit EmbossedLabelAccessible(EmbossedLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return static_cast<EmbossedLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QRect rect() const override { return orlunde::DesktopPixels(widget(), QAccessibleWidget::rect()); }
};

QAccessibleInterface* EmbossedLabelFactory(const QString&, QObject* object)
{
    // Returning null for any other object lets Qt go on to its other factories.
    if (auto* label = qobject_cast<EmbossedLabel*>(object)) return new EmbossedLabelAccessible(label);
    return nullptr;
}

} // namespace

EmbossedLabel::EmbossedLabel(QColor front, QColor behind, int alignment, QWidget* parent)
    : QWidget(parent), front_(front), behind_(behind), alignment_(alignment)
{
    // Clicks pass through to the widget underneath, so the label never takes them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The factory serves every label, so it is installed only once, when the first label is built.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(EmbossedLabelFactory); });
}

void EmbossedLabel::setText(const QString& text)
{
    text_ = text;
    // A wrapped label is measured again, so its height follows the new text; an unwrapped label
    // keeps its size.
    if (wrapWidth_ > 0) SetWrapWidth(wrapWidth_);
    update();
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

void EmbossedLabel::SetWrapWidth(int width)
{
    wrapWidth_ = width;
    // The 100000-pixel-tall box lets the height grow with the wrapped lines. An empty text is
    // measured as one space, so the label keeps one line's height.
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
    // The box is one pixel short at the right and bottom, so the copy shifted by (1,1) still fits
    // inside the widget.
    const QRect box = rect().adjusted(0, 0, -1, -1);
    p.setPen(behind_);
    p.drawText(box.translated(1, 1), flags, text_);
    p.setPen(front_);
    p.drawText(box, flags, text_);
}

} // namespace vl

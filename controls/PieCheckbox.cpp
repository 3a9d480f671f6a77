/*
 * Implements the legend entry beside the pie chart as a fixed 224 by 55 widget. A child check box
 * holds the on/off state, while the picture, title, percentage and information line are painted
 * directly with an outline so they read on any background. Each setter stores its value, repaints
 * and emits PropertyChanged with the property's name; only a user click on the box also emits
 * Click. ReadProperties and WriteProperties carry the state through a property bag, where an
 * absent key means the default.
 */
#include "controls/PieCheckbox.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLocale>
#include <QPainter>
#include <QPalette>

#include "controls/Accessible.h"
#include "controls/Canvas.h"
#include "controls/Caption.h"

namespace orlunde {

namespace {

// Eight black copies around the white text outline it, so it reads on any background.
void DrawOutlined(QPainter& p, const QRect& box, int flags, const QString& text)
{
    p.setPen(Qt::black);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0) p.drawText(box.translated(dx, dy), flags, text);
    p.setPen(Qt::white);
    p.drawText(box, flags, text);
}

} // namespace

PieCheckbox::PieCheckbox(QWidget* parent)
    : QWidget(parent), backcolor_(RefFromColor(QApplication::palette().color(QPalette::Button))),
      box_(new QCheckBox(this))
{
    InstallAccessibility();
    // The fixed size matches the painted layout: picture at the left, box at x 38, title from 58,
    // percentage right-aligned ending at 220, and the information line in the bottom row.
    setFixedSize(224, 55);
    setFont(ControlFont(true));
    box_->setGeometry(38, 3, 16, 16);
    box_->setChecked(true);
    // The value is copied before the signals, so Click handlers already read the new state;
    // setChecked in SetValue does not emit clicked, so a change made in code raises no Click.
    connect(box_, &QCheckBox::clicked, this, [this] {
        value_ = box_->isChecked();
        emit PropertyChanged(QStringLiteral("Value"));
        emit Click();
    });
}

void PieCheckbox::SetValue(bool value)
{
    value_ = value;
    box_->setChecked(value);
    QAccessible::State checked;
    checked.checked = true;
    QAccessibleStateChangeEvent changed(this, checked);
    QAccessible::updateAccessibility(&changed);
    emit PropertyChanged(QStringLiteral("Value"));
}

void PieCheckbox::SetTitle(const QString& title)
{
    title_ = title;
    // The box has the keyboard focus: a reader names it as it names the entry.
    box_->setAccessibleName(ParseCaption(title).shown);
    update();
    emit PropertyChanged(QStringLiteral("Title"));
}

void PieCheckbox::SetInfo(const QString& info)
{
    info_ = info;
    update();
    emit PropertyChanged(QStringLiteral("Info"));
}

void PieCheckbox::SetPercent(double percent)
{
    percent_ = percent;
    update();
    emit PropertyChanged(QStringLiteral("Percent"));
}

QString PieCheckbox::PercentText() const
{
    // A fixed-point number of four decimals, shown without trailing zeros.
    QString number = QLocale().toString(percent_, 'f', 4);
    const QString point = QLocale().decimalPoint();
    // Example: 12.5 gives "12.5000", then "12.5%"; 50 gives "50.0000", loses its zeros and then
    // the bare point, giving "50%". The check keeps the zeros of an integer part from being
    // stripped when no point appears.
    if (number.contains(point)) {
        while (number.endsWith(u'0')) number.chop(1);
        if (number.endsWith(point)) number.chop(point.size());
    }
    return number + u'%';
}

void PieCheckbox::SetPicture(const QImage& picture)
{
    picture_ = picture;
    update();
    emit PropertyChanged(QStringLiteral("Picture"));
}

void PieCheckbox::SetBackcolor(uint32_t color)
{
    backcolor_ = color;
    update();
    emit PropertyChanged(QStringLiteral("Backcolor"));
}

void PieCheckbox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorFromRef(backcolor_));
    if (!picture_.isNull()) p.drawImage(QRect(2, 2, 32, 32), picture_);
    p.setFont(font());
    DrawOutlined(p, QRect(58, 3, 120, 16), Qt::AlignLeft | Qt::AlignVCenter, title_);
    DrawOutlined(p, QRect(150, 3, 70, 16), Qt::AlignRight | Qt::AlignVCenter, PercentText());
    QFont plain = font();
    plain.setBold(false);
    p.setFont(plain);
    DrawOutlined(p, QRect(2, 36, 220, 16), Qt::AlignHCenter | Qt::AlignVCenter, info_);
}

void PieCheckbox::ReadProperties(const QVariantMap& bag)
{
    SetValue(bag.value(QStringLiteral("Value"), true).toBool());
    title_ = bag.value(QStringLiteral("Title")).toString();
    info_ = bag.value(QStringLiteral("Info")).toString();
    percent_ = bag.value(QStringLiteral("Percent"), 0.0).toDouble();
    picture_ = bag.value(QStringLiteral("Picture")).value<QImage>();
    backcolor_ = bag.value(QStringLiteral("BackColor"), RefFromColor(QApplication::palette().color(QPalette::Button))).toUInt();
    update();
}

QVariantMap PieCheckbox::WriteProperties() const
{
    QVariantMap bag;
    // Only values that differ from the defaults ReadProperties falls back to are written, so
    // reading the bag back restores the same state.
    if (!value_) bag.insert(QStringLiteral("Value"), false);
    if (!title_.isEmpty()) bag.insert(QStringLiteral("Title"), title_);
    if (!info_.isEmpty()) bag.insert(QStringLiteral("Info"), info_);
    if (percent_ != 0) bag.insert(QStringLiteral("Percent"), percent_);
    if (!picture_.isNull()) bag.insert(QStringLiteral("Picture"), picture_);
    // The background is always written with its current value.
    bag.insert(QStringLiteral("BackColor"), backcolor_);
    return bag;
}

} // namespace orlunde

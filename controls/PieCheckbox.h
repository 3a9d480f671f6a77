#pragma once
// The legend entry that goes with the pie chart: picture, check box, title, percentage and an
// information line, in white text outlined in black.

#include <QImage>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>

#include "controls/Export.h"

class QCheckBox;

namespace orlunde {

class ORLUNDE_EXPORT PieCheckbox : public QWidget
{
    Q_OBJECT
public:
    explicit PieCheckbox(QWidget* parent = nullptr);

    bool Value() const { return value_; }
    void SetValue(bool value);
    QString Title() const { return title_; }
    void SetTitle(const QString& title);
    QString Info() const { return info_; }
    void SetInfo(const QString& info);
    double Percent() const { return percent_; }
    void SetPercent(double percent);
    QString PercentText() const;
    QImage Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    uint32_t Backcolor() const { return backcolor_; }
    void SetBackcolor(uint32_t color);

    QCheckBox* CheckBox() const { return box_; }

    void ReadProperties(const QVariantMap& bag);
    QVariantMap WriteProperties() const;

signals:
    void Click();
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool value_ = true;
    QString title_, info_;
    double percent_ = 0;
    QImage picture_;
    uint32_t backcolor_;
    QCheckBox* box_;
};

} // namespace orlunde

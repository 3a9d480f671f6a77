#pragma once
// The report's status bar: panel 1 the tag summary, panel 2 the selected file's safety
// percentage. The two pictures that sit over its ends belong to the window's layout.

#include <QLabel>
#include <QWidget>

namespace vl::report {

class ReportStatusBar : public QWidget
{
public:
    explicit ReportStatusBar(QWidget* parent = nullptr);

    QLabel* Panel(int n) const { return n == 1 ? panel1_ : panel2_; }
    // Panel 2 ends where the window's right-hand picture starts it; the rest is panel 1.
    void SetPanel2Left(int x);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* panel1_;
    QLabel* panel2_;
    int panel2Left_ = 0;
};

} // namespace vl::report

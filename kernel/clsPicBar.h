#pragma once
// A picture strip that scrolls sideways with wrap-around, one step at a time.

#include <QLabel>
#include <QPointer>
#include <cstdint>

namespace vl {

class clsPicBar
{
public:
    // The strip: a label showing a picture; each step replaces its picture.
    void SetPicBox(QLabel* box);
    QLabel* PicBox() const { return box_; }

    int32_t PicDir = 1;        // 1 scrolls to the right, any other value to the left
    int16_t Incrementor = 0;   // pixels per step
    bool ReDraw = false;       // kept for hosts; no step uses it

    // One animation step.
    void BGScroll();

private:
    QPointer<QLabel> box_;
};

} // namespace vl

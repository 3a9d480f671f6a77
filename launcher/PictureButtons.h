#pragma once
// The shaped picture buttons of the launcher's window ("Continue", "Download", "Exit"): three
// images (normal, highlighted, pressed) whose key-coloured pixels lie outside the button.
// Which button is highlighted, and whether a click acts, is decided here from the pixel under
// the pointer; the window only draws the image each button's state names.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <vector>

namespace vl {

enum class PictureState { Normal, Highlighted, Pressed };

// Every pure red pixel (255, 0, 0) becomes the key colour, so the corners take the window's.
QImage PrepareButtonImage(const QImage& image, QRgb key);

// True when the pixel under `point` is part of the button: inside the image and not the key.
bool InsideShape(const QImage& prepared, QPoint point, QRgb key);

class PictureButtons {
public:
    explicit PictureButtons(int count) : states_(size_t(count), PictureState::Normal) {}

    // The pointer moves over a button (its picture or its caption, which counts as inside):
    // inside its shape it becomes the only highlighted one, outside it returns to normal.
    void MoveOver(int button, bool insideShape);
    // The pointer moves over the window, a page or a text: all buttons return to normal.
    void MoveOverBackground();
    // A click acts only on a highlighted button: true when the window is to show the pressed
    // image for kPressedSeconds and then run the button's action.
    bool Click(int button);
    // After the action ("Continue" returns every button to normal).
    void Released() { MoveOverBackground(); }

    PictureState State(int button) const { return states_.at(size_t(button)); }

    static constexpr double kPressedSeconds = 0.2;

private:
    std::vector<PictureState> states_;
};

} // namespace vl

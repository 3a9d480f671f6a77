#pragma once
// Where the parts of the Scan Report window go, in pixels at 96 dots per inch (the window
// system scales them with the screen).
//
// The rules measure the window as a classic framed window with a menu row: its outer size.
// Here the menu bar is a control at the top of the client area, 25 pixels high, and the outer
// size the rules see is the client size plus the frame they assume: 8 pixels wide (two
// borders), 22 pixels high (title bar and borders, less the menu bar that moved inside). So the
// tree starts right under the menu bar and ends one pixel above the status bar, or one pixel
// above the bottom when the bar is hidden, as the rules intend.

namespace vl {
class SettingsStore;
}

namespace vl::report {

struct LayoutRect {
    int x = 0, y = 0, width = 0, height = 0;
    int Bottom() const { return y + height; }   // the first row below
    bool operator==(const LayoutRect&) const = default;
};

inline constexpr int kMenuBarHeight = 25;
inline constexpr int kSidePanelWidth = 321;
inline constexpr int kStatusBarHeight = 24;
inline constexpr int kStatusPictureSize = 16;
inline constexpr int kFrameWidth = 8;
inline constexpr int kFrameHeight = 22;
inline constexpr int kMinOuterWidth = 648;
inline constexpr int kMinOuterHeight = 474;

struct ReportLayout {
    int outerWidth = 0, outerHeight = 0;   // what the rules measure
    LayoutRect tree;
    LayoutRect results;      // picResults, shown for the root
    LayoutRect details;      // picKeyTab
    LayoutRect cover;        // picStartup, over the tree area across the whole width
    LayoutRect statusBar;    // empty while hidden
    LayoutRect leftPicture, rightPicture;
};

// The smallest client size; a smaller one is set back to it.
int MinimumClientWidth();
int MinimumClientHeight();

// The layout for a client area (each side at least its minimum).
ReportLayout LayOutReport(int clientWidth, int clientHeight, bool statusBarVisible,
                          int statusBarHeight = kStatusBarHeight);

// The legend's place when none was saved: the bottom-right corner of the screen area.
struct LayoutPoint {
    int x = 0, y = 0;
    bool operator==(const LayoutPoint&) const = default;
};
LayoutPoint DefaultLegendPosition(const LayoutRect& screenArea, int legendWidth, int legendHeight);

// The legend's place: the one saved in "hwndLegendLeft" and "hwndLegendTop" (in twips, 15 to the
// pixel), moved back onto the screen area when it lies partly off it (a screen that has gone);
// the default place when none was saved.
LayoutPoint LegendPosition(const SettingsStore& store, const LayoutRect& screenArea, int legendWidth,
                           int legendHeight);
void SaveLegendPosition(SettingsStore& store, LayoutPoint position);

} // namespace vl::report

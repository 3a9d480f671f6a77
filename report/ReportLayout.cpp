/*
 * Turns a client size into the rectangles of the report window's parts, and reads and writes the
 * legend position in the settings. The client size is first raised to its minimum, then widened to
 * the outer size the rules measure. The tree, the side panels, the cover and the status bar are
 * placed from that outer size.
 */
#include "report/ReportLayout.h"

#include <algorithm>
#include <cmath>

#include "kernel/KernelSettings.h"
#include "kernel/SettingsStore.h"

namespace vl::report {

namespace {
constexpr int kTreeLeft = 2;
constexpr int kPanelRightMargin = 4;
constexpr int kLeftPictureLeft = 4;
constexpr int kTwipsPerPixel = 15;
} // namespace

int MinimumClientWidth()
{
    return kMinOuterWidth - kFrameWidth;
}

int MinimumClientHeight()
{
    return kMinOuterHeight - kFrameHeight;
}

ReportLayout LayOutReport(int clientWidth, int clientHeight, bool statusBarVisible, int statusBarHeight)
{
    // At the minimum, a 640 by 452 client gives an outer size of 648 by 474. With a 24-pixel bar,
    // treeWidth is 319 and treeHeight is 402, so the tree is {2, 25, 317, 402}, ending at row 427
    // just above the status bar at row 428.
    clientWidth = std::max(clientWidth, MinimumClientWidth());
    clientHeight = std::max(clientHeight, MinimumClientHeight());
    ReportLayout l;
    l.outerWidth = clientWidth + kFrameWidth;
    l.outerHeight = clientHeight + kFrameHeight;
    const int bar = statusBarVisible ? statusBarHeight : 0;

    const int treeWidth = l.outerWidth - kSidePanelWidth - 8;
    const int treeHeight = l.outerHeight - bar - 48;
    l.tree = {kTreeLeft, kMenuBarHeight, treeWidth - kTreeLeft, treeHeight};
    const int resultsLeft = treeWidth + 5;
    const int detailsLeft = treeWidth + 13;
    // Both side panels run to four pixels short of the client's right edge; at the minimum the
    // results panel starts at 324 (width 312) and the details panel at 332 (width 304).
    l.results = {resultsLeft, kMenuBarHeight, clientWidth - kPanelRightMargin - resultsLeft, treeHeight};
    l.details = {detailsLeft, kMenuBarHeight, clientWidth - kPanelRightMargin - detailsLeft, treeHeight};
    l.cover = {0, kMenuBarHeight, clientWidth, treeHeight};
    if (statusBarVisible) {
        l.statusBar = {0, clientHeight - bar, clientWidth, bar};
        // The rules count from the top of their client area, which here starts below the menu bar.
        const int pictureTop = l.outerHeight - bar - 41 + kMenuBarHeight;
        l.leftPicture = {kLeftPictureLeft, pictureTop, kStatusPictureSize, kStatusPictureSize};
        l.rightPicture = {l.outerWidth - 82, pictureTop, kStatusPictureSize, kStatusPictureSize};
    }
    return l;
}

LayoutPoint DefaultLegendPosition(const LayoutRect& screenArea, int legendWidth, int legendHeight)
{
    return {screenArea.x + screenArea.width - legendWidth, screenArea.y + screenArea.height - legendHeight};
}

LayoutPoint LegendPosition(const SettingsStore& store, const LayoutRect& screenArea, int legendWidth,
                           int legendHeight)
{
    const auto left = RealFromText(ReadTextSetting(store, "hwndLegendLeft", ""));
    const auto top = RealFromText(ReadTextSetting(store, "hwndLegendTop", ""));
    // Missing, unparsable or non-finite values fall back to the default corner.
    if (!left || !top || !std::isfinite(*left) || !std::isfinite(*top))
        return DefaultLegendPosition(screenArea, legendWidth, legendHeight);
    // The clamp keeps a huge saved value within int range before rounding; 1500 twips becomes 100
    // pixels.
    const int x = int(std::lround(std::clamp(*left / kTwipsPerPixel, -1e6f, 1e6f)));
    const int y = int(std::lround(std::clamp(*top / kTwipsPerPixel, -1e6f, 1e6f)));
    // max(0, …) keeps right and bottom no smaller than the area's origin when the legend is larger
    // than the area, as std::clamp needs its low bound not above its high one.
    const int right = screenArea.x + std::max(0, screenArea.width - legendWidth);
    const int bottom = screenArea.y + std::max(0, screenArea.height - legendHeight);
    return {std::clamp(x, screenArea.x, right), std::clamp(y, screenArea.y, bottom)};
}

void SaveLegendPosition(SettingsStore& store, LayoutPoint position)
{
    WriteSetting(store, "hwndLegendLeft", RealText(float(position.x * kTwipsPerPixel)));
    WriteSetting(store, "hwndLegendTop", RealText(float(position.y * kTwipsPerPixel)));
}

} // namespace vl::report

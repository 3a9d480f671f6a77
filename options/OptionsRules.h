#pragma once
// The rules of the options window (frmOptions): the band bar's two markers and the range texts,
// the colour list, the additions to the exclusion list, and the window's working values with
// "&Okay"/"&Apply" (exclude.lst first, the settings only once it is written) and "&Cancel".
// The window draws these and forwards the user's moves.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/ExclusionList.h"

namespace vl {
class SettingsStore;
struct KernelSettings;
}

namespace vl::options {

// --- the band bar ---
inline constexpr int kBandBarWidth = 305;
inline constexpr int kMarkerGap = 16;                       // the markers never come closer
inline constexpr int kMarker2Last = kBandBarWidth - 18;     // 287
inline constexpr int kPixelsPerPercent = 3;                 // the bar width / 100, rounded

struct BandMarkers {
    int marker1 = 0;   // pixel positions on the bar
    int marker2 = 0;
};
// Where the markers stand for the two band limits.
BandMarkers MarkersFor(int fileRedValue, int fileAmberValue);
// A marker dragged by `movement` pixels from where it stood: its new position within its
// bounds. The band limit it stands for is position / kPixelsPerPercent.
int DragMarker1(int position, double movement, int marker2);
int DragMarker2(int position, double movement, int marker1);
inline int16_t LimitAt(int position) { return int16_t(position / kPixelsPerPercent); }

struct RangeTexts {
    std::string critical, caution, safe;
};
RangeTexts BandRangeTexts(int fileRedValue, int fileAmberValue);

// --- the colour list ---
enum class ColourItem { SystemDefault, Black, White, Red, Green, Blue, UserDefined };
inline constexpr const char* kColourItems[7] = {"System Default", "Black", "White", "Red", "Green", "Blue",
                                                "User Defined"};
inline constexpr int32_t kSystemHighlightText = int32_t(0x8000000Eu);

inline int32_t ColourOf(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

// What the colour controls show for a colour: the list item it selects when it is shown by the
// program, its three parts, and the colour of the sample box.
struct ColourShown {
    std::optional<ColourItem> item;   // System Default for a colour the sliders cannot show
    int red = 0, green = 0, blue = 0;
    int32_t colour = 0;
};
ColourShown ShowColour(int32_t colour);
// An item of the list chosen: the colour it stands for; none for "User Defined" (the colour stays
// and the sliders are enabled).
std::optional<int32_t> ColourOfItem(ColourItem item);

// --- the exclusion list ---
enum class ExclusionKind { File, Folder };
struct Exclusion {
    std::string path;
    ExclusionKind kind = ExclusionKind::File;
};

struct AddResult {
    enum class Outcome { Added, Ended, Refused, Duplicate } outcome = Outcome::Ended;
    std::string path;      // what is added (Added) or the normalised answer
    std::string message;   // for Refused and Duplicate
};
// "Add F&ile" with the input box's answer: an empty answer, or one of blanks only, ends it.
AddResult AddFile(const std::vector<Exclusion>& entries, std::string_view answer);
// "Add &Folder" with the folder chosen: an empty choice ends it.
AddResult AddFolder(const std::vector<Exclusion>& entries, std::string_view chosen);

// --- the window's working values ---
class OptionsModel {
public:
    // The values of the settings and the exclusion list of the program folder.
    OptionsModel(const KernelSettings& settings, std::string dataFolder);

    int32_t colour = 0;
    bool autoCategoryMark = true;
    int16_t fileRedValue = 40, fileAmberValue = 75;
    int16_t scanSpeed = 1;
    int16_t safeMinValue = 70;
    int16_t trashDays = 30;   // kept within kTrashDaysLowest..kTrashDaysHighest by Apply
    std::vector<Exclusion> exclusions;   // in the order shown and written

    // The exclusion list changed by the user since it was read.
    void ExclusionsChanged() { exclusionsChanged_ = true; }
    // exclude.lst could not be read whole; it is written back only once the user changes the list.
    bool ReadFailed() const { return readFailed_; }

    // "&Okay"/"&Apply": exclude.lst written anew, then the values into `settings` and the store.
    // False with the reason; nothing is saved then.
    bool Apply(KernelSettings& settings, SettingsStore& store, std::string& error);

private:
    std::string listPath_;
    bool readFailed_ = false;
    bool exclusionsChanged_ = false;
};

// The speed list's texts, by the value of "ScanSpeed".
inline constexpr const char* kScanSpeeds[5] = {
    "Slow Scan / Maximum System Performance", "Average Scan / Good System Performance",
    "Fast Scan / Okay System Performance", "Faster Scan / Minimal System Performance",
    "Fastest Scan / No System Performance"};

} // namespace vl::options

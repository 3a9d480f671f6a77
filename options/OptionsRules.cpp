/*
 * Holds the option window's rules: marker positions, range texts, colour mapping, checks on added
 * exclusions, and the working model. OptionsModel loads the settings and exclude.lst. It keeps its
 * edits in public fields. Apply writes the list first and saves the settings only after that write
 * succeeds. A failed read is remembered, so a partial list is not written over the file unless the
 * user edits it.
 */
#include "options/OptionsRules.h"

#include <algorithm>
#include <cmath>

#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "platform/Text.h"

namespace vl::options {

BandMarkers MarkersFor(int fileRedValue, int fileAmberValue)
{
    // Pixels per percent are 305/100. Red 40 gives lround(122.0) = 122, and amber 75 gives
    // lround(228.75) = 229.
    return {int(std::lround(kBandBarWidth / 100.0 * fileRedValue)),
            int(std::lround(kBandBarWidth / 100.0 * fileAmberValue))};
}

int DragMarker1(int position, double movement, int marker2)
{
    const int moved = int(std::lround(position + movement));
    // The minimum is applied before the maximum, so 0 wins if marker2 is below 16. With marker2
    // 229, position 200 and movement 40.4: lround gives 240, which is capped at 213.
    return std::max(0, std::min(moved, marker2 - kMarkerGap));
}

int DragMarker2(int position, double movement, int marker1)
{
    const int moved = int(std::lround(position + movement));
    // The maximum is applied last, so 287 wins if marker1 + 16 would pass it.
    return std::min(kMarker2Last, std::max(moved, marker1 + kMarkerGap));
}

RangeTexts BandRangeTexts(int red, int amber)
{
    // With red 40 and amber 75, the texts are "0% to 40%", "41% to 75%" and "76% to 100%".
    return {"0% to " + std::to_string(red) + "%", std::to_string(red + 1) + "% to " + std::to_string(amber) + "%",
            std::to_string(amber + 1) + "% to 100%"};
}

ColourShown ShowColour(int32_t colour)
{
    ColourShown shown;
    shown.colour = colour;
    // A system colour's parts are the system's: the sliders cannot show them.
    if (colour < 0 || colour > 0xFFFFFF) {
        shown.item = ColourItem::SystemDefault;
        return shown;
    }
    // The low byte is red and the high byte is blue, matching ColourOf. For example, 0xFF8040
    // gives red 64, green 128 and blue 255. The item is left unset for such a colour.
    shown.red = colour & 0xFF;
    shown.green = (colour >> 8) & 0xFF;
    shown.blue = (colour >> 16) & 0xFF;
    return shown;
}

std::optional<int32_t> ColourOfItem(ColourItem item)
{
    switch (item) {
    case ColourItem::SystemDefault: return kSystemHighlightText;
    case ColourItem::Black: return 0;
    // Each fixed colour follows the ColourOf layout; for example, Green is 256 * 255.
    case ColourItem::White: return 16777215;
    case ColourItem::Red: return 255;
    case ColourItem::Green: return 65280;
    case ColourItem::Blue: return 16711680;
    case ColourItem::UserDefined: return std::nullopt;
    }
    return std::nullopt;
}

namespace {

bool Listed(const std::vector<Exclusion>& entries, ExclusionKind kind, const std::string& path)
{
    // A match needs both the kind and the exact path. The same path can therefore appear once as a
    // file and once as a folder.
    return std::any_of(entries.begin(), entries.end(),
                       [&](const Exclusion& e) { return e.kind == kind && e.path == path; });
}

bool Blank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

AddResult AddFile(const std::vector<Exclusion>& entries, std::string_view answer)
{
    AddResult result;
    if (Blank(answer)) return result;
    // The answer is lowercased but, unlike AddFolder, not trimmed. A blank answer leaves the
    // outcome at Ended with an empty path.
    result.path = ToLower(answer);
    // The folder check comes first, so a folder is refused even if it is already listed.
    if (IsFolder(result.path)) {
        result.outcome = AddResult::Outcome::Refused;
        result.message = result.path + " is a folder.  Use Add Folder to add folders";
    } else if (Listed(entries, ExclusionKind::File, result.path)) {
        result.outcome = AddResult::Outcome::Duplicate;
        result.message = "That file already exists in the list!";
    } else {
        result.outcome = AddResult::Outcome::Added;
    }
    return result;
}

AddResult AddFolder(const std::vector<Exclusion>& entries, std::string_view chosen)
{
    AddResult result;
    if (Blank(chosen)) return result;
    // For example, " C:\Temp" becomes "c:\temp\", so it matches a stored folder line.
    result.path = ToLower(WithTrailingBackslash(Trimmed(chosen)));
    if (Listed(entries, ExclusionKind::Folder, result.path)) {
        result.outcome = AddResult::Outcome::Duplicate;
        result.message = "That folder already exists in the list!";
    } else {
        result.outcome = AddResult::Outcome::Added;
    }
    return result;
}

OptionsModel::OptionsModel(const KernelSettings& settings, std::string dataFolder)
    : colour(settings.HiColor), autoCategoryMark(settings.AutoCategoryMark), fileRedValue(settings.FileRedValue),
      fileAmberValue(settings.FileAmberValue), scanSpeed(settings.ScanSpeed), safeMinValue(settings.SafeMinValue),
      trashDays(settings.TrashDays),
      listPath_(ExclusionListPath(dataFolder))
{
    const ExclusionRead read = ReadExclusionLines(listPath_);
    readFailed_ = !read.error.empty();
    if (readFailed_) return;   // shown empty, and kept as it is on disk
    for (const ExclusionEntry& entry : ClassifyExclusions(read.lines)) {
        const ExclusionKind kind = entry.isFolder ? ExclusionKind::Folder : ExclusionKind::File;
        // Repeated lines of the same kind are dropped, keeping the first in file order.
        if (!Listed(exclusions, kind, entry.path)) exclusions.push_back({entry.path, kind});
    }
}

bool OptionsModel::Apply(KernelSettings& settings, SettingsStore& store, std::string& error)
{
    // This skips writing only when the read failed and the user has not edited the list. A failed
    // write returns before any setting changes.
    if (!readFailed_ || exclusionsChanged_) {
        std::vector<std::string> lines;
        for (const Exclusion& e : exclusions) lines.push_back(e.path);
        if (!WriteExclusionList(listPath_, lines, &error)) return false;
        // After a successful write the file matches the model, so later Apply calls always write.
        readFailed_ = false;
    }
    settings.HiColor = colour;
    settings.AutoCategoryMark = autoCategoryMark;
    settings.FileRedValue = fileRedValue;
    settings.FileAmberValue = fileAmberValue;
    settings.SafeMinValue = safeMinValue;
    settings.ScanSpeed = scanSpeed;
    settings.TrashDays = int16_t(std::clamp<int>(trashDays, kTrashDaysLowest, kTrashDaysHighest));
    return SaveSettings(store, settings, &error);
}

} // namespace vl::options

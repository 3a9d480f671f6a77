#pragma once
// How safe a found file is to delete, from 0 (keep it) to 100 (certainly waste): the average
// of the scans it meets, lowered by its attributes, then raised, lowered or voided by the
// safety checks. With `show` the explanation is kept as the safety tree of the side panel.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {
class ScanRegistry;
struct KernelSettings;
}

namespace vl::report {

// Rounds to the nearest integer, an exact half to the even one.
double RoundHalfEven(double value);

// The Free picture of a percentage: 11 Critical, 12 Caution, 13 Safe.
int16_t GetFileTagImage(int percent, const KernelSettings& settings);

struct SafetyTreeEntry {
    std::string key;
    std::string text;
    std::string parentKey;          // empty for the two roots
    int16_t picture = 0;
    int16_t selectedPicture = 0;    // 0: the same as picture
    std::optional<int16_t> tag;     // a scan or check number, -9..-7 for attributes
};

// The explanation of the last file evaluated with `show`: the roots "Problem" and "Safety"
// and their children in the order they were added; shown fully expanded.
class SafetyTree {
public:
    void Clear() { entries_.clear(); }
    void Add(SafetyTreeEntry entry) { entries_.push_back(std::move(entry)); }
    const std::vector<SafetyTreeEntry>& Entries() const { return entries_; }
    const SafetyTreeEntry* Find(std::string_view key) const;
    std::vector<const SafetyTreeEntry*> ChildrenOf(std::string_view parentKey) const;

private:
    std::vector<SafetyTreeEntry> entries_;
};

// What the Wizard page shows for a clicked safety tree entry.
struct SafetyEntryDetails {
    enum class Picture { None, AttributeIcon, CheckIcon, ScanIcon };
    Picture picture = Picture::None;
    std::string iconName;       // the check's or scan's icon (FindIcon), for CheckIcon and ScanIcon
    bool keepsText = false;     // attribute entries leave title and details as they were
    std::string title;
    std::string details;
};
inline constexpr std::string_view kNoSafetyItemText = "No item selected above.";
SafetyEntryDetails DetailsOf(const SafetyTreeEntry& entry, const ScanRegistry& registry);

class SafetyEvaluator {
public:
    SafetyEvaluator(const ScanRegistry& registry, const KernelSettings& settings)
        : registry_(registry), settings_(settings)
    {
    }

    // The percentage of the file at `filePath` (a full path as the report shows it). A file
    // that is gone, voided, or meets no scan at all gives 0. Percentages outside 0..100 that
    // damaged registry values could produce are clamped, since the report keys hold three digits.
    int16_t EvaluateSafety(std::string_view filePath, bool show);

    const SafetyTree& Tree() const { return tree_; }

private:
    const ScanRegistry& registry_;
    const KernelSettings& settings_;
    SafetyTree tree_;
};

} // namespace vl::report

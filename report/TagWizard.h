#pragma once
// The Tag Wizard's search ("&Begin"): Delete tags for files at or above the delete threshold,
// Lock tags at or below the lock threshold, and optionally Free tags for Delete-tagged files
// below it, over the whole report or one category or scan. The window collects the choices,
// shows the statistics and forwards "&Close"; the rules live here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vl {
class Messages;
class SettingsStore;
struct KernelSettings;
}

namespace vl::report {

class ScanReport;

// The choices of the wizard's pages.
struct TagWizardChoices {
    int16_t DeleteTag = 70;
    bool IsFree = false;
    bool IsLock = true;
    int16_t LockTag = 10;
    int16_t AttrR = 25, AttrS = 40, AttrH = 40;   // the attribute values: 0 voids
    bool IsAttrR = true, IsAttrS = true, IsAttrH = true;
    int32_t Scope = 1;                            // position of the chosen entry; 1 = whole report

    static TagWizardChoices FromSettings(const KernelSettings& settings);
};

// An item of the category list and the tree position it stands for.
struct ScopeItem {
    std::string text;
    int32_t position = 0;
};

// One attribute's controls (read-only, system or hidden) on the "File Attributes" page: its box,
// the "Void the safety of the file" and "Reduce the safety percentage of the file by:" choices
// and the slider. The window shows these fields and forwards the user's changes here.
struct AttributeControls {
    bool ticked = false;
    bool voidChosen = true;
    int slider = 0;
    int16_t value = 0;   // what "&Begin" saves: 0 voids, otherwise the reduction

    // Unticked, the attribute is left alone: both choices, the slider and its label are greyed.
    bool ChoicesEnabled() const { return ticked; }
    bool SliderEnabled() const { return ticked && !voidChosen; }

    void Tick(bool on) { ticked = on; }
    void ChooseVoid()
    {
        voidChosen = true;
        value = 0;
    }
    void ChooseReduce()
    {
        voidChosen = false;
        value = int16_t(slider);
    }
    // Moving the slider sets the value even while the void choice is selected.
    void MoveSlider(int position)
    {
        slider = position;
        value = int16_t(position);
    }
};
// As the window opens them. `defaultSlider`: 30 for read-only, 45 for system and hidden.
AttributeControls AttributeControlsFor(bool on, int16_t reduction, int defaultSlider);
inline constexpr int kReadOnlySliderDefault = 30, kSystemSliderDefault = 45, kHiddenSliderDefault = 45;

// The lock slider runs from 0 to one below the delete threshold.
inline int LockSliderMaximum(int deleteTag) { return deleteTag - 1; }
// A slider's value label.
inline std::string PercentLabel(int value) { return std::to_string(value) + "%"; }
// The category-list row that stands for a tree position; -1 when none does.
int ScopeRowOf(const std::vector<ScopeItem>& items, int32_t position);

// "All Category's", then every category that has entries, each followed by its scans.
std::vector<ScopeItem> WizardScopeList(const ScanReport& report);

struct TagWizardStatistics {
    int32_t deleteCount = 0, lockCount = 0, freeCount = 0;
    int64_t deleteBytes = 0, lockBytes = 0, freeBytes = 0;

    // The labels: "None" / "0Kb" before the first change, then the number and the size.
    static std::string CountLabel(int32_t count);
    static std::string SizeLabel(int32_t count, int64_t bytes);
};

class TagWizardView {
public:
    virtual ~TagWizardView() = default;
    virtual void StatisticsChanged(const TagWizardStatistics& /*statistics*/) {}
    virtual void StatusText(std::string_view /*text*/) {}
    // Pending window events run here; "&Close" may arrive.
    virtual void ProcessEvents() {}
};

class TagWizardSearch {
public:
    TagWizardSearch(ScanReport& report, KernelSettings& settings, SettingsStore* store, TagWizardView& view);

    // "&Begin": saves the choices as settings, then searches. False when it was cancelled.
    bool Begin(const TagWizardChoices& choices);
    // "&Close": during a search asks first; true when the window may close (a search then stops
    // at its next entry).
    bool Close(Messages& messages);

    bool Searching() const { return searching_; }
    const TagWizardStatistics& Statistics() const { return stats_; }

private:
    ScanReport& report_;
    KernelSettings& settings_;
    SettingsStore* store_;
    TagWizardView& view_;
    TagWizardStatistics stats_;
    bool searching_ = false;
    bool cancel_ = false;
};

} // namespace vl::report

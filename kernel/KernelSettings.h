#pragma once
// The user's choices that survive a restart, as one record, with the keys of the settings
// store. Application "Velmora Professional", section "Settings".

#include <cstdint>
#include <string_view>

#include "kernel/SettingsStore.h"

namespace vl {

inline constexpr std::string_view kSettingsApplication = "Velmora Professional";
inline constexpr std::string_view kSettingsSection = "Settings";

struct KernelSettings {
    int16_t DeleteTag = 70;
    bool IsFree = false;
    bool IsLock = true;
    int16_t LockTag = 10;
    int16_t AttrR = 25;
    int16_t AttrS = 40;
    int16_t AttrH = 40;
    bool IsAttrR = true;
    bool IsAttrS = true;
    bool IsAttrH = true;
    int16_t CreatedTime = 30;
    int16_t ModifiedTime = 30;
    int16_t AccessedTime = 60;
    int16_t CreatedValue = 0;
    int16_t ModifiedValue = 0;
    int16_t AccessedValue = 0;
    bool IsCreated = true;
    bool IsModified = true;
    bool IsAccessed = true;
    int16_t FileRedValue = 40;
    int16_t FileAmberValue = 75;
    int32_t HiColor = static_cast<int32_t>(0x8000000Eu);   // the highlight-text system colour
    bool ShowLegend = true;
    bool ShowStatusBar = true;
    int16_t ScanSpeed = 1;
    int16_t SafeMinValue = 70;
    int16_t DefaultDelete = 1;
    bool AutoCategoryMark = true;
    // Files trashed this many days ago or less stay in the Trash, where they can still be restored.
    int16_t TrashDays = 30;
};

// The thresholds of the Tag Wizard. A file at 0 % must not be deleted, so the delete threshold
// starts at 1; the lock threshold stays below the highest delete threshold.
inline constexpr int kDeleteTagLowest = 1, kDeleteTagHighest = 100;
inline constexpr int kLockTagLowest = 0, kLockTagHighest = 99;
inline constexpr int kTrashDaysLowest = 1, kTrashDaysHighest = 3650;

// Reads the 29 keys of the record, each with its default when absent or not convertible. A
// threshold outside its range is taken as the nearest value inside it.
void LoadSettings(const SettingsStore& store, KernelSettings& settings);
// Writes 27 keys in one go: all but "ShowLegend" and "ShowStatusBar", which their menu
// commands write alone.
bool SaveSettings(SettingsStore& store, const KernelSettings& settings, std::string* error = nullptr);

// One key of the settings section, read with its default.
bool ReadFlagSetting(const SettingsStore& store, std::string_view key, bool fallback);
int16_t ReadIntegerSetting(const SettingsStore& store, std::string_view key, int16_t fallback);
std::string ReadTextSetting(const SettingsStore& store, std::string_view key, std::string_view fallback);
bool WriteSetting(SettingsStore& store, std::string_view key, std::string_view value, std::string* error = nullptr);

// Safety bands of a percentage.
enum class SafetyBand { Critical, Caution, Safe };
SafetyBand BandOf(int percent, const KernelSettings& settings);

} // namespace vl

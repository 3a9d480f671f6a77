/*
 * Maps each KernelSettings member to its store key through one table, so loading, saving and range
 * clamping walk the same list. LoadSettings reads every table row from the settings section,
 * converts the text by the member's type and falls back to the member's default; SaveSettings
 * writes the rows marked saved in one SetMany call. The single-key readers and writer reach the
 * same section without the table, and BandOf sorts a percentage by the two file thresholds.
 */
#include "kernel/KernelSettings.h"

#include <algorithm>
#include <cstdint>
#include <variant>
#include <vector>

namespace vl {
namespace {

using FieldRef = std::variant<bool KernelSettings::*, int16_t KernelSettings::*, int32_t KernelSettings::*>;

// One row of the key table: the store key, a pointer to the member it fills, and bounds that only
// number members use.
struct Field {
    const char* key;
    FieldRef field;
    bool saved;   // written by SaveSettings
    int lowest = INT32_MIN, highest = INT32_MAX;   // a number outside is taken as the nearest inside
};

// The main key table in its order.
const std::vector<Field>& Fields()
{
    // Built once on first use; its order is the order in which SaveSettings hands the values to
    // the store.
    static const std::vector<Field> fields = {
        {"DeleteTag", &KernelSettings::DeleteTag, true, kDeleteTagLowest, kDeleteTagHighest},
        {"IsFree", &KernelSettings::IsFree, true},
        {"IsLock", &KernelSettings::IsLock, true},
        {"LockTag", &KernelSettings::LockTag, true, kLockTagLowest, kLockTagHighest},
        {"AttrR", &KernelSettings::AttrR, true},
        {"AttrS", &KernelSettings::AttrS, true},
        {"AttrH", &KernelSettings::AttrH, true},
        {"IsAttrR", &KernelSettings::IsAttrR, true},
        {"IsAttrS", &KernelSettings::IsAttrS, true},
        {"IsAttrH", &KernelSettings::IsAttrH, true},
        {"CreatedTime", &KernelSettings::CreatedTime, true},
        {"ModifiedTime", &KernelSettings::ModifiedTime, true},
        {"AccessedTime", &KernelSettings::AccessedTime, true},
        {"CreatedValue", &KernelSettings::CreatedValue, true},
        {"ModifiedValue", &KernelSettings::ModifiedValue, true},
        {"AccessedValue", &KernelSettings::AccessedValue, true},
        {"IsCreated", &KernelSettings::IsCreated, true},
        {"IsModified", &KernelSettings::IsModified, true},
        {"IsAccessed", &KernelSettings::IsAccessed, true},
        {"FileRedValue", &KernelSettings::FileRedValue, true},
        {"FileAmberValue", &KernelSettings::FileAmberValue, true},
        {"HiColor", &KernelSettings::HiColor, true},
        {"ShowLegend", &KernelSettings::ShowLegend, false},
        {"ShowStatusBar", &KernelSettings::ShowStatusBar, false},
        {"ScanSpeed", &KernelSettings::ScanSpeed, true},
        {"SafeMinValue", &KernelSettings::SafeMinValue, true},
        {"DefaultDelete", &KernelSettings::DefaultDelete, true},
        {"AutoCategoryMark", &KernelSettings::AutoCategoryMark, true},
        {"TrashDays", &KernelSettings::TrashDays, true, kTrashDaysLowest, kTrashDaysHighest},
    };
    return fields;
}

std::optional<std::string> Stored(const SettingsStore& store, std::string_view key)
{
    return store.Get(kSettingsApplication, kSettingsSection, key);
}

} // namespace

void LoadSettings(const SettingsStore& store, KernelSettings& settings)
{
    // A fresh record supplies each member's default, so a missing key resets the member rather
    // than keeping what the caller passed in.
    const KernelSettings defaults;
    for (const Field& f : Fields()) {
        auto text = Stored(store, f.key);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(settings.*member)>;
                std::optional<T> value;
                if (text) {
                    // The member type picks the converter, so a text beyond the type's range gives
                    // no value: for DeleteTag, "0" is clamped to 1 and "500" to 100, but "40000"
                    // does not fit int16_t and falls back to 70.
                    if constexpr (std::is_same_v<T, bool>) value = FlagFromText(*text);
                    else if constexpr (std::is_same_v<T, int16_t>) value = IntegerFromText(*text);
                    else value = LongFromText(*text);
                }
                // Flags have no range; number rows without bounds use the full int32_t range,
                // which leaves their values unchanged.
                if constexpr (!std::is_same_v<T, bool>)
                    if (value) value = T(std::clamp<int32_t>(*value, f.lowest, f.highest));
                settings.*member = value.value_or(defaults.*member);
            },
            f.field);
    }
}

bool SaveSettings(SettingsStore& store, const KernelSettings& settings, std::string* error)
{
    std::vector<std::pair<std::string, std::string>> values;
    for (const Field& f : Fields()) {
        if (!f.saved) continue;
        std::visit(
            [&](auto member) {
                const auto& v = settings.*member;
                // Flags go out as "True" or "False" and numbers as signed decimals; the default
                // HiColor, for instance, is written as -2147483634, which LongFromText reads back
                // to the same bits.
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, bool>)
                    values.emplace_back(f.key, FlagText(v));
                else
                    values.emplace_back(f.key, std::to_string(v));
            },
            f.field);
    }
    // All keys go in one rewrite; when the store cannot be read, nothing is written and the reason
    // lands in error.
    return store.SetMany(kSettingsApplication, kSettingsSection, values, error);
}

bool ReadFlagSetting(const SettingsStore& store, std::string_view key, bool fallback)
{
    auto text = Stored(store, key);
    // Unlike LoadSettings, these readers apply no range clamp: an absent key or unconvertible text
    // gives the fallback.
    return text ? FlagFromText(*text).value_or(fallback) : fallback;
}

int16_t ReadIntegerSetting(const SettingsStore& store, std::string_view key, int16_t fallback)
{
    auto text = Stored(store, key);
    return text ? IntegerFromText(*text).value_or(fallback) : fallback;
}

std::string ReadTextSetting(const SettingsStore& store, std::string_view key, std::string_view fallback)
{
    return Stored(store, key).value_or(std::string(fallback));
}

bool WriteSetting(SettingsStore& store, std::string_view key, std::string_view value, std::string* error)
{
    return store.Set(kSettingsApplication, kSettingsSection, key, value, error);
}

SafetyBand BandOf(int percent, const KernelSettings& settings)
{
    // With the defaults 40 and 75, a percentage of 40 or less is Critical, 41 to 75 is Caution,
    // and 76 or more is Safe.
    if (percent <= settings.FileRedValue) return SafetyBand::Critical;
    if (percent > settings.FileAmberValue) return SafetyBand::Safe;
    return SafetyBand::Caution;
}

} // namespace vl

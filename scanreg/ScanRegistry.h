#pragma once
// The scan registry in memory: categories, scans, safety checks and icons as read from
// "vlpro.dat" and "vlreg.dat", put in their working order by InitOrder.
//
// Every table is 1-based and keeps an entry 0 that belongs to no record: the loader reads
// discarded scan bodies into it and InitOrder uses it as the free slot while it re-orders.
// The same holds for the split lists of an entry (Names, Locations, FileNames,
// ContentStrings and their lengths): index 0 is working space, the parts are 1 to Count.
// Out-of-range indexes throw std::out_of_range, so a bad index in a data file ends in the
// guarded routine's crash report instead of reading stray memory.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

namespace vl {

// A table with entry 0 as working space and records at 1 to Count().
template <class T>
class RegistryTable {
public:
    RegistryTable() : items_(1) {}

    int Count() const { return static_cast<int>(items_.size()) - 1; }
    T& operator[](int index) { return items_.at(Checked(index)); }
    const T& operator[](int index) const { return items_.at(Checked(index)); }

    // Appends a record and returns its index.
    int Append(T item)
    {
        items_.push_back(std::move(item));
        return Count();
    }
    // Back to entry 0 alone, itself reset.
    void Clear() { items_.assign(1, T{}); }

private:
    static size_t Checked(int index)
    {
        if (index < 0) throw std::out_of_range("registry table index below 0");
        return static_cast<size_t>(index);
    }
    std::vector<T> items_;
};

// Flags with indexes First() to Last(); anything outside throws std::out_of_range.
class FlagList {
public:
    FlagList() = default;
    FlagList(int first, int last) : first_(first), flags_(last >= first ? static_cast<size_t>(last - first + 1) : 0) {}

    int First() const { return first_; }
    int Last() const { return first_ + static_cast<int>(flags_.size()) - 1; }
    bool operator[](int index) const { return flags_.at(Offset(index)); }
    void Set(int index, bool value) { flags_.at(Offset(index)) = value; }
    // Calls visit(index) for each flag that is set, lowest index first.
    template <typename Visit>
    void ForEachSet(Visit&& visit) const
    {
        for (size_t i = 0; i < flags_.size(); ++i)
            if (flags_[i]) visit(first_ + static_cast<int>(i));
    }

    bool operator==(const FlagList&) const = default;

private:
    size_t Offset(int index) const
    {
        if (index < first_) throw std::out_of_range("flag index below the list");
        return static_cast<size_t>(index - first_);
    }
    int first_ = 0;
    // One bit a flag: every scan carries OverrideSlots of them, up to 32768.
    std::vector<bool> flags_;
};

// Indexes of ScanDef::MatchFlags: every test whose flag is set must hold. Of the name tests
// (2 to 5) the first set one applies; of the size tests the order is 8, 6, 7.
struct ScanMatch {
    enum Index : int {
        MatchLocation = 0,       // folder equals a ScanLocations entry (or lies below it, IncludeSubfolders)
        MatchUserFolder = 1,     // the same with the user's folder Locations(1); only while Active
        MatchName = 2,           // upper-cased name equals one of Names
        MatchExtension = 3,      // text after the last "." (upper-cased, empty without ".") equals one of Names
        MatchNamePrefix = 4,     // name starts with one of Names
        MatchNameContains = 5,   // name contains one of Names
        MatchSizeAbove = 6,      // size > SizeValue
        MatchSizeBelow = 7,      // size < SizeValue
        MatchSizeEqual = 8,      // size == SizeValue (taken before 6 and 7)
        MatchContent = 9,        // bytes at ContentOffset equal ContentSignature
    };
    static constexpr int kCount = 10;
};

// Indexes of SafetyCheck::MatchFlags.
struct CheckMatch {
    enum Index : int {
        MatchExtension = 0,          // extension equals one of FileNames (only when flag 1 is not set)
        MatchName = 1,               // name equals one of FileNames
        MatchLocation = 2,           // folder equals one of Locations (starts with one, IncludeSubfolders)
        MatchLocationContains = 3,   // folder contains one of Locations (only when flag 2 is not set)
        MatchContent = 4,            // first 5120 bytes contain one of ContentStrings
    };
    static constexpr int kCount = 5;
};

// Indexes of ScanDef::IgnoredChecks below 1 (from 1 on they are safety check indexes).
struct IgnoredAdjustment {
    enum Index : int {
        ReadOnly = -5,
        System = -4,
        Hidden = -3,
        WorkTree = -2,   // the version-controlled work tree check; lifted only while the scan is Active
    };
    static constexpr int kFirst = -5;
    static constexpr int kLast = 255;
};

struct Category {
    std::string Name;          // settings key "cat" + Name; report key "cat" + Name
    std::string IconName;
    std::string Description;   // first paragraph in the report's side panel
    std::string Details;       // second paragraph, after a blank line
    bool Selected = false;     // chosen for a customised scan (file default, setting overrides)
    bool AddAsNew = false;     // from the record header; not used afterwards
};

struct ScanDef {
    // Loaded fields, in file order (CopyScan copies these).
    std::string Name;                 // "#" marks where the plural "s" goes (DisplayName)
    std::string BrowseNote;           // non-empty: the user may browse for the scan's folder
    int16_t CategoryIndex = 0;        // 1-based index into Categories
    int16_t Reserved1 = 0;
    bool IncludeSubfolders = false;   // location test accepts folders below a location
    std::string NameList;             // "|"-separated name patterns as loaded
    int32_t SizeValue = 0;            // bytes, for the size tests
    std::string FolderRegKey;         // system registry key holding the scan's folder
    int32_t FolderRegRoot = 0;        // root key handle number; 0: no registry lookup
    std::string FolderRegValue;
    std::string MarkerFile1;          // a file that must exist in an accepted folder (empty: none); for a
    std::string MarkerFile2;          // location scan, the project file of build output (scan/BuildOutput.h)
    std::string LocationList;         // "|"-separated locations; after InitOrder with the variables expanded
    std::string FolderSubPath;        // appended to a found or browsed application folder
    int32_t ContentOffset = 0;        // 1-based byte position of ContentSignature
    std::string ContentSignature;
    std::string IconName;
    std::string ProblemText;          // under "Problem:" in the side panel
    std::string SituationText;        // under "Situation:" in the side panel
    int16_t Reserved2 = 0;
    int16_t Reserved3 = 0;
    FlagList Overrides;               // 0 to OverrideSlots; (k): drop the finding of Scans(k) for the same file
    std::array<bool, ScanMatch::kCount> MatchFlags{};
    bool Selected = false;            // chosen within its category (file default, setting overrides)
    int16_t SafetyPercent = 0;        // base safety of the files found, 0 to 100
    FlagList IgnoredChecks{IgnoredAdjustment::kFirst, IgnoredAdjustment::kLast};   // -5..255, see IgnoredAdjustment
    int16_t Reserved4 = 0;            // "UntouchedDays" in the registry's source: see UntouchedDays()
    int16_t Reserved5 = 0;
    int16_t Reserved6 = 0;
    bool AddAsNew = false;

    // Derived by InitOrder (entry 0 of each list is working space).
    std::vector<std::string> Names{1};         // NameList parts, upper-cased
    int16_t NameCount = 0;
    std::vector<int16_t> NameLengths{0};
    std::vector<std::string> Locations{1};     // LocationList parts, case as written; (1) is the user folder with MatchUserFolder
    int16_t LocationCount = 0;
    std::vector<int16_t> LocationLengths{0};   // replaced by the ScanLocations lengths when a run starts

    // Run-time fields of the scan run.
    bool Active = false;
    std::vector<std::string> ScanLocations{1};   // Locations(k) trimmed, ending in "\", upper-cased

    bool Has(ScanMatch::Index flag) const { return MatchFlags[flag]; }
    // A finding of this scan is work in progress until it has been left alone for this many days
    // (0: at once waste): the file itself, or for build output the project that owns it.
    int16_t UntouchedDays() const { return Reserved4; }
};

struct SafetyCheck {
    // Loaded fields (CopySafetyCheck copies these).
    std::string Name;             // may hold "#" like scan names; report key "saf" + Name
    std::string InfoText;
    bool IncludeSubfolders = false;
    std::string FileNameList;     // "|"-separated names or extensions
    std::string LocationList;     // "|"-separated folders; after InitOrder with the variables expanded
    std::string IconName;
    std::string ContentList;      // "|"-separated texts
    int16_t Percent = 0;          // > 0 raises safety, < 0 lowers it, 0 voids it
    std::array<bool, CheckMatch::kCount> MatchFlags{};
    bool AddAsNew = false;

    // Derived by InitOrder (entry 0 of each list is working space).
    std::vector<std::string> FileNames{1};        // upper-cased
    int16_t FileNameCount = 0;
    std::vector<std::string> Locations{1};        // upper-cased, trimmed, ending in "\"
    int16_t LocationCount = 0;
    std::vector<std::string> ContentStrings{1};   // case kept
    int16_t ContentCount = 0;

    bool Has(CheckMatch::Index flag) const { return MatchFlags[flag]; }
};

struct IconEntry {
    std::string Name;
    std::string Data;   // the complete .ico file
    QImage Picture;     // decoded from Data
    bool AddAsNew = false;
};

class ScanRegistry {
public:
    RegistryTable<Category> Categories;
    RegistryTable<ScanDef> Scans;
    RegistryTable<SafetyCheck> SafetyChecks;
    RegistryTable<IconEntry> Icons;
    // Highest index of every scan's Overrides; at least the number of scans.
    int16_t OverrideSlots = 0;

    // Empties all four tables (entry 0 included).
    void Clear();

    // Index of the first icon named `name`; none: 0 when `exact`, otherwise 1 (the default icon).
    int FindIcon(std::string_view name, bool exact) const;

    // Copies the loaded fields of Scans(source) to Scans(destination), then the Overrides
    // column source -> destination in every scan, entry 0 included. Onto itself: nothing.
    void CopyScan(int destination, int source);
    // Copies the loaded fields of SafetyChecks(source) to SafetyChecks(destination), then the
    // IgnoredChecks column source -> destination in scans 1 to n. Onto itself: nothing.
    void CopySafetyCheck(int destination, int source);
};

// The folder a scan's registry value names (FolderRegRoot\FolderRegKey\FolderRegValue): the
// value itself when it is a folder, else its folder part; without a trailing "\". Empty when
// the scan names no value or the value is no text.
std::string FolderFromRegistry(const ScanDef& scan);

// The folder the first-run configuration gives a user-folder scan without searching the disks:
// its registry value's folder with FolderSubPath appended (unless the folder already holds it).
// Empty when that value names no existing folder.
std::string FolderOfRegistryValue(const ScanDef& scan);

// At start-up: every user-folder scan whose folder is empty takes FolderOfRegistryValue, so a
// scan that a registry update added after the user's configuration finds its folder as a
// first run would have given it. Returns how many took one.
int FillEmptyUserFolders(ScanRegistry& registry);

// The name as shown: every "#" becomes "s" in the plural and goes in the singular; a name
// without "#" gets "s" appended in the plural.
std::string DisplayName(std::string_view name, bool plural);

} // namespace vl

/*
 * Checks InitOrder, which expands the location variables of scans and safety checks over the fixed
 * drives and given folders, splits their name, location and content lists into 1-based arrays,
 * sorts both by weight and location length, and moves the Overrides and IgnoredChecks columns so
 * they still name the same entries after the sort. Faults make it return false with one record
 * sent to the crash reporter. The helpers build definitions with chosen match flags and read back
 * the lists, whose element 0 is unused. ExpandLocalDrives is also called directly to check its
 * limit on nested variables.
 */
#include <gtest/gtest.h>

#include "scanreg/InitOrder.h"
#include "support/TestHome.h"

namespace vl {
namespace {

// Records every report so a test can count them and read their location, number and line.
struct RecordingCrash : CrashReporter {
    void ReportCrash(const ErrorRecord& record) override { records.push_back(record); }
    std::vector<ErrorRecord> records;
};

const Folders kFolders{"C:\\APP\\", "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM32\\", "C:\\TEMP\\", "C:\\APP\\"};

// The fault tests pass a small overrideSlots so that the Overrides list is smaller than the scan
// count.
ScanDef Scan(std::string name, std::string locations, std::initializer_list<ScanMatch::Index> flags, int overrideSlots = 10)
{
    ScanDef s;
    s.Name = std::move(name);
    s.LocationList = std::move(locations);
    s.Overrides = FlagList(0, overrideSlots);
    for (ScanMatch::Index f : flags) s.MatchFlags[f] = true;
    return s;
}

SafetyCheck Check(std::string name, std::string locations, std::initializer_list<CheckMatch::Index> flags,
                  bool includeSubfolders = false)
{
    SafetyCheck c;
    c.Name = std::move(name);
    c.LocationList = std::move(locations);
    c.IncludeSubfolders = includeSubfolders;
    for (CheckMatch::Index f : flags) c.MatchFlags[f] = true;
    return c;
}

// Expanded lists are 1-based: the vector holds count + 1 elements, and element 0 is dropped here.
std::vector<std::string> Parts(const std::vector<std::string>& list, int count)
{
    EXPECT_EQ(static_cast<int>(list.size()), count + 1);
    return std::vector<std::string>(list.begin() + 1, list.end());
}

// Runs InitOrder on a single scan and checks that each stored location length matches its expanded
// text.
std::vector<std::string> ExpandedLocations(const std::string& locationList)
{
    ScanRegistry r;
    r.Scans.Append(Scan("S", locationList, {ScanMatch::MatchLocation}));
    RecordingCrash crash;
    EXPECT_TRUE(InitOrder(r, kFolders, crash));
    const ScanDef& s = r.Scans[1];
    for (int k = 1; k <= s.LocationCount; ++k) EXPECT_EQ(s.LocationLengths[k], static_cast<int>(s.Locations[k].size()));
    return Parts(s.Locations, s.LocationCount);
}

using Strings = std::vector<std::string>;

// Every %localdrives% becomes the root of each fixed drive, one location per drive, and with no
// fixed drive it expands to nothing. Text before it stays only in the first copy:
// "Before%localdrives%x" gives "BeforeC:\\x" and "D:\\x". A backslash after a variable is not
// doubled, uppercase "%WINDIR%" is left as is, and empty entries are kept, so "a||b|" gives four
// locations.
TEST(InitOrder, LocationVariablesOverTheFixedDrives)
{
    struct Case {
        std::string list;
        Strings withCD, withNone;
    } cases[] = {
        {"%localdrives%Temp", {"C:\\Temp", "D:\\Temp"}, {""}},
        {"%windir%\\Logs|%localdrives%\\Cache|E:\\Fixed",
         {"C:\\WINDOWS\\Logs", "C:\\Cache", "D:\\Cache", "E:\\Fixed"},
         {"C:\\WINDOWS\\Logs", "", "E:\\Fixed"}},
        {"Before%localdrives%x", {"BeforeC:\\x", "D:\\x"}, {"Before"}},
        {"%localdrives%a|%localdrives%b", {"C:\\a", "D:\\a", "C:\\b", "D:\\b"}, {"", ""}},
        // A variable in another's pattern is expanded in every copy, the text before it kept once.
        {"%localdrives%\\a%localdrives%\\b|x", {"C:\\aC:\\b", "D:\\b", "D:\\aC:\\b", "D:\\b", "x"}, {"", "x"}},
        {"%WINDIR%\\x|%bootdrive%y", {"%WINDIR%\\x", "C:\\y"}, {"%WINDIR%\\x", "C:\\y"}},
        {"%winsysdir%|%wintempdir%Sub", {"C:\\WINDOWS\\SYSTEM32\\", "C:\\TEMP\\Sub"},
         {"C:\\WINDOWS\\SYSTEM32\\", "C:\\TEMP\\Sub"}},
        {"", {""}, {""}},
        {"a||b|", {"a", "", "b", ""}, {"a", "", "b", ""}},
    };
    test::TestHome home;
    home.MakeDrive('C');
    home.MakeDrive('D');
    // Kind 2 is not counted as fixed, so E never receives a copy of a %localdrives% location.
    home.MakeDrive('E', 2);   // removable: no location of its own
    for (const Case& c : cases) EXPECT_EQ(ExpandedLocations(c.list), c.withCD) << c.list;

    // With E alone there is no fixed drive: "%localdrives%Temp" leaves one empty location, while
    // %bootdrive% still gives C:\.
    test::TestHome noFixed;
    noFixed.MakeDrive('E', 2);
    for (const Case& c : cases) EXPECT_EQ(ExpandedLocations(c.list), c.withNone) << c.list;
}

// The scan cases show one share per group of flags: 4 for a location or user folder, 2 for any
// name test, 1 for any size test and 1 for content, with a second flag in the same group adding
// nothing, so Location, Name, SizeAbove and Content give 4 + 2 + 1 + 1 = 8.
TEST(InitOrder, Weights)
{
    using M = ScanMatch;
    struct ScanCase {
        std::initializer_list<M::Index> flags;
        int weight;
    } scans[] = {
        {{}, 0},
        {{M::MatchContent}, 1},
        {{M::MatchUserFolder}, 4},
        {{M::MatchLocation, M::MatchUserFolder}, 4},
        {{M::MatchExtension, M::MatchNameContains}, 2},
        {{M::MatchSizeBelow, M::MatchSizeEqual}, 1},
        {{M::MatchLocation, M::MatchName, M::MatchSizeAbove, M::MatchContent}, 8},
    };
    for (const ScanCase& c : scans) EXPECT_EQ(ScanWeight(Scan("s", "", c.flags)), c.weight);

    using C = CheckMatch;
    struct CheckCase {
        std::initializer_list<C::Index> flags;
        bool includeSubfolders;
        int weight;
    } checks[] = {
        {{C::MatchLocation}, false, 8},
        {{C::MatchLocation}, true, 4},
        {{C::MatchLocationContains}, false, 3},
        {{C::MatchName, C::MatchExtension}, false, 4},
        {{C::MatchContent}, true, 1},
        {{C::MatchLocation, C::MatchName, C::MatchExtension}, false, 12},
    };
    // For checks, an exact location weighs 8 but only 4 when subfolders are included, and adding
    // name and extension to a location gives 8 + 4 = 12.
    for (const CheckCase& c : checks) EXPECT_EQ(CheckWeight(Check("k", "", c.flags, c.includeSubfolders)), c.weight);
}

// Sorting is by weight, then by expanded location length: "full" weighs 6, then "long" and "short"
// both weigh 4 but C:\WINDOWS\Temp is longer than C:\a, then "names" 2 and "content only" 1.
// Overrides columns move with the scans, so the flag "content only" set for the third loaded scan,
// "names", still names it at its new position 4.
TEST(InitOrder, SortsByWeightThenLocationLengthAndColumnsFollow)
{
    using M = ScanMatch;
    ScanRegistry r;
    // Ten slots cover the five scans; fewer slots than scans is a fault, as a later test shows.
    r.OverrideSlots = 10;
    r.Scans.Append(Scan("content only", "", {M::MatchContent}));                     // weight 1
    r.Scans.Append(Scan("short", "C:\\a", {M::MatchLocation}));                       // 4, length 4
    r.Scans.Append(Scan("names", "", {M::MatchName}));                                // 2
    r.Scans.Append(Scan("long", "%windir%Temp", {M::MatchLocation}));                 // 4, longer once expanded
    r.Scans.Append(Scan("full", "C:\\b", {M::MatchLocation, M::MatchExtension}));     // 6
    // "content only" overrides the scan loaded third, "full" the first; Overrides(0) is working space.
    r.Scans[1].Overrides.Set(3, true);
    r.Scans[5].Overrides.Set(1, true);
    r.Scans[5].Overrides.Set(6, true);   // beyond the scans: stays where it is

    using C = CheckMatch;
    r.SafetyChecks.Append(Check("contains", "x", {C::MatchLocationContains}));   // 3
    r.SafetyChecks.Append(Check("exact", "C:\\y", {C::MatchLocation}));         // 8
    r.SafetyChecks.Append(Check("below", "C:\\z", {C::MatchLocation}, true));   // 4
    // Scan "names" ignores the check loaded first and the hidden adjustment, and has (0) set.
    r.Scans[3].IgnoredChecks.Set(1, true);
    r.Scans[3].IgnoredChecks.Set(IgnoredAdjustment::Hidden, true);
    r.Scans[3].IgnoredChecks.Set(0, true);
    r.Scans[2].IgnoredChecks.Set(3, true);

    RecordingCrash crash;
    ASSERT_TRUE(InitOrder(r, kFolders, crash));
    ASSERT_TRUE(crash.records.empty());

    Strings order;
    for (int i = 1; i <= r.Scans.Count(); ++i) order.push_back(r.Scans[i].Name);
    EXPECT_EQ(order, (Strings{"full", "long", "short", "names", "content only"}));
    // The scan's LocationList itself is rewritten with its expanded text.
    EXPECT_EQ(r.Scans[2].LocationList, "C:\\WINDOWS\\Temp");

    // Positions change during the sort, so scans are looked up by name; 0 means not found.
    auto index = [&](const std::string& name) {
        for (int i = 1; i <= r.Scans.Count(); ++i)
            if (r.Scans[i].Name == name) return i;
        return 0;
    };
    auto overridden = [&](const std::string& name) {
        Strings names;
        for (int k = 1; k <= r.Scans.Count(); ++k)
            if (r.Scans[index(name)].Overrides[k]) names.push_back(r.Scans[k].Name);
        return names;
    };
    EXPECT_EQ(overridden("content only"), Strings{"names"});
    EXPECT_EQ(overridden("full"), Strings{"content only"});
    EXPECT_EQ(overridden("long"), Strings{});
    EXPECT_TRUE(r.Scans[index("full")].Overrides[6]);

    Strings checks;
    for (int k = 1; k <= r.SafetyChecks.Count(); ++k) checks.push_back(r.SafetyChecks[k].Name);
    // Checks sort by weight too: exact 8, below 4, contains 3.
    EXPECT_EQ(checks, (Strings{"exact", "below", "contains"}));
    auto ignored = [&](const std::string& name) {
        Strings names;
        for (int k = 1; k <= r.SafetyChecks.Count(); ++k)
            if (r.Scans[index(name)].IgnoredChecks[k]) names.push_back(r.SafetyChecks[k].Name);
        return names;
    };
    // "names" ignored the check loaded first, "contains", which now sits at 3; "short" ignored the
    // third, "below", now at 2.
    EXPECT_EQ(ignored("names"), Strings{"contains"});
    EXPECT_EQ(ignored("short"), Strings{"below"});
    EXPECT_TRUE(r.Scans[index("names")].IgnoredChecks[0]);
    EXPECT_TRUE(r.Scans[index("names")].IgnoredChecks[IgnoredAdjustment::Hidden]);
    // Column 0 and the hidden adjustment stay where they were, and no other scan gains column 0
    // from the remap.
    for (const char* other : {"full", "long", "short", "content only"}) EXPECT_FALSE(r.Scans[index(other)].IgnoredChecks[0]);
}

// Scans of user folders all have an empty location text: of two that name nested folders, the
// one naming its folder exactly comes first, so it claims the files it knows.
TEST(InitOrder, ScansOfUserFoldersTieBreakBySpecificity)
{
    using M = ScanMatch;
    ScanRegistry r;
    auto user = [&](const char* name, const char* subPath) {
        ScanDef s = Scan(name, "", {M::MatchUserFolder});
        s.FolderSubPath = subPath;
        r.Scans.Append(s);
    };
    // The expected order places subpaths with no wildcard first, longest first, then the one with
    // a single *, and the one with ** last.
    user("every GPU cache", "**\\GPUCache");
    user("every app cache", ".var\\app\\*\\cache");
    user("VS Code GPU cache", "Code\\GPUCache");
    user("Firefox app cache", ".var\\app\\org.mozilla.firefox\\cache");
    user("pip", "pip");
    RecordingCrash crash;
    ASSERT_TRUE(InitOrder(r, kFolders, crash));
    Strings order;
    for (int i = 1; i <= r.Scans.Count(); ++i) order.push_back(r.Scans[i].Name);
    EXPECT_EQ(order, (Strings{"Firefox app cache", "VS Code GPU cache", "pip", "every app cache", "every GPU cache"}));
}

TEST(InitOrder, SplitsNamesAndSafetyCheckLists)
{
    ScanRegistry r;
    ScanDef s = Scan("s", "", {ScanMatch::MatchUserFolder, ScanMatch::MatchName});
    // The name list is split on |, upper-cased, and an empty entry is kept with length 0.
    s.NameList = "Thumbs.db|*.tmp||~x";
    r.Scans.Append(s);
    SafetyCheck empty = Check("empty", "", {CheckMatch::MatchLocationContains});
    // Check locations are trimmed of outer spaces, expanded, upper-cased and given a closing
    // backslash, so " %windir%temp " becomes C:\WINDOWS\TEMP\.
    SafetyCheck full = Check("full", " %windir%temp |c:\\Data\\ ", {CheckMatch::MatchLocation});
    full.FileNameList = "Index.dat|log";
    full.ContentList = "MZ|Keep Case";
    r.SafetyChecks.Append(empty);
    r.SafetyChecks.Append(full);
    RecordingCrash crash;
    ASSERT_TRUE(InitOrder(r, kFolders, crash));

    const ScanDef& scan = r.Scans[1];
    EXPECT_EQ(Parts(scan.Names, scan.NameCount), (Strings{"THUMBS.DB", "*.TMP", "", "~X"}));
    EXPECT_EQ(scan.NameLengths[1], 9);
    EXPECT_EQ(scan.NameLengths[3], 0);
    // A user-folder scan gets one location slot even though its location list is empty.
    EXPECT_EQ(scan.LocationCount, 1);   // room for the user's folder

    const SafetyCheck& f = r.SafetyChecks[1];
    // "full" weighs 8 against 3 for "empty", so it sorts to the front.
    ASSERT_EQ(f.Name, "full");
    EXPECT_EQ(Parts(f.Locations, f.LocationCount), (Strings{"C:\\WINDOWS\\TEMP\\", "C:\\DATA\\"}));
    EXPECT_EQ(Parts(f.FileNames, f.FileNameCount), (Strings{"INDEX.DAT", "LOG"}));
    // File names are upper-cased but content strings keep their case.
    EXPECT_EQ(Parts(f.ContentStrings, f.ContentCount), (Strings{"MZ", "Keep Case"}));
    const SafetyCheck& e = r.SafetyChecks[2];
    // An empty location list in a contains-check becomes a single backslash.
    EXPECT_EQ(Parts(e.Locations, e.LocationCount), Strings{"\\"});
}

// Both faults return false with a single "InitOrder" report, number 9 and a line of at least 4:
// two override slots for three scans, or 257 checks, more than IgnoredChecks can name.
TEST(InitOrder, FaultsGoToTheCrashReport)
{
    struct Case {
        const char* name;
        int overrideSlots;
        int checks;
    } cases[] = {
        {"OverrideSlots below the number of scans", 2, 1},
        {"more safety checks than IgnoredChecks can name", 10, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanRegistry r;
        // Three scans in reverse order of weight, so every one of them moves.
        r.Scans.Append(Scan("a", "", {}, c.overrideSlots));
        r.Scans.Append(Scan("b", "", {ScanMatch::MatchName}, c.overrideSlots));
        r.Scans.Append(Scan("c", "C:\\", {ScanMatch::MatchLocation}, c.overrideSlots));
        for (int k = 0; k < c.checks; ++k) r.SafetyChecks.Append(Check("k", "", {}));
        // "last" weighs 8 while the others weigh nothing, so it moves to the front and every check
        // column would have to shift.
        r.SafetyChecks.Append(Check("last", "C:\\", {CheckMatch::MatchLocation}));
        RecordingCrash crash;
        EXPECT_FALSE(InitOrder(r, kFolders, crash));
        ASSERT_EQ(crash.records.size(), 1u);
        EXPECT_EQ(crash.records[0].location, "InitOrder");
        EXPECT_EQ(crash.records[0].number, 9);
        EXPECT_GE(crash.records[0].line, 4);
    }
}

TEST(InitOrder, NestedDriveVariablesAreBoundedNotMultiplied)
{
    // Twenty nested variables over two drives would make a million locations.
    std::string nested;
    for (int i = 0; i < 20; ++i) nested += "%localdrives%x";
    EXPECT_THROW(ExpandLocalDrives(nested, {'C', 'D'}), std::overflow_error);
    EXPECT_EQ(ExpandLocalDrives(nested, {'C'}).size(), 20 * 4u) << "one drive: each variable becomes C:\\";

    test::TestHome home;
    home.MakeDrive('C');
    home.MakeDrive('D');
    ScanRegistry r;
    r.Scans.Append(Scan("nested", nested, {ScanMatch::MatchLocation}, 1));
    RecordingCrash crash;
    // Inside InitOrder the same overflow becomes a false result and one crash record numbered 6.
    EXPECT_FALSE(InitOrder(r, kFolders, crash));
    ASSERT_EQ(crash.records.size(), 1u);
    EXPECT_EQ(crash.records[0].location, "InitOrder");
    EXPECT_EQ(crash.records[0].number, 6);
}

// With no scans or checks there is nothing to sort or move, so InitOrder succeeds without a
// report.
TEST(InitOrder, EmptyRegistryIsFine)
{
    ScanRegistry r;
    RecordingCrash crash;
    EXPECT_TRUE(InitOrder(r, kFolders, crash));
    EXPECT_TRUE(crash.records.empty());
}

} // namespace
} // namespace vl

/*
 * Checks how a file's safety percentage is built from the scans that find it, its read-only
 * attribute and the registry's safety checks, and how the reasons are listed in the safety tree
 * under its Problem and Safety roots. The Safety fixture adds registry entries through AddScan and
 * the local AddCheck. Each test then evaluates one file and reads the tree's children back through
 * KeysUnder. The table-driven test resets the registry and settings before every case, so each
 * case starts from its own scan and check lists. The last tests pin the colour band edges and the
 * half-even rounding the percentages rely on.
 */
#include <filesystem>
#include <functional>

#include "report/ReportTestFixture.h"

namespace vl::test {
namespace {

using report::GetFileTagImage;
using report::SafetyTree;

class Safety : public ReportFixture {
public:
    // Builds one safety check with the given percent and match flags, then sorts each value into
    // one of the check's lists. A value starting with content: goes to the content strings,
    // without that prefix, but only when MatchContent is set. Otherwise a location flag sends it
    // to Locations, and anything else counts as a file name. For example, MatchLocation plus
    // MatchContent with {C:\DATA\, content:NEEDLE} gives one location and the content string
    // NEEDLE. Each count field is raised alongside its list. Returns the index the registry gave
    // the check.
    int AddCheck(const std::string& name, int16_t percent, std::vector<CheckMatch::Index> flags,
                 std::vector<std::string> values, bool includeSubfolders = false)
    {
        SafetyCheck c;
        c.Name = name;
        c.Percent = percent;
        c.IncludeSubfolders = includeSubfolders;
        for (auto f : flags) c.MatchFlags[f] = true;
        for (const auto& v : values) {
            // rfind from position 0 tests for the prefix only, and substr(8) drops exactly the
            // eight characters of content:.
            if (c.Has(CheckMatch::MatchContent) && v.rfind("content:", 0) == 0) {
                c.ContentStrings.push_back(v.substr(8));
                ++c.ContentCount;
            } else if (c.Has(CheckMatch::MatchLocation) || c.Has(CheckMatch::MatchLocationContains)) {
                c.Locations.push_back(v);
                ++c.LocationCount;
            } else {
                c.FileNames.push_back(v);
                ++c.FileNameCount;
            }
        }
        return registry.SafetyChecks.Append(c);
    }

    // Lists, in tree order, the keys of the direct children of one root of the safety tree, such
    // as Problem or Safety. The tests compare these lists whole, so order counts.
    std::vector<std::string> KeysUnder(const char* root) const
    {
        std::vector<std::string> keys;
        for (const auto* e : report.Safety().Tree().ChildrenOf(root)) keys.push_back(e->key);
        return keys;
    }
};

TEST_F(Safety, CombinesScansAttributesAndChecks)
{
    // One row of the table: setUp adds the scans and checks, readOnly picks the file's permission
    // bits, and problems and adjustments are the keys expected under Problem and Safety.
    struct Case {
        const char* name;
        std::function<void(Safety&)> setUp;
        bool readOnly;
        int expected;
        std::vector<std::string> problems;
        std::vector<std::string> adjustments;
    };
    const int cat = AddCategory("Temporary Files");
    const Case cases[] = {
        {"two scans are averaged",
         [&](Safety& t) {
             // The two scans give 80 and 60, whose average is 70.
             t.AddScan("Temp File#", cat, 80, "TMP");
             t.AddScan("Old File#", cat, 60, "TMP");
         },
         false, 70, {"scnTemp File#", "scnOld File#"}, {}},
        {"read-only lowers by the rounded share",
         [&](Safety& t) { t.AddScan("Temp File#", cat, 80, "TMP"); }, true, 60, {"scnTemp File#"}, {"safAttr_R"}},
        {"read-only with reduction 0 voids but is listed",
         [&](Safety& t) {
             // AttrR is the read-only reduction. At 0 the result drops to 0 outright rather than
             // staying at 80, yet safAttr_R is still listed under Safety.
             t.settings.AttrR = 0;
             t.AddScan("Temp File#", cat, 80, "TMP");
         },
         true, 0, {"scnTemp File#"}, {"safAttr_R"}},
        {"an ignored read-only adjustment is neither applied nor listed",
         [&](Safety& t) {
             const int s = t.AddScan("Temp File#", cat, 80, "TMP");
             // Marking ReadOnly as ignored on the scan keeps the 80 and also keeps safAttr_R out
             // of the Safety list.
             t.registry.Scans[s].IgnoredChecks.Set(IgnoredAdjustment::ReadOnly, true);
         },
         true, 80, {"scnTemp File#"}, {}},
        {"a raise applies while the average is below it",
         [&](Safety& t) {
             // From an average of 20, the raise of 50 gives 60.
             t.AddScan("Temp File#", cat, 20, "TMP");
             t.AddCheck("Raise", 50, {CheckMatch::MatchExtension}, {"TMP"});
         },
         false, 60, {"scnTemp File#"}, {"safRaise"}},
        {"a raise below the average is not made",
         [&](Safety& t) {
             // At 80 the raise of 50 changes nothing, but safRaise is still listed, so a listed
             // adjustment need not have changed the result.
             t.AddScan("Temp File#", cat, 80, "TMP");
             t.AddCheck("Raise", 50, {CheckMatch::MatchExtension}, {"TMP"});
         },
         false, 80, {"scnTemp File#"}, {"safRaise"}},
        {"lowering by 100 percent never takes effect",
         [&](Safety& t) {
             t.AddScan("Temp File#", cat, 80, "TMP");
             // A check of -100 leaves 80 as it is, while the -50 case below halves 80 to 40.
             t.AddCheck("Lower", -100, {CheckMatch::MatchExtension}, {"TMP"});
         },
         false, 80, {"scnTemp File#"}, {"safLower"}},
        {"lowering by half",
         [&](Safety& t) {
             t.AddScan("Temp File#", cat, 80, "TMP");
             t.AddCheck("Lower", -50, {CheckMatch::MatchExtension}, {"TMP"});
         },
         false, 40, {"scnTemp File#"}, {"safLower"}},
        {"a check of 0 voids",
         [&](Safety& t) {
             t.AddScan("Temp File#", cat, 80, "TMP");
             // A check with percent 0 sets the result to 0. The name A.TMP matches the file a.tmp,
             // so the name test ignores case.
             t.AddCheck("Void", 0, {CheckMatch::MatchName}, {"A.TMP"});
         },
         false, 0, {"scnTemp File#"}, {"safVoid"}},
        {"an overridden scan is dropped",
         [&](Safety& t) {
             const int a = t.AddScan("Temp File#", cat, 80, "TMP");
             const int b = t.AddScan("Old File#", cat, 60, "TMP");
             // Because scan a overrides scan b, b leaves both the average and the Problem list,
             // and a's 80 stands alone.
             t.registry.Scans[a].Overrides.Set(b, true);
         },
         false, 80, {"scnTemp File#"}, {}},
        {"only the first fitting location check counts, even when its content test fails",
         [&](Safety& t) {
             t.AddScan("Temp File#", cat, 80, "TMP");
             // Needle fits the location but its content test fails. Since it is the first location
             // check that fits, the later Data check is never tried, and no adjustment is listed.
             t.AddCheck("Needle", -50, {CheckMatch::MatchLocation, CheckMatch::MatchContent},
                        {"C:\\DATA\\", "content:NEEDLE"});
             t.AddCheck("Data", -50, {CheckMatch::MatchLocationContains}, {"DATA"});
         },
         false, 80, {"scnTemp File#"}, {}},
        {"a location check that fits alone applies",
         [&](Safety& t) {
             t.AddScan("Temp File#", cat, 80, "TMP");
             t.AddCheck("Data", -50, {CheckMatch::MatchLocationContains}, {"DATA"});
         },
         false, 40, {"scnTemp File#"}, {"safData"}},
        {"content at a 1-based offset",
         [&](Safety& t) {
             // Signed matches its signature at offset 3 and Unsigned does not. Only Signed counts,
             // so the result is its 90 rather than an average with 10.
             const int s = t.AddScan("Signed#", cat, 90, "TMP");
             t.registry.Scans[s].MatchFlags[ScanMatch::MatchContent] = true;
             t.registry.Scans[s].ContentOffset = 3;
             t.registry.Scans[s].ContentSignature = "ta";
             const int u = t.AddScan("Unsigned#", cat, 10, "TMP");
             t.registry.Scans[u].MatchFlags[ScanMatch::MatchContent] = true;
             t.registry.Scans[u].ContentOffset = 4;   // "a" and then past the end
             t.registry.Scans[u].ContentSignature = "ab";
         },
         false, 90, {"scnSigned#"}, {}},
        {"a file that meets no scan counts as 0",
         [&](Safety& t) { t.AddScan("Log#", cat, 80, "LOG"); }, false, 0, {}, {}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty scan and check lists and default settings, so values set by
        // one case do not leak into the next.
        registry.Scans.Clear();
        registry.SafetyChecks.Clear();
        settings = KernelSettings{};
        // A previous case may have left a.tmp read-only. Write permission is given back first so
        // that File can write it again.
        if (std::filesystem::exists(drive / "data/a.tmp"))
            std::filesystem::permissions(drive / "data/a.tmp", std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        const std::string path = File("data/a.tmp");
        // owner_read alone makes the file read-only; otherwise the owner may also write.
        std::filesystem::permissions(Host(path), c.readOnly ? std::filesystem::perms::owner_read
                                                            : std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::owner_write);
        c.setUp(*this);
        // The tree is read after the call with true. The call with false must give the same
        // percentage.
        EXPECT_EQ(report.Safety().EvaluateSafety(path, true), c.expected);
        EXPECT_EQ(KeysUnder("Problem"), c.problems);
        EXPECT_EQ(KeysUnder("Safety"), c.adjustments);
        EXPECT_EQ(report.Safety().EvaluateSafety(path, false), c.expected);
    }
}

TEST_F(Safety, ClickedEntriesExplainThemselves)
{
    const int s = AddScan("Temp File#", AddCategory("Temporary Files"), 80, "TMP");
    registry.Scans[s].ProblemText = "Left behind.";
    registry.Scans[s].SituationText = "Safe to remove.";
    const int k = AddCheck("Raise", 50, {CheckMatch::MatchExtension}, {"TMP"});
    registry.SafetyChecks[k].InfoText = "Temporary by name.";
    const std::string path = File("data/a.tmp");
    std::filesystem::permissions(Host(path), std::filesystem::perms::owner_read);
    report.Safety().EvaluateSafety(path, true);
    const SafetyTree& tree = report.Safety().Tree();

    // DetailsOf drops the scan's trailing # for the title and joins its problem and situation
    // texts with a blank line.
    const auto scan = report::DetailsOf(*tree.Find("scnTemp File#"), registry);
    EXPECT_EQ(scan.title, "Temp File");
    EXPECT_EQ(scan.details, "Left behind.\r\n\r\nSafe to remove.");
    const auto check = report::DetailsOf(*tree.Find("safRaise"), registry);
    EXPECT_EQ(check.title, "Raise");
    EXPECT_EQ(check.details, "Temporary by name.");
    // The read-only adjustment keeps the panel's current text instead of supplying its own. The
    // Problem root itself shows a placeholder.
    EXPECT_TRUE(report::DetailsOf(*tree.Find("safAttr_R"), registry).keepsText);
    EXPECT_EQ(report::DetailsOf(*tree.Find("Problem"), registry).details, "No item selected above.");
}

TEST_F(Safety, VanishedFileGivesZeroAndOneExplanation)
{
    AddScan("Temp File#", AddCategory("Temporary Files"), 80, "TMP");
    // A path that no longer exists gives 0 and a single nf entry under Problem. A path with no
    // folder part also gives 0.
    EXPECT_EQ(report.Safety().EvaluateSafety("C:\\gone\\a.tmp", true), 0);
    EXPECT_EQ(KeysUnder("Problem"), std::vector<std::string>{"nf"});
    EXPECT_EQ(report.Safety().EvaluateSafety("no folder at all", true), 0);
}

TEST_F(Safety, BandEdges)
{
    // With red at 40 and amber at 75, values up to and including 40 are Critical, 41 to 75 are
    // Caution, and 76 and above are Safe. Negative values fall in Critical.
    settings.FileRedValue = 40;
    settings.FileAmberValue = 75;
    EXPECT_EQ(GetFileTagImage(-50, settings), report::kPictureCritical);
    EXPECT_EQ(GetFileTagImage(40, settings), report::kPictureCritical);
    EXPECT_EQ(GetFileTagImage(41, settings), report::kPictureCaution);
    EXPECT_EQ(GetFileTagImage(75, settings), report::kPictureCaution);
    EXPECT_EQ(GetFileTagImage(76, settings), report::kPictureSafe);
}

TEST(RoundHalfEven, HalvesGoToEven)
{
    // Exact halves go to the nearest even integer, negative ones included. Any value off the half
    // rounds normally, so 20.000000001 gives 20 and 0.51 gives 1.
    EXPECT_EQ(report::RoundHalfEven(12.5), 12);
    EXPECT_EQ(report::RoundHalfEven(13.5), 14);
    EXPECT_EQ(report::RoundHalfEven(-2.5), -2);
    EXPECT_EQ(report::RoundHalfEven(20.000000001), 20);
    EXPECT_EQ(report::RoundHalfEven(0.51), 1);
}

} // namespace
} // namespace vl::test

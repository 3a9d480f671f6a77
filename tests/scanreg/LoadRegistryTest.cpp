/*
 * Checks LoadRegistry, which reads the base file vlpro.dat and then the update file vlreg.dat from
 * the app folder into a ScanRegistry, lets update records replace base records of the same name or
 * add new ones, and then orders the result. The fixture writes both files from the byte helpers
 * and passes hooks that show messages, record crashes, count shut-downs and count the events
 * raised before record headers. The result says how loading ended: Loaded, Rejected after a
 * refused file header, Ended after a fatal message and shut-down, or Crashed with a report naming
 * the record counter and step. The last tests load the shipped files and run the registry compiler
 * against the loader.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include "RegistryBytes.h"
#include "scanreg/RegistryLoader.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

using test::CategoryBody;
using test::End;
using test::FileHead;
using test::Record;
using test::ScanBytes;
using test::UpdateHead;

// The message shared by most faults in record contents.
const std::string kCritical =
    "There was a critical problem reading the scan registry file.  This problem has caused the data in the scan "
    "registry to be unstable.  Ensure you are using the latest version of Velmora Professional Edition.";

struct RecordingCrash : CrashReporter {
    void ReportCrash(const ErrorRecord& record) override { records.push_back(record); }
    std::vector<ErrorRecord> records;
};

// Encodes a solid square of the given size as ICO through Qt, so icon records hold a real picture
// whose decoded width shows which copy was loaded.
std::string IconBytes(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(qRgba(200, 40, 40, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "ICO"));
    return bytes.toStdString();
}

class LoadRegistryTest : public ::testing::Test {
protected:
    // Both registry files live in the app folder; tmp is the scratch folder a test checks stays
    // empty.
    void SetUp() override
    {
        drive = home.MakeDrive('C');
        std::filesystem::create_directories(drive / "app");
        std::filesystem::create_directories(drive / "tmp");
    }

    void Write(const std::string& base, const std::string& update)
    {
        test::TestHome::WriteFile(drive / "app" / "vlpro.dat", base);
        test::TestHome::WriteFile(drive / "app" / "vlreg.dat", update);
    }

    RegistryLoadResult Load(bool launcher = false)
    {
        // Each shut-down and each event only bumps a counter, so the tests can count how often the
        // loader calls them.
        RegistryLoadHooks hooks{messages.service, crash, [this] { ++shutDowns; }, [this] { ++events; }, launcher};
        return LoadRegistry(registry, folders, hooks);
    }

    std::vector<std::string> Texts() const { return messages.presenter.Texts(); }
    // Joins Names 1 to NameCount with |, leaving out the unused element 0.
    static std::string Parts(const ScanDef& scan)
    {
        std::string joined;
        for (int k = 1; k <= scan.NameCount; ++k) joined += (k > 1 ? "|" : "") + scan.Names[k];
        return joined;
    }

    // A base file with one category, two scans and a safety check.
    static std::string Base()
    {
        ScanBytes a, b;
        a.names = "*.tmp";
        b.names = "*.bak";
        return FileHead() + Record(2, "Temporary", CategoryBody()) + Record(1, "Temp File#", a.Body()) +
               Record(1, "Backup File#", b.Body()) + Record(3, "System", test::CheckBody("%windir%", "00100")) +
               End();
    }

    test::TestHome home;
    std::filesystem::path drive;
    Folders folders{"C:\\app", "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM\\", "C:\\TMP\\", "C:\\app"};
    test::ScriptedMessages messages;
    RecordingCrash crash;
    int shutDowns = 0;
    int events = 0;
    ScanRegistry registry;
    std::string lastError;
};

TEST_F(LoadRegistryTest, UpdateWithOnlyItsHeaderAddsNothing)
{
    Write(Base(), UpdateHead());
    ASSERT_EQ(Load(), RegistryLoadResult::Loaded);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(registry.Categories.Count(), 1);
    ASSERT_EQ(registry.Scans.Count(), 2);
    EXPECT_EQ(registry.SafetyChecks.Count(), 1);
    // OverrideSlots is read from the update header, 20 for the helper's default.
    EXPECT_EQ(registry.OverrideSlots, 20);
    EXPECT_EQ(registry.Scans[1].Name, "Temp File#");
    // Scan names are upper-cased on load.
    EXPECT_EQ(registry.Scans[1].Names[1], "*.TMP");
    // The check's "%windir%" is expanded with the fixture's folders.
    EXPECT_EQ(registry.SafetyChecks[1].Locations[1], "C:\\WINDOWS\\");
    EXPECT_EQ(events, 5 + 1);   // before each record header of file 1 (end record included) and file 2
}

TEST_F(LoadRegistryTest, ReplacementKeepsThePlaceAndAddAsNewAddsASecondScan)
{
    ScanBytes replacement;
    replacement.names = "*.old";
    replacement.percent = "55";
    replacement.selected = "";
    // The first record has a base scan's name and replaces its fields; the second is flagged to
    // add as new, so the base "Backup File#" is kept and a second one follows it.
    Write(Base(), UpdateHead() + Record(1, "Temp File#", replacement.Body()) +
                      Record(1, "Backup File#", replacement.Body(), true) + End());
    ASSERT_EQ(Load(), RegistryLoadResult::Loaded);
    ASSERT_EQ(registry.Scans.Count(), 3);
    // Equal weights and location lengths keep the load order.
    EXPECT_EQ(registry.Scans[1].Name, "Temp File#");
    EXPECT_EQ(registry.Scans[1].NameList, "*.old");
    EXPECT_EQ(registry.Scans[1].SafetyPercent, 55);
    // An empty selected field loads as false.
    EXPECT_FALSE(registry.Scans[1].Selected);
    EXPECT_FALSE(registry.Scans[1].AddAsNew);
    EXPECT_EQ(registry.Scans[2].Name, "Backup File#");
    EXPECT_EQ(registry.Scans[2].NameList, "*.bak");
    EXPECT_EQ(registry.Scans[3].Name, "Backup File#");
    EXPECT_TRUE(registry.Scans[3].AddAsNew);
}

TEST_F(LoadRegistryTest, RetiredScanNamesNeverAppearAndLaterRecordsStillRead)
{
    ScanBytes text;
    text.names = "*.txt";
    // Neither scan name loaded in this test survives: both records are skipped, while the category
    // after the first and the scan after the second still load.
    Write(FileHead() + Record(1, "Text File", text.Body()) + Record(2, "After", CategoryBody()) + End(),
          UpdateHead() + Record(1, "Napster Incomplete Download", text.Body()) + Record(1, "Kept", text.Body()) +
              End());
    ASSERT_EQ(Load(), RegistryLoadResult::Loaded);
    ASSERT_EQ(registry.Scans.Count(), 1);
    EXPECT_EQ(registry.Scans[1].Name, "Kept");
    ASSERT_EQ(registry.Categories.Count(), 1);
    EXPECT_EQ(registry.Categories[1].Name, "After");
    EXPECT_EQ(registry.Categories[1].Details, "Details");
}

// A flag is false only when its text is empty: "0" and "False" both load as true.
TEST_F(LoadRegistryTest, AnyNonEmptyFlagIsTrue)
{
    ScanBytes scan;
    scan.selected = "0";
    scan.includeSubfolders = "False";
    Write(FileHead() + Record(2, "A", CategoryBody("", "0")) + Record(2, "B", CategoryBody("", "")) +
              Record(1, "S", scan.Body()) + End(),
          UpdateHead());
    ASSERT_EQ(Load(), RegistryLoadResult::Loaded);
    EXPECT_TRUE(registry.Categories[1].Selected);
    EXPECT_FALSE(registry.Categories[2].Selected);
    EXPECT_TRUE(registry.Scans[1].Selected);
    EXPECT_TRUE(registry.Scans[1].IncludeSubfolders);
}

TEST_F(LoadRegistryTest, PaddingAfterTheLengthFieldIsNotExamined)
{
    std::string body = CategoryBody();
    // The byte after the length field is 0x7f in one header and NUL in the other, and both records
    // load.
    Write(FileHead() + test::Header("2", "Padded", "", std::to_string(body.size()), '\x7f') + body +
              test::Header("2", "Zeros", "", std::to_string(body.size()), '\0') + body + End(),
          UpdateHead());
    ASSERT_EQ(Load(), RegistryLoadResult::Loaded);
    ASSERT_EQ(registry.Categories.Count(), 2);
    EXPECT_EQ(registry.Categories[1].Name, "Padded");
    EXPECT_EQ(registry.Categories[2].Name, "Zeros");
}

TEST_F(LoadRegistryTest, OverridesBeyondTheRecordCountAreFalse)
{
    ScanBytes scan;
    scan.overrideCount = "2";
    scan.overrides = {"", "1"};
    // The scan carries two override values, "" and "1", while the update header sets five slots:
    // slot 2 is set and the slots with no value, 3 to 5, stay false.
    Write(FileHead() + Record(2, "C", CategoryBody()) + Record(1, "S", scan.Body()) + End(), UpdateHead("    5"));
    ASSERT_EQ(Load(), RegistryLoadResult::Loaded);
    const FlagList& o = registry.Scans[1].Overrides;
    EXPECT_EQ(o.Last(), 5);
    EXPECT_FALSE(o[1]);
    EXPECT_TRUE(o[2]);
    EXPECT_FALSE(o[3]);
    EXPECT_FALSE(o[5]);
}

// Each refused header, in either file, shows exactly its own message, leaves the registry empty
// and neither shuts down nor reports a crash; the "Never" category after it is not read.
TEST_F(LoadRegistryTest, RefusedFileHeadersLeaveAnEmptyRegistry)
{
    const std::string unsupported =
        "The Scan Registry being loaded is not supported by this version of Velmora Professional Edition!";
    const std::string tooOld = "The Scan Registry being loaded is too old to support.  Update Velmora Professional "
                               "Edition as this Scan Registry is not valid.";
    const std::string invalid = "The scan registry being loaded is invalid.  It is not a Scan Registry file.";
    struct Case {
        std::string base, update, message;
    } cases[] = {
        {FileHead("2A"), UpdateHead(), unsupported},
        {FileHead("19"), UpdateHead(), tooOld},
        {FileHead("30"), UpdateHead(), unsupported},
        {"\1\2\3\4VLRGE20\x1a", UpdateHead(), invalid},
        {FileHead("29"), UpdateHead("   20", "1x"), tooOld},
        {FileHead("20"), "xxxxvlreg20\x1a   20", invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + " / " + c.base.substr(4, 7));
        messages.presenter.shown.clear();
        Write(c.base + Record(2, "Never", CategoryBody()) + End(), c.update + Record(2, "Never", CategoryBody()));
        EXPECT_EQ(Load(), RegistryLoadResult::Rejected);
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(messages.presenter.shown[0].title, "Velmora Professional Edition Message");
        EXPECT_EQ(registry.Categories.Count(), 0);
        EXPECT_EQ(shutDowns, 0);
        EXPECT_TRUE(crash.records.empty());
    }
}

TEST_F(LoadRegistryTest, TheLauncherEndsOnARefusedHeader)
{
    Write(FileHead("19"), UpdateHead());
    // The same refused header ends the launcher with one shut-down instead of returning Rejected.
    EXPECT_EQ(Load(true), RegistryLoadResult::Ended);
    EXPECT_EQ(shutDowns, 1);
}

// Each fatal fault shows exactly one message with its title, returns Ended, shuts down once and
// reports no crash. A good scan follows most faults, and the single message shows nothing after
// the fault was reported again. The ranges checked: category index 1 to the category count, safety
// percent 0 to 100, at most OverrideSlots scans, at most 255 checks, and numbers that fit 16 bits,
// so 40000 fails.
TEST_F(LoadRegistryTest, FatalConditionsShowTheirMessageAndShutDown)
{
    ScanBytes good;
    ScanBytes badNumber;
    badNumber.percent = "12x";
    ScanBytes tooManyOverrides;
    tooManyOverrides.overrideCount = "21";
    ScanBytes emptyNumber;
    emptyNumber.category = "";
    std::string category = CategoryBody();
    // Values the model cannot hold: the report looks a scan's category up by its index, and
    // InitOrder moves one Overrides column per scan and one IgnoredChecks column per check.
    auto scanWith = [](std::string categoryIndex, std::string percent) {
        ScanBytes scan;
        scan.category = std::move(categoryIndex);
        scan.percent = std::move(percent);
        return scan.Body();
    };
    const std::string withCategory = FileHead() + Record(2, "C", category);
    std::string manyChecks = withCategory;
    for (int k = 1; k <= 256; ++k) manyChecks += Record(3, "K" + std::to_string(k), test::CheckBody(""));
    struct Case {
        std::string name, base, update, message, title;
        bool more = true;   // another record follows
    } cases[] = {
        {"record without #RH#", FileHead() + "#RX#" + Record(2, "C", category).substr(4), UpdateHead(),
         "Corrupt scan registry header!", ""},
        {"body shorter than its length",
         FileHead() + test::Header("2", "C", "", std::to_string(category.size() + 10)) + category, UpdateHead(),
         kCritical, "", false},
        {"OverrideSlots not numeric", FileHead() + End(), UpdateHead("  1x "), "Corrupt Velmora Professional Scan Registry!",
         ""},
        {"OverrideSlots negative", FileHead() + End(), UpdateHead("   -3"),
         "Corrupt Velmora Professional Scan Registry!", ""},
        {"unknown record type", FileHead() + Record(4, "C", category), UpdateHead(),
         "The scan registry being loaded includes unrecognized data.  It is most likely that you are using an old "
         "version of Velmora Professional on a newer scan registry.  The loading of this scan registry has been "
         "cancelled.  Please update your version of Velmora Professional Edition.",
         "Unrecognized Data"},
        {"number field not a number", FileHead() + Record(1, "S", badNumber.Body()), UpdateHead(), kCritical, ""},
        {"number field empty", FileHead() + Record(1, "S", emptyNumber.Body()), UpdateHead(), kCritical, ""},
        {"Overrides count above OverrideSlots", FileHead() + End(), UpdateHead() + Record(1, "S", tooManyOverrides.Body()),
         kCritical, ""},
        {"number too large for 16 bits", FileHead() + Record(3, "K", test::CheckBody("", "00000", "", "", "", "40000")),
         UpdateHead(), kCritical, ""},
        {"category index 0", withCategory + Record(1, "S", scanWith("0", "80")) + End(), UpdateHead(), kCritical, "",
         false},
        {"category index past the categories", withCategory + End(),
         UpdateHead() + Record(1, "S", scanWith("2", "80")) + End(), kCritical, "", false},
        {"category index negative", withCategory + Record(1, "S", scanWith("-1", "80")) + End(), UpdateHead(),
         kCritical, "", false},
        {"safety percent above 100", withCategory + Record(1, "S", scanWith("1", "101")) + End(), UpdateHead(),
         kCritical, "", false},
        {"safety percent below 0", withCategory + Record(1, "S", scanWith("1", "-1")) + End(), UpdateHead(), kCritical,
         "", false},
        {"more scans than OverrideSlots",
         withCategory + Record(1, "S1", scanWith("1", "80")) + Record(1, "S2", scanWith("1", "80")) + End(),
         UpdateHead("    1"), kCritical, "", false},
        {"more safety checks than IgnoredChecks names", manyChecks + End(), UpdateHead(), kCritical, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.presenter.shown.clear();
        shutDowns = 0;
        // Cases whose bad value is found after reading ends clear more, so no good record is
        // appended.
        Write(c.more ? c.base + Record(1, "Good", good.Body()) + End() : c.base, c.update);
        EXPECT_EQ(Load(), RegistryLoadResult::Ended);
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
        if (!messages.presenter.shown.empty()) {
            EXPECT_EQ(messages.presenter.shown[0].title,
                      c.title.empty() ? "Velmora Professional Edition Message" : c.title);
        }
        EXPECT_EQ(shutDowns, 1);
        EXPECT_TRUE(crash.records.empty());
    }
}

// Each value at its limit loads without a message: percent 0 and 100, category 2 of 2, two scans
// for two slots and 255 checks.
TEST_F(LoadRegistryTest, ValuesAtTheEdgesOfTheirRangesLoad)
{
    ScanBytes lowest, highest;
    lowest.percent = "0";
    highest.category = "2";
    highest.percent = "100";
    std::string base = FileHead() + Record(2, "C1", CategoryBody()) + Record(2, "C2", CategoryBody()) +
                       Record(1, "Low", lowest.Body()) + Record(1, "High", highest.Body());
    for (int k = 1; k <= 255; ++k) base += Record(3, "K" + std::to_string(k), test::CheckBody(""));
    Write(base + End(), UpdateHead("    2"));
    ASSERT_EQ(Load(), RegistryLoadResult::Loaded);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(registry.Scans.Count(), 2);
    EXPECT_EQ(registry.SafetyChecks.Count(), 255);
}

// An unexpected fault returns Crashed with one "LoadRegistry" report: value1 counts record headers
// begun over both files and line gives the step. For "record header cut short" the complete
// category record is one and the cut header two, at step 4.
TEST_F(LoadRegistryTest, UnexpectedFaultsGoToTheCrashReportWithTheRecordCounter)
{
    std::string category = CategoryBody();
    struct Case {
        std::string name;
        std::string base, update;   // "-" leaves the file out
        std::string records;        // record headers begun, over both files
        int16_t step;
    } cases[] = {
        {"vlpro.dat missing", "-", UpdateHead(), "0", 0},
        {"vlreg.dat missing", FileHead() + End(), "-", "0", 0},
        {"file 1 ends inside its header", "\1\2\3\4VLR", UpdateHead(), "0", 1},
        {"file 2 ends inside OverrideSlots", FileHead() + End(), FileHead() + "  2", "0", 3},
        {"record header cut short", FileHead() + Record(2, "C", category) + "#RH#2", UpdateHead(), "2", 4},
        {"type not a number", FileHead() + test::Header("x", "C", "", "3") + "abc", UpdateHead(), "1", 4},
        {"length not a number", FileHead() + End(), UpdateHead() + test::Header("2", "C", "", "a3") + "abc", "2", 4},
        {"icon that is no picture", FileHead() + Record(0, "Bad", "not an icon"), UpdateHead(), "1", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crash.records.clear();
        std::filesystem::remove(drive / "app" / "vlpro.dat");
        std::filesystem::remove(drive / "app" / "vlreg.dat");
        if (c.base != "-") test::TestHome::WriteFile(drive / "app" / "vlpro.dat", c.base);
        if (c.update != "-") test::TestHome::WriteFile(drive / "app" / "vlreg.dat", c.update);
        EXPECT_EQ(Load(), RegistryLoadResult::Crashed);
        ASSERT_EQ(crash.records.size(), 1u);
        EXPECT_EQ(crash.records[0].location, "LoadRegistry");
        EXPECT_EQ(crash.records[0].value1, c.records);
        EXPECT_EQ(crash.records[0].line, c.step);
        EXPECT_NE(crash.records[0].number, 0);
        EXPECT_TRUE(Texts().empty());
        EXPECT_EQ(shutDowns, 0);
    }
}

// Icons are decoded when loaded, and the update's "Trash" replaces both the picture, now 32 wide,
// and the stored bytes.
TEST_F(LoadRegistryTest, IconsAreDecodedAndAReplacementChangesThePicture)
{
    Write(FileHead() + Record(0, "Default", IconBytes(16)) + Record(0, "Trash", IconBytes(16)) + End(),
          UpdateHead() + Record(0, "Trash", IconBytes(32)) + End());
    ASSERT_EQ(Load(), RegistryLoadResult::Loaded);
    ASSERT_EQ(registry.Icons.Count(), 2);
    EXPECT_EQ(registry.Icons[1].Picture.width(), 16);
    EXPECT_EQ(registry.Icons[2].Picture.width(), 32);
    EXPECT_EQ(registry.Icons[2].Data, IconBytes(32));
    EXPECT_EQ(registry.FindIcon("Trash", true), 2);
    // The lookup of "trash" with true finds nothing and gives 0, while an unknown name with false
    // gives 1, the first icon.
    EXPECT_EQ(registry.FindIcon("trash", true), 0);
    EXPECT_EQ(registry.FindIcon("Missing", false), 1);
}

// Nothing of a fixed name in the shared temporary folder: another user could have planted a
// link there, and a file left there is waste the suite's own scans report.
TEST_F(LoadRegistryTest, IconsAreDecodedWithoutATemporaryFile)
{
    test::TestHome::WriteFile(drive / "victim.txt", "precious");
    // A link of that fixed name in tmp points at a file outside it; loading must neither write
    // through the link nor leave a file behind.
    fs::create_symlink(drive / "victim.txt", drive / "tmp" / "vltemp.ico");
    Write(FileHead() + Record(0, "Default", IconBytes(16)) + End(), UpdateHead() + End());
    ASSERT_EQ(Load(), RegistryLoadResult::Loaded);
    EXPECT_EQ(registry.Icons[1].Picture.width(), 16);
    std::ifstream victim(drive / "victim.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "precious");
    // Once the link is removed, tmp must be empty.
    fs::remove(drive / "tmp" / "vltemp.ico");
    EXPECT_TRUE(fs::is_empty(drive / "tmp"));
}

// The shipped files must load with no message, enough override slots for all scans, a valid
// category and a found icon for each scan, no % left in any expanded LocationList and a decoded
// picture for each icon.
TEST_F(LoadRegistryTest, ShippedRegistryLoadsAndHangsTogether)
{
    fs::copy_file(test::DistFolder() / "vlpro.dat", drive / "app" / "vlpro.dat");
    fs::copy_file(test::DistFolder() / "vlreg.dat", drive / "app" / "vlreg.dat");
    ASSERT_EQ(Load(), RegistryLoadResult::Loaded);
    EXPECT_TRUE(Texts().empty());
    ASSERT_GT(registry.Scans.Count(), 0);
    EXPECT_GE(registry.OverrideSlots, registry.Scans.Count());
    for (int i = 1; i <= registry.Scans.Count(); ++i) {
        const ScanDef& s = registry.Scans[i];
        SCOPED_TRACE(s.Name);
        EXPECT_GE(s.CategoryIndex, 1);
        EXPECT_LE(s.CategoryIndex, registry.Categories.Count());
        EXPECT_NE(registry.FindIcon(s.IconName, true), 0);
        EXPECT_EQ(s.LocationList.find('%'), std::string::npos);
    }
    for (int i = 1; i <= registry.Icons.Count(); ++i) EXPECT_FALSE(registry.Icons[i].Picture.isNull());
}

// The registry compiler resolves names through the merge, as the loader will see the files.
TEST_F(LoadRegistryTest, CompilerResolvesNamesAndRefusesBadSources)
{
    const fs::path tool = test::DistFolder() / "tools" / "vlregc";
    const fs::path src = home.Root() / "src";
    auto compile = [&](const std::string& base, const std::string& update) {
        test::TestHome::WriteFile(src / "base.toml", base);
        test::TestHome::WriteFile(src / "update.toml", update);
        // The compiler reads back what it wrote from a scratch folder, which must lie on a drive.
        std::string command = "TMPDIR=" + (drive / "tmp").string() + " " + tool.string() + " --out " + (drive / "app").string() + " " + (src / "base.toml").string() +
                              " " + (src / "update.toml").string() + " 2>" + (src / "errors").string();
        int status = std::system(command.c_str());
        std::ifstream errors(src / "errors");
        std::getline(errors, lastError);
        return status;
    };
    const std::string base = R"(
[[category]]
Name = "One"
[[category]]
Name = "Two"
[[safety_check]]
Name = "Check A"
MatchFlags = ["MatchName"]
[[safety_check]]
Name = "Check B"
LocationList = "C:\\x"
MatchFlags = ["MatchLocation"]
[[scan]]
Name = "First"
Category = "Two"
Overrides = ["Second"]
IgnoredChecks = ["Check B", "Hidden"]
[[scan]]
Name = "Text File"
[[scan]]
Name = "Second"
Category = "One"
NameList = ["A", "B"]
MatchFlags = ["MatchName"]
)";
    const std::string update = R"(
[[scan]]
Name = "First"
Category = "Two"
LocationList = "C:\\temp"
MatchFlags = ["MatchLocation"]
Overrides = ["Second"]
IgnoredChecks = ["Check B"]
[[scan]]
Name = "Second"
AddAsNew = true
Category = 1
)";
    ASSERT_EQ(compile(base, update), 0) << lastError;
    ASSERT_EQ(Load(), RegistryLoadResult::Loaded);
    ASSERT_EQ(registry.Scans.Count(), 3);
    // Three scans, "First", "Second" and the added copy, give three slots, and "Text File" is left
    // out.
    EXPECT_EQ(registry.OverrideSlots, 3);
    const ScanDef& first = registry.Scans[1];
    ASSERT_EQ(first.Name, "First");
    // The update's category names are turned into indexes, and a numeric Category of 1 loads as
    // index 1.
    EXPECT_EQ(first.CategoryIndex, 2);
    EXPECT_EQ(registry.Scans[2].Name, "Second");
    EXPECT_EQ(Parts(registry.Scans[2]), "A|B");
    // Override names are resolved after the merge: "Second" is position 2, and the added copy at 3
    // is not set.
    EXPECT_TRUE(first.Overrides[2]);
    EXPECT_FALSE(first.Overrides[3]);
    // "Check B" weighs 8 as an exact location, so it sorts ahead of "Check A" and IgnoredChecks[1]
    // names it.
    ASSERT_EQ(registry.SafetyChecks[1].Name, "Check B");
    EXPECT_TRUE(first.IgnoredChecks[1]);
    EXPECT_FALSE(first.IgnoredChecks[IgnoredAdjustment::Hidden]);   // the update replaced every field

    struct Bad {
        std::string base, update, error;
    } bad[] = {
        {"[[scan]]\nName = \"S\"\nSafetyPercnt = 5\n", "", "unknown field \"SafetyPercnt\""},
        {"[[scan]]\nName = \"S\"\nCategory = \"Missing\"\n", "", "no category named \"Missing\""},
        {"[[scan]]\nName = \"S\"\nMatchFlags = [\"MatchSize\"]\n", "", "unknown scan match flag"},
        {"[[scan]]\nName = \"S\"\n[[scan]]\nName = \"T\"\n", "OverrideSlots = 1\n", "below the number of scans"},
        {"[[scan]]\nName = \"S\"\nSafetyPercent = 101\n", "", "SafetyPercent must be a whole number from 0 to 100"},
        {"[[icon]]\nName = \"I\"\nFile = \"none.ico\"\n", "", "icon file \"none.ico\" not found"},
        {"[[scan]\n", "", "base.toml:1"},
    };
    // Each bad source must fail with a nonzero exit and an error holding the given text; a syntax
    // error names the file and its line.
    for (const Bad& b : bad) {
        EXPECT_NE(compile(b.base, b.update), 0) << b.error;
        EXPECT_NE(lastError.find(b.error), std::string::npos) << lastError;
    }
}

} // namespace
} // namespace vl

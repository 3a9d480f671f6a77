// The updater's byte formats: CRC-32, task files, packages, variables files, version.dat.

#include <gtest/gtest.h>

#include "support/ScriptedMessages.h"
#include "support/TestHome.h"
#include "updater/TaskFile.h"

using namespace vl::updater;

namespace {

// Rewrites the check value after a test has edited the bytes on purpose.
void Reseal(std::string& bytes)
{
    // The check value covers every byte from offset 9 to the end and starts from 0xFFFFFFFF with
    // no final inversion, the task-file form the Crc32 test shows.
    const uint32_t crc = UpdateCrc32(0xFFFFFFFFu, bytes.data() + 9, bytes.size() - 9);
    // Stores the value little-endian in bytes 5 to 8, so a test can edit the body on purpose and
    // still reach the parser's structural checks rather than failing on the checksum.
    for (int i = 0; i < 4; ++i) bytes[size_t(5 + i)] = char((crc >> (8 * i)) & 0xFF);
}

// Every header flag and text field is set, so round trips and byte edits exercise each optional
// part; tests call it again for expected values instead of keeping a copy.
TaskFile FullTask()
{
    TaskFile t;
    t.header.flags = kRunAfter | kRunOnAbandon | kBaseAddress | kServerRequest | kVersionList | kPostBody | kVariablesFile;
    t.header.caption = "Upgrading";
    t.header.port = 8080;
    t.header.requestUrl = "http://server/post.php";
    t.header.variablesFile = "feedback.var";
    // 300 + 4 = 304 characters, more than the 255 a one-byte length can hold, so the writer must
    // encode this field with a wider length.
    t.header.bodyTemplate = std::string(300, 'b') + "%id%";   // longer than a 1-byte length allows
    t.header.runAfter = "vlpro.exe";
    t.header.runOnAbandon = "vlkernel.exe";
    t.header.baseAddress = "http://server/files/";
    t.steps = {{2, 30}, {2, 41}, {2, 50}};
    // The two entries use different flag groups: this one the version gate, description and zlib
    // body, the other a relative URL and temp folder, so both sets of optional fields travel
    // through the format.
    TaskEntry gated;
    gated.flags = kVersionGate | kHasDescription | kZlibBody | kInProgramFolder;
    gated.step = 2;
    gated.requiredMajor = 2;
    gated.requiredMinor = 41;
    gated.requiredRevision = 513;
    gated.url = "http://server/a.qnf";
    gated.target = "a.bin";
    gated.description = "Program A";
    TaskEntry unnamed;
    unnamed.flags = kRelativeUrl | kInTempFolder;
    unnamed.step = 3;
    unnamed.url = "b.qnf";
    unnamed.target = "";   // installed under the URL text
    t.entries = {gated, unnamed};
    return t;
}

} // namespace

TEST(Crc32, TableAndBothCheckValues)
{
    // Spot checks at the second, middle and last table positions; any change to how the table is
    // generated alters these values.
    EXPECT_EQ(Crc32Table()[1], 0x77073096u);
    EXPECT_EQ(Crc32Table()[128], 0xEDB88320u);
    EXPECT_EQ(Crc32Table()[255], 0x2D02EF8Du);

    // A package stores the standard CRC, a task file its one's complement (no final inversion).
    const std::string package = BuildPackage("abc");
    uint32_t stored = 0;
    ASSERT_TRUE(CheckPackage(package, &stored));
    // 0x352441C2 XOR 0xFFFFFFFF = 0xCADBBE3D, so the package's stored value and the uninverted
    // running value for the same three bytes are one's complements of each other.
    EXPECT_EQ(stored, 0x352441C2u);
    EXPECT_EQ(UpdateCrc32(0xFFFFFFFFu, "abc", 3), 0xCADBBE3Du);
}

TEST(TaskFileFormat, RoundTripKeepsEveryField)
{
    // An empty result means some field could not be encoded; the later dereferences rely on this
    // assertion.
    const auto bytes = WriteTaskFile(FullTask());
    ASSERT_TRUE(bytes);
    std::string error;
    const auto t = ParseTaskFile(*bytes, &error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->header.flags, FullTask().header.flags);
    EXPECT_EQ(t->header.caption, "Upgrading");
    EXPECT_EQ(t->header.port, 8080);
    EXPECT_EQ(t->header.requestUrl, "http://server/post.php");
    EXPECT_EQ(t->header.variablesFile, "feedback.var");
    EXPECT_EQ(t->header.bodyTemplate, FullTask().header.bodyTemplate);
    EXPECT_EQ(t->header.runAfter, "vlpro.exe");
    EXPECT_EQ(t->header.runOnAbandon, "vlkernel.exe");
    EXPECT_EQ(t->header.baseAddress, "http://server/files/");
    ASSERT_EQ(t->steps.size(), 3u);
    EXPECT_EQ(t->steps[1].major, 2);
    EXPECT_EQ(t->steps[1].minor, 41);
    ASSERT_EQ(t->entries.size(), 2u);
    const TaskEntry& a = t->entries[0];
    EXPECT_EQ(a.step, 2);
    EXPECT_EQ(a.requiredRevision, 513);
    EXPECT_EQ(a.description, "Program A");
    EXPECT_EQ(a.target, "a.bin");
    EXPECT_EQ(t->entries[1].target, "b.qnf") << "an empty target name takes the URL text";
}

TEST(TaskFileFormat, TooLongTextIsRefusedWhenWriting)
{
    TaskFile t;
    // 256 characters is one more than a one-byte length allows; writing fails and the error text
    // names the offending field.
    t.header.caption = std::string(256, 'c');
    std::string error;
    EXPECT_FALSE(WriteTaskFile(t, &error));
    EXPECT_NE(error.find("caption"), std::string::npos);
}

TEST(TaskFileFormat, ReaderMessages)
{
    const std::string good = *WriteTaskFile(FullTask());
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;   // null: accepted
    };
    std::vector<Case> cases;
    // Only the first three bytes change, so the magic comparison is case-sensitive and is reached
    // even though the rest of the file is intact.
    cases.push_back({"lower-case magic", "qnl" + good.substr(3), "Invalid file format"});
    std::string v3 = good;
    v3[3] = 3;
    cases.push_back({"version 3", v3, "Unsupported version"});
    std::string second = good;
    // Byte 3 is compared but byte 4 is not, and since the checksum starts at byte 9, changing it
    // leaves the file accepted.
    second[4] = 7;
    cases.push_back({"second version byte is not checked", second, nullptr});
    // Nine bytes hold the magic, both version bytes and the check value with no body at all.
    cases.push_back({"shorter than ten bytes", good.substr(0, 9), "Corrupt Quenlo Data"});
    // Every offset is 9 or later, inside the checksummed region, so flipping bits with 0x5A fails
    // the checksum and is reported with the same generic message as structural damage.
    for (size_t offset : {size_t(9), size_t(13), size_t(20), good.size() / 2, good.size() - 1}) {
        std::string changed = good;
        changed[offset] = char(changed[offset] ^ 0x5A);
        cases.push_back({"changed byte", changed, "Corrupt Quenlo Data"});
    }
    // Sealed, but the last entry runs past the end: never read beyond the bytes.
    std::string truncated = good.substr(0, good.size() - 3);
    // With the checksum matching again, the rejection has to come from the parser's own bounds
    // checks on record lengths.
    Reseal(truncated);
    cases.push_back({"sealed but truncated", truncated, "Corrupt Quenlo Data"});

    for (const Case& c : cases) {
        std::string error;
        const auto t = ParseTaskFile(c.bytes, &error);
        if (c.message) {
            EXPECT_FALSE(t) << c.name;
            EXPECT_EQ(error, c.message) << c.name;
        } else {
            EXPECT_TRUE(t) << c.name << ": " << error;
        }
    }
}

TEST(TaskFileFormat, LongerStepsAndEntriesAreSkipped)
{
    TaskFile t = FullTask();
    std::string bytes = *WriteTaskFile(t);
    // Find the first step (length 4) and the first entry, give each two extra bytes.
    const size_t headerLength = uint8_t(bytes[9]) | (uint8_t(bytes[10]) << 8);
    const size_t firstStep = 9 + headerLength + 2;
    ASSERT_EQ(bytes[firstStep], 4);
    // The extra bytes go right after the step's four bytes and its length becomes 6, so the reader
    // must advance by the declared length, not by the fields it knows.
    bytes.insert(firstStep + 4, "xy");
    bytes[firstStep] = 6;
    // Three steps of four bytes each, plus the two bytes added to the first.
    const size_t entries = 9 + headerLength + 2 + 3 * 4 + 2 /*extra*/;
    const size_t firstEntry = entries + 4;
    // Entry lengths are 16-bit little-endian; only the low byte is rewritten below, so the entry
    // plus two must stay under 256 bytes.
    const size_t entryLength = uint8_t(bytes[firstEntry]) | (uint8_t(bytes[firstEntry + 1]) << 8);
    bytes.insert(firstEntry + entryLength, "zz");
    bytes[firstEntry] = char(entryLength + 2);
    Reseal(bytes);

    std::string error;
    const auto read = ParseTaskFile(bytes, &error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->steps.size(), 3u);
    EXPECT_EQ(read->steps[1].minor, 41);
    ASSERT_EQ(read->entries.size(), 2u);
    EXPECT_EQ(read->entries[0].description, "Program A");
    EXPECT_EQ(read->entries[1].url, "b.qnf");

    // A length that is shorter than the fields would make the reader go backwards.
    bytes[firstEntry] = 3;
    Reseal(bytes);
    EXPECT_FALSE(ParseTaskFile(bytes, &error));
    EXPECT_EQ(error, "Corrupt Quenlo Data");
}

TEST(TaskFileFormat, ReadTaskFileShowsItsMessage)
{
    vl::test::TestHome home;
    home.MakeDrive('C');
    // A four-byte file with the lower-case magic: the message shown is the magic error, not the
    // short-file one, so the magic is checked before the length.
    vl::test::TestHome::WriteFile(home.Root() / "drive-C" / "bad.qnl", "qnl\x02");
    vl::test::ScriptedPresenter presenter;
    vl::MessageService messages(presenter, "Quenlo");
    messages.SetSoundPlayer({});
    TaskFile t;
    // ReadTaskFile shows the parse error through the message service itself and only returns false
    // to the caller.
    EXPECT_FALSE(ReadTaskFile("C:\\bad.qnl", t, messages));
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, "Invalid file format");
    EXPECT_EQ(presenter.shown[0].title, "Quenlo Message");
}

TEST(PackageFormat, ChecksMagicLengthAndCrc)
{
    const std::string good = BuildPackage(std::string(5000, 'q'));
    EXPECT_TRUE(CheckPackage(good));
    std::string shortLength = good;
    // The declared length must equal the bytes received exactly; one less is refused, not only one
    // more.
    shortLength[3] = char(uint8_t(shortLength[3]) - 1);   // one less than received
    EXPECT_FALSE(CheckPackage(shortLength));
    std::string badCrc = good;
    badCrc.back() = 'r';
    EXPECT_FALSE(CheckPackage(badCrc));
    EXPECT_FALSE(CheckPackage("QNX" + good.substr(3)));
    // Ten bytes of a 5000-byte body stop far short of the declared length.
    EXPECT_FALSE(CheckPackage(good.substr(0, 10)));
    // An empty body still forms a valid package.
    EXPECT_TRUE(CheckPackage(BuildPackage("")));
}

TEST(VariablesFile, RoundTripAndSubstitution)
{
    const Variables vars = {{"%subject%", "Crash"}, {"%message%", "id is %id%"}, {"%id%", "3"}};
    const auto read = ParseVariables(WriteVariables(vars));
    ASSERT_TRUE(read);
    // Names, values and their order come back exactly, including a value that itself contains a
    // variable name.
    EXPECT_EQ(*read, vars);
    EXPECT_FALSE(ParseVariables(std::string("\x05%id%\x01\x00", 8))) << "a value running past the end";

    // Each name is replaced at every occurrence, but text a value inserts is never scanned again,
    // so "%id%" inside the message value survives while both bare "%id%" become 3.
    EXPECT_EQ(SubstituteVariables("s=%subject%&m=%message%&id=%id%&again=%id%", vars),
              "s=Crash&m=id is %id%&id=3&again=3")
        << "both occurrences replaced; text put in by a value is not searched again";
    // A form body: a value cannot add or change fields.
    EXPECT_EQ(SubstituteVariables("m=%message%&id=%id%", {{"%message%", "a&id=5 b%\r\n"}, {"%id%", "3"}}, true),
              "m=a%26id%3D5+b%25%0D%0A&id=3");
}

TEST(VersionDatFormat, RoundTrip)
{
    VersionDat dat;
    dat.major = 3;
    dat.minor = 0;
    dat.releaseDate = "23rd September 2005";
    dat.taskFile = *WriteTaskFile(FullTask());
    const auto read = ParseVersionDat(*WriteVersionDat(dat));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->major, 3);
    EXPECT_EQ(read->releaseDate, "23rd September 2005");
    // The embedded task file must come back byte for byte, not re-encoded.
    EXPECT_EQ(read->taskFile, dat.taskFile);
    EXPECT_FALSE(ParseVersionDat(std::string("\x03\x00\x05" "ab", 5)));
}

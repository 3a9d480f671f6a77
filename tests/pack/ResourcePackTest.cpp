/*
 * Checks the resource-pack reader against packs written byte by byte, against the shipped pack and
 * against the vlpack tool. Each test gets a temporary drive C with app and tmp folders and a copy
 * of zlibvl.so in app. Pack writes a header of signature, version byte, NUL and a four-byte entry
 * count. Each entry follows as a two-byte name length, the name, a four-byte size, a second
 * four-byte field, a flags byte, a picture byte and the stored data. OpenPack judges the header;
 * GetResource finds an entry by name and inflates or decodes it, and on failure shows one message,
 * calls the shutdown callback once and leaves tmp empty.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <zlib.h>

#include "pack/ResourcePack.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

// One entry as Pack writes it: data is exactly what is stored, already deflated where the test
// means it to be, and isPicture becomes the picture byte.
struct Entry {
    std::string name;
    std::string data;   // as stored
    uint8_t flags = 0;
    bool isPicture = false;
};

// The low width bytes of value, least significant first; a width of 2 keeps only the low 16 bits.
std::string Little(uint32_t value, int width)
{
    std::string out;
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A pack written byte by byte.
std::string Pack(const std::vector<Entry>& entries, char version = 3)
{
    // The 11 signature bytes, the version byte and a NUL make 13 bytes, so the count fills bytes
    // 13 to 16 and the first entry starts at 17.
    std::string pack = "ORLUNDE_PAK";
    pack += version;
    pack += '\0';
    pack += Little(static_cast<uint32_t>(entries.size()), 4);
    for (const Entry& e : entries) {
        pack += Little(static_cast<uint32_t>(e.name.size()), 2) + e.name;
        // The second four-byte field holds one fixed value in every pack these tests write.
        pack += Little(static_cast<uint32_t>(e.data.size()), 4) + Little(0xDEADBEEF, 4);
        pack += static_cast<char>(e.flags);
        pack += static_cast<char>(e.isPicture ? 1 : 0);
        pack += e.data;
    }
    return pack;
}

// Level 1 is quick for the large runs of one byte the bound tests compress.
std::string Deflate(const std::string& bytes, int level = 9)
{
    // compressBound gives the most compress2 can write; compress2 lowers size to what it did
    // write, and the string is cut to that.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                        static_cast<uLong>(bytes.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

std::string Picture(const char* format, int width, int height)
{
    // A solid image of the given size, encoded in format into memory, so the size the reader
    // decodes can be checked against width and height.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(10, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes.toStdString();
}

// Every byte value, line ends and a NUL: text entries are bytes.
std::string AllBytes()
{
    std::string text = "first line\r\nsecond\0line\r\n";
    // All 256 byte values in order, NUL included, so any change made to text on its way out shows.
    for (int i = 0; i < 256; ++i) text += static_cast<char>(i);
    return text;
}

class ResourcePackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drive = home.MakeDrive('C');
        fs::create_directories(drive / "app");
        fs::create_directories(drive / "tmp");
        fs::copy_file(test::DistFolder() / "zlibvl.so", drive / "app" / "zlibvl.so");
    }

    void WritePack(const std::string& bytes) { test::TestHome::WriteFile(drive / "app" / "vlpro.pak", bytes); }

    // Every test checks that the reader leaves nothing in drive/tmp.
    bool TempIsEmpty() const { return fs::is_empty(drive / "tmp"); }
    std::vector<std::string> Texts() const { return messages.presenter.Texts(); }

    test::TestHome home;
    fs::path drive;
    Folders folders{"C:\\app\\", "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM\\", "C:\\TMP\\", "C:\\app\\"};
    test::ScriptedMessages messages;
    // The number of calls to the shutdown callback; tests reset it between cases.
    int shutDowns = 0;
    // A program's shutdown ends the process where it stands: what is in the temporary folder
    // then stays there.
    std::vector<std::string> leftAtShutDown;
    // Declared last, so folders and messages exist when the reader is built. The callback counts
    // the call and lists each file then in tmp, so a temporary file still present at shutdown
    // shows up.
    ResourcePack pack{folders, messages.service, [this] {
                          ++shutDowns;
                          for (const auto& entry : fs::directory_iterator(drive / "tmp"))
                              leftAtShutDown.push_back(entry.path().filename().string());
                      }};
};

TEST_F(ResourcePackTest, OpenChecksSignatureThenVersion)
{
    const std::string path = "C:\\app\\vlpro.pak";
    const std::string tail = "\r\n\r\nC:\\app\\vlpro.pak\r\n\r\nPlease reinstall Velmora Professional Edition.";
    struct Case {
        const char* name;
        std::string bytes;   // "-": no file
        std::string message;
    } cases[] = {
        {"good", Pack({}), ""},
        {"version 2", Pack({}, 2), "The following resource file is incompatible." + tail},
        {"version 4", Pack({}, 4), "The following resource file is incompatible." + tail},
        {"signature in lower case", "orlunde_pak\3\0\0\0\0\0", "The following resource file is damaged:" + tail},
        {"signature only", "ORLUNDE_PAK", "The following resource file is incompatible." + tail},
        {"short", "ORLUN", "The following resource file is damaged:" + tail},
        {"missing", "-", "The following resource file is damaged:" + tail},
    };
    // Each case starts with no pack and no messages, and a pack is written unless bytes is "-".
    // Success returns true and shows nothing; each failure returns false, shows one message naming
    // the path and calls shutdown once. A lower-case signature is damaged, while the right
    // signature with no version is incompatible.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.presenter.shown.clear();
        shutDowns = 0;
        fs::remove(drive / "app" / "vlpro.pak");
        if (c.bytes != "-") WritePack(c.bytes);
        EXPECT_EQ(pack.OpenPack(path), c.message.empty());
        EXPECT_EQ(Texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        EXPECT_EQ(shutDowns, c.message.empty() ? 0 : 1);
    }
}

TEST_F(ResourcePackTest, EntriesComeBackByCaseInsensitiveName)
{
    const std::string png = Picture("PNG", 300, 462);
    const std::string bmp = Picture("BMP", 428, 15);
    const std::string task = "[Task]\r\nUrl=http://example.invalid/x\r\n";
    WritePack(Pack({
        {"orlunde", Deflate(bmp), 1, true},
        {"splash", Deflate(png), kPackCompressed | 0xF0, true},   // the other flag bits are not examined
        {"timer", bmp, 0, true},
        {"Feedback.QNL", AllBytes(), 0, false},
        {"vercheck.qnl", Deflate(task), 1, false},
    }));
    // The pack file is written under lower-case names yet opens by this upper-case path, and entry
    // names below match in any case too.
    ASSERT_TRUE(pack.OpenPack("C:\\APP\\VLPRO.PAK"));

    // Pictures are decoded in memory: tmp stays empty after each read, whether the data was
    // deflated or stored as is.
    auto splash = pack.GetResource("SPLASH");
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isPicture);
    EXPECT_EQ(splash->picture.size(), QSize(300, 462));
    EXPECT_TRUE(TempIsEmpty());

    auto timer = pack.GetResource("Timer");
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->picture.size(), QSize(428, 15));
    EXPECT_TRUE(TempIsEmpty());

    // Text comes back byte for byte, CR LF and NUL included, and deflated text matches as well.
    auto feedback = pack.GetResource("feedback.qnl");
    ASSERT_TRUE(feedback);
    EXPECT_FALSE(feedback->isPicture);
    EXPECT_EQ(feedback->text, AllBytes());
    EXPECT_TRUE(TempIsEmpty());

    auto vercheck = pack.GetResource("VERCHECK.QNL");
    ASSERT_TRUE(vercheck);
    EXPECT_EQ(vercheck->text, task);
    EXPECT_TRUE(TempIsEmpty());

    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(shutDowns, 0);
}

TEST_F(ResourcePackTest, LargeCompressedEntryInflatesInChunks)
{
    std::string big;
    // 300000 bytes of varied values must come back whole, not just a first part.
    for (uint32_t i = 0; i < 300000; ++i) big += static_cast<char>((i * 7919u) % 251u);
    // The second entry is exactly kMaxInflatedEntry bytes: the bound itself is allowed, and only
    // more is refused.
    WritePack(Pack({{"big", Deflate(big), 1, false}, {"bound", Deflate(std::string(kMaxInflatedEntry, 'v'), 1), 1, false}}));
    ASSERT_TRUE(pack.OpenPack("C:\\app\\vlpro.pak"));
    auto entry = pack.GetResource("big");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text, big);
    auto bound = pack.GetResource("bound");
    ASSERT_TRUE(bound) << "an entry of exactly the bound is whole";
    EXPECT_EQ(bound->text.size(), kMaxInflatedEntry);
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(ResourcePackTest, FailuresShowTheirMessageEndTheProgramAndLeaveNoTemporaryFile)
{
    const std::string problems = "There were problems reading the resource file for Velmora Professional Edition.  "
                                 "Please reinstall Velmora Professional Edition and if problems persist, contact the "
                                 "Orlunde for assistance.";
    // The truncated case drops the last nine bytes of this stream, so it ends early.
    const std::string compressed = Deflate(AllBytes());
    std::string corrupt = compressed;
    // XOR with 0x55 flips four bits of the middle byte, so the stream goes wrong partway through.
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
    // With the name "other", Size starts at 17 + 2 + 5 = 24; setting its low byte to 0x70 claims
    // 112 bytes where only 3 are stored.
    std::string overlong = Pack({{"other", "abc"}});
    overlong[17 + 2 + 5] = '\x70';   // the first entry's Size runs past the end of the pack
    // Byte 13 is the low byte of the entry count, so the pack claims five entries but holds one.
    std::string extraCount = Pack({{"other", "x"}});
    extraCount[13] = 5;
    // A few kilobytes that would inflate without end: zeros compress a thousandfold.
    const std::string bomb = Deflate(std::string(kMaxInflatedEntry + 1, '\0'), 1);
    struct Case {
        const char* name;
        std::string pack;
        std::string request;
        std::vector<std::string> messages;
    } cases[] = {
        {"truncated zlib stream", Pack({{"task", compressed.substr(0, compressed.size() - 9), 1}}), "task", {problems}},
        {"corrupt zlib stream", Pack({{"task", corrupt, 1}}), "task", {problems}},
        {"not found", Pack({{"other", "x"}}), "Side",
         {"Unable to locate required resource within program file.  Reinstall Velmora Professional Edition and if "
          "problems persist, contact Orlunde for assistance.\r\n\r\nResource Name:\r\nside"}},
        {"entry count beyond the entries", extraCount, "task", {problems}},
        {"size beyond the end", overlong, "task", {problems}},
        {"stream that inflates past the bound", Pack({{"task", bomb, 1}}), "task", {problems}},
        {"picture that does not decode", Pack({{"side", "not a picture", 0, true}}), "side",
         {"Unable to read image resource within program file.  Reinstall Velmora Professional Edition and if "
          "problems persist, contact Orlunde for technical assistance."}},
    };
    // OpenPack succeeds in every case because the damage shows only when the entry is read. A
    // failing read then returns nothing, shows its one message and calls shutdown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.presenter.shown.clear();
        shutDowns = 0;
        WritePack(c.pack);
        ASSERT_TRUE(pack.OpenPack("C:\\app\\vlpro.pak"));
        EXPECT_FALSE(pack.GetResource(c.request));
        EXPECT_EQ(Texts(), c.messages);
        EXPECT_EQ(shutDowns, 1);
        EXPECT_TRUE(TempIsEmpty());
        // The pack in memory is read by the same reader.
        messages.presenter.shown.clear();
        // GetResourceFromBytes reads the same bytes without the file. Messages are cleared but
        // shutDowns is not, so 2 means one call from each read.
        EXPECT_FALSE(pack.GetResourceFromBytes(c.pack, c.request));
        EXPECT_EQ(Texts(), c.messages);
        EXPECT_EQ(shutDowns, 2);
        EXPECT_TRUE(TempIsEmpty());
        // leftAtShutDown stays empty only if each temporary file is gone before the callback runs;
        // it is cleared for the next case.
        EXPECT_EQ(leftAtShutDown, std::vector<std::string>{}) << "the temporary file goes before the shutdown";
        leftAtShutDown.clear();
    }
}

TEST_F(ResourcePackTest, MissingZlibIsAFaultOfTheInflationRoutine)
{
    // Without zlibvl.so the compressed read shows two messages: a general error under its own
    // title, then the usual resource-file message. Shutdown still comes once and nothing stays in
    // tmp.
    fs::remove(drive / "app" / "zlibvl.so");
    WritePack(Pack({{"task", Deflate("x"), 1}}));
    ASSERT_TRUE(pack.OpenPack("C:\\app\\vlpro.pak"));
    EXPECT_FALSE(pack.GetResource("task"));
    ASSERT_EQ(messages.presenter.shown.size(), 2u);
    EXPECT_EQ(messages.presenter.shown[0].title, "Velmora Professional Edition error");
    EXPECT_EQ(messages.presenter.shown[0].text, "An error occured, which should be corrected by a reinstall of this "
                                                "software.\r\n\r\nIf further problems persist, contact technical "
                                                "support.");
    EXPECT_EQ(messages.presenter.shown[1].text.rfind("There were problems reading the resource file for ", 0), 0u);
    EXPECT_EQ(shutDowns, 1);
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_EQ(leftAtShutDown, std::vector<std::string>{});
}

TEST_F(ResourcePackTest, ShippedPackHoldsWhatTheProgramsAskFor)
{
    // The pack the programs use must hold four pictures of fixed sizes and four non-empty texts,
    // read with no message.
    fs::copy_file(test::DistFolder() / "vlpro.pak", drive / "app" / "vlpro.pak");
    ASSERT_TRUE(pack.OpenPack("C:\\app\\vlpro.pak"));
    struct Picture {
        const char* name;
        QSize size;
    } pictures[] = {{"splash", {300, 462}}, {"orlunde", {295, 53}}, {"timer", {428, 15}}, {"side", {164, 314}}};
    for (const Picture& p : pictures) {
        auto resource = pack.GetResource(p.name);
        ASSERT_TRUE(resource) << p.name;
        EXPECT_TRUE(resource->isPicture);
        EXPECT_EQ(resource->picture.size(), p.size) << p.name;
    }
    for (const char* task : {"feedback.qnl", "vercheck.qnl", "install.qnl", "comctl.qnl"}) {
        auto resource = pack.GetResource(task);
        ASSERT_TRUE(resource) << task;
        EXPECT_FALSE(resource->isPicture);
        EXPECT_FALSE(resource->text.empty());
    }
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(TempIsEmpty());
}

// The pack tool: what it builds, the reader reads; what it extracts stays inside the folder.
TEST_F(ResourcePackTest, PackToolBuildsListsAndExtractsSafely)
{
    // Each tool call goes through run, which silences output and returns std::system's status, 0
    // meaning success.
    const fs::path tool = test::DistFolder() / "tools" / "vlpack";
    const fs::path work = home.Root() / "work";
    test::TestHome::WriteFile(work / "src" / "side.png", Picture("PNG", 164, 314));
    test::TestHome::WriteFile(work / "src" / "install.qnl", AllBytes());
    test::TestHome::WriteFile(work / "src" / "random.qnl", std::string("\x9f\x01\xee", 3));   // does not compress
    const fs::path out = drive / "app" / "vlpro.pak";
    auto run = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); };
    // Built from a folder, each file becomes an entry: side.png reads back as the picture "side",
    // the .qnl files keep their names, and the three bytes that do not compress still come back
    // whole.
    ASSERT_EQ(run(tool.string() + " --out " + out.string() + " --folder " + (work / "src").string()), 0);
    ASSERT_TRUE(pack.OpenPack("C:\\app\\vlpro.pak"));
    EXPECT_EQ(pack.GetResource("side")->picture.size(), QSize(164, 314));
    EXPECT_EQ(pack.GetResource("install.qnl")->text, AllBytes());
    EXPECT_EQ(pack.GetResource("random.qnl")->text, std::string("\x9f\x01\xee", 3));

    // Extract matches the named entries in any case and writes only those: install.qnl appears,
    // side does not.
    ASSERT_EQ(run(tool.string() + " --extract " + out.string() + " " + (work / "x").string() + " INSTALL.QNL"), 0);
    EXPECT_EQ(fs::file_size(work / "x" / "install.qnl"), AllBytes().size());
    EXPECT_FALSE(fs::exists(work / "x" / "side"));

    // A manifest line gives entry name, source file and kind, and text after # and blank lines are
    // skipped. Here splash is built from side.png and comctl.qnl from install.qnl.
    test::TestHome::WriteFile(work / "src" / "pack.txt", "splash side.png picture   # the side bar stands in\n"
                                                          "\n"
                                                          "comctl.qnl install.qnl text\n");
    ASSERT_EQ(run(tool.string() + " --out " + out.string() + " --manifest " + (work / "src" / "pack.txt").string()), 0);
    // The pack is not opened again: GetResource sees the rebuilt file at the same path.
    EXPECT_EQ(pack.GetResource("splash")->picture.size(), QSize(164, 314));
    EXPECT_EQ(pack.GetResource("comctl.qnl")->text, AllBytes());
    // A line with no kind is refused, so this build exits non-zero.
    test::TestHome::WriteFile(work / "src" / "bad.txt", "splash side.png\n");
    EXPECT_NE(run(tool.string() + " --out " + out.string() + " --manifest " + (work / "src" / "bad.txt").string()), 0);
    EXPECT_EQ(pack.GetResource("comctl.qnl")->text, AllBytes());   // a failed build leaves the pack alone

    // The entry named ../escape is refused and nothing is written outside y. Extraction exits
    // non-zero, yet the other entry is still extracted.
    WritePack(Pack({{"../escape", "bad"}, {"fine", "good"}}));
    EXPECT_NE(run(tool.string() + " --extract " + out.string() + " " + (work / "y").string()), 0);
    EXPECT_FALSE(fs::exists(work / "escape"));
    EXPECT_TRUE(fs::exists(work / "y" / "fine"));
    // Listing a path that does not exist fails.
    EXPECT_NE(run(tool.string() + " --list " + out.string() + "x"), 0);
}

// What the suite's reader refuses, the pack tool neither builds nor inflates without bound.
TEST_F(ResourcePackTest, PackToolStopsAtTheInflationBound)
{
    const fs::path tool = test::DistFolder() / "tools" / "vlpack";
    const fs::path work = home.Root() / "work";
    const fs::path out = drive / "app" / "vlpro.pak";
    auto run = [](const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); };
    // A text one byte over the bound is refused at build time, and no output file is made.
    test::TestHome::WriteFile(work / "big.qnl", std::string(kMaxInflatedEntry + 1, 'b'));
    EXPECT_NE(run(tool.string() + " --out " + out.string() + " --text big.qnl=" + (work / "big.qnl").string()), 0);
    EXPECT_FALSE(fs::exists(out));

    const std::string bomb = Deflate(std::string(kMaxInflatedEntry + 1, '\0'), 1);
    const std::string fine = Deflate("good");
    // A pack with one entry past the bound and one fine entry: --list still prints both, one
    // tab-separated line each giving name, kind, compression, stored size and either the inflated
    // size or the bound passed, then exits non-zero.
    WritePack(Pack({{"bomb", bomb, 1}, {"fine", fine, 1}}));
    const fs::path listing = work / "listing.txt";
    EXPECT_NE(std::system((tool.string() + " --list " + out.string() + " >" + listing.string()).c_str()), 0);
    std::ifstream in(listing);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "bomb\ttext\tzlib\t" + std::to_string(bomb.size()) + " bytes stored\tinflates past " +
                              std::to_string(kMaxInflatedEntry) + " bytes\nfine\ttext\tzlib\t" +
                              std::to_string(fine.size()) + " bytes stored\t4 bytes\n");
}

} // namespace
} // namespace vl

#include <gtest/gtest.h>

#include "ScanFixture.h"
#include "scan/FileFilter.h"

namespace vl::scan::test {
namespace {

// A file under test whose size is known, or not readable, and that counts what it was asked.
class CountingFile : public FileUnderTest {
public:
    explicit CountingFile(std::optional<int64_t> size) : size_(size) {}
    std::optional<int64_t> Size() override
    {
        ++sizeReads;
        return size_;
    }
    std::optional<std::string> Read(uint64_t, size_t) override
    {
        ++contentReads;
        return std::nullopt;
    }
    int sizeReads = 0, contentReads = 0;

private:
    std::optional<int64_t> size_;
};

// A file's size is read only when a scan that its name passed has a size test, and the inactive
// scans after the last active one are not tried at all: their claims would record nothing.
TEST(FileFilter, ReadsASizeOnlyWhenAScanThatPassedTheNameAsksForIt)
{
    ScanFixture f;
    TestScan lock{"Lock#", {ScanMatch::MatchNamePrefix, ScanMatch::MatchSizeBelow}, {"~$"}};
    lock.sizeValue = 4096;
    f.AddScan(lock);
    f.AddScan({"Temporary#", {ScanMatch::MatchExtension}, {"TMP"}});
    const int empty = f.AddScan({"Empty#", {ScanMatch::MatchSizeEqual}, {}, {}, false});

    const struct {
        const char* name;
        std::optional<int64_t> size;
        int claim;
        int sizeReads;
    } cases[] = {
        {"NOTES.TXT", 0, 0, 0},   // only the inactive last scan would ask
        {"~$REPORT.DOCX", 100, 1, 1},
        {"~$BIG", 5000, 0, 1},
        {"A.TMP", 0, 2, 0},       // claimed by name alone
        {"~$GONE", std::nullopt, FileFilter::kSizeUnreadable, 1},
    };
    FileFilter filter(f.registry);
    EXPECT_FALSE(filter.ReadsSizesOfUnnamedFiles());
    filter.SetFolder("C:\\");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingFile file(c.size);
        EXPECT_EQ(filter.FirstClaim(c.name, file), c.claim);
        EXPECT_EQ(file.sizeReads, c.sizeReads);
        EXPECT_EQ(file.contentReads, 0);
    }

    // Once the size-only scan is active, every file that no earlier scan claims has its size read.
    f.registry.Scans[empty].Active = true;
    FileFilter all(f.registry);
    EXPECT_TRUE(all.ReadsSizesOfUnnamedFiles());
    all.SetFolder("C:\\");
    CountingFile notes(0);
    EXPECT_EQ(all.FirstClaim("NOTES.TXT", notes), empty);
    EXPECT_EQ(notes.sizeReads, 1);
}

} // namespace
} // namespace vl::scan::test

#pragma once
// The tests of the file filter phase, prepared once per run from the scans in registry order.
// The location tests depend only on the folder, so they are taken once per folder, and the
// scans whose location fails are not tried for the folder's files at all; the walk lists a
// folder's files together, so a folder change is rare. The name, size and content
// tests are taken per file, cheapest first, and the first scan whose tests all hold claims it.
// A file's size and bytes are read only when a scan that passed the cheaper tests asks for them,
// so a file that no scan names is never looked at beyond its listing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/BuildOutput.h"

namespace vl {
class ScanRegistry;
}

namespace vl::scan {

// The file under test: what the size and content tests read of it, on their demand.
class FileUnderTest {
public:
    virtual ~FileUnderTest() = default;
    // Its size in bytes; none when it cannot be read.
    virtual std::optional<int64_t> Size() = 0;
    // Up to `count` bytes from byte `offset`; none when the file cannot be read.
    virtual std::optional<std::string> Read(uint64_t offset, size_t count) = 0;
};

class FileFilter {
public:
    // Takes the scans as they stand (ScanLocations made, Active set).
    explicit FileFilter(const ScanRegistry& registry);

    // The folder of the next files, upper-cased and ending in "\", and the same folder on the
    // host, where the project files of build output are looked up (scan/BuildOutput.h).
    void SetFolder(std::string_view upperFolder, std::string_view hostFolder = {});
    // The number of the first scan that claims a file of the current folder, 0 when none (or
    // when only inactive scans after the last active one would claim it), and
    // kSizeUnreadable when a size test was reached and the size could not be read (the filter
    // drops such a file). `upperName` is the file name upper-cased.
    static constexpr int kSizeUnreadable = -1;
    int FirstClaim(std::string_view upperName, FileUnderTest& file) const;
    bool IsActive(int scan) const { return scans_[size_t(scan - 1)].active; }
    int ScanCount() const { return int(scans_.size()); }
    // Whether files that no name test picks out may still have their size read: a scan with a
    // size test and no name test can decide a claim. The walk then has their inodes read ahead.
    bool ReadsSizesOfUnnamedFiles() const { return readsUnnamedSizes_; }

    // The text after the last "." of a name; empty when it has none or ends with it.
    static std::string_view ExtensionOf(std::string_view name);

private:
    enum class NameTest : uint8_t { None, Equal, Extension, Prefix, Contains };
    enum class SizeTest : uint8_t { None, Equal, Above, Below };
    struct Compiled {
        bool active = false;
        bool location = false;
        bool includeSubfolders = false;
        NameTest name = NameTest::None;
        SizeTest size = SizeTest::None;
        bool content = false;
        bool anyTest = false;
        bool locationGlobs = false;           // a location holds a wildcard
        const ScanDef* buildOutput = nullptr; // the scan, when its locations name build output
        bool nameGlobs = false;               // a name of the equality test holds a wildcard
        int64_t sizeValue = 0;
        uint64_t contentOffset = 0;
        std::string signature;
        std::vector<std::string> locations;   // upper-cased, ending in "\"
        std::vector<std::string> names;       // upper-cased
    };
    bool NamePasses(const Compiled& scan, std::string_view upperName, std::string_view extension) const;

    std::vector<Compiled> scans_;
    BuildOutputMarkers markers_;
    // The scans that can claim a file of the current folder, in registry order: every scan
    // with a test, less the location scans whose location the folder fails, and less the scans
    // after the last active one, whose claims could record nothing. Most scans name folders, so
    // a file is tried against a few of them only.
    std::vector<uint16_t> candidates_;
    bool readsUnnamedSizes_ = false;
};

} // namespace vl::scan

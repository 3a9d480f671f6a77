#pragma once
// A temporary home for a test: HOME, the XDG folders and TMPDIR point into a fresh folder,
// so the registry emulation, the settings store, the Trash and the lock files of the test
// are its own. Drives can be mapped onto folders of it.

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vl::test {

class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Home() const { return root_ / "home"; }

    // Makes a host folder (created if needed) the drive `letter` (type 3 = fixed unless given)
    // and reloads the drive list. Returns the folder.
    std::filesystem::path MapDrive(char letter, const std::filesystem::path& folder, unsigned type = 3);
    // A new folder below the root mapped as drive `letter`.
    std::filesystem::path MakeDrive(char letter, unsigned type = 3);
    // Points one of "Windows", "System", "Temp" at a host folder.
    void MapSystemFolder(std::string_view which, const std::filesystem::path& folder);

    // Writes a file (creating its folders) and returns its path.
    static std::filesystem::path WriteFile(const std::filesystem::path& path, std::string_view bytes);
    // The bytes of a file; empty when it cannot be read.
    static std::string ReadFile(const std::filesystem::path& path);

private:
    std::filesystem::path root_;
    std::string savedEnv_[7];
    bool hadEnv_[7] = {};
};

// A copy of the staged program folder (build/dist) in a temporary place, for tests that
// run the real programs.
std::filesystem::path DistFolder();
std::filesystem::path SourceFolder();

} // namespace vl::test

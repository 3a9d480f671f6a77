/*
 * Gives each test its own temporary folder and points HOME, the XDG folders, the runtime folder
 * and TMPDIR into it, then puts back what each variable held when the object is destroyed. The
 * constructor saves each variable before replacing it and reloads the drive list once all of them
 * are set. MapDrive and MapSystemFolder write values under HKEY_CURRENT_USER, which the temporary
 * HOME makes the test's own, and each reloads the drive list so the change is seen at once.
 */
#include "support/TestHome.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/Drives.h"
#include "platform/Registry.h"

namespace vl::test {
namespace {

// The order here matches the values array in the constructor and the savedEnv_/hadEnv_ slots, and
// the count of 7 is repeated in the loops and the header, so all of them change together.
const char* const kVariables[7] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                   "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};

} // namespace

TestHome::TestHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vltest-XXXXXX").string();
    // mkdtemp replaces the trailing "XXXXXX" in place, so the pattern must be a writable buffer
    // ending in exactly those six characters.
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("cannot create a temporary folder");
    root_ = made;
    // Config, data, cache and state sit inside the home, while the runtime folder and tmp sit
    // beside it under the root, so the home holds only user folders.
    const std::filesystem::path values[7] = {Home(),
                                             Home() / ".config",
                                             Home() / ".local/share",
                                             Home() / ".cache",
                                             Home() / ".local/state",
                                             root_ / "run",
                                             root_ / "tmp"};
    for (int i = 0; i < 7; ++i) {
        const char* old = std::getenv(kVariables[i]);
        // Whether the variable was set at all is kept apart from its value, so the destructor can
        // unset a variable that was absent rather than set it to an empty string.
        hadEnv_[i] = old != nullptr;
        if (old) savedEnv_[i] = old;
        std::filesystem::create_directories(values[i]);
        ::setenv(kVariables[i], values[i].c_str(), 1);
    }
    // This comes after every variable is set, so the drive list is built from the test's own
    // environment.
    platform::Drives::Get().Reload();
}

TestHome::~TestHome()
{
    for (int i = 0; i < 7; ++i) {
        if (hadEnv_[i]) ::setenv(kVariables[i], savedEnv_[i].c_str(), 1);
        else ::unsetenv(kVariables[i]);
    }
    std::error_code ec;
    // Read-only folders made by a test must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Owner rwx is added to each folder when it is reached, before the iterator descends into
        // it on the next increment. The symlink check keeps the mode of a link's target outside
        // the root unchanged.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    // Errors are ignored, so the destructor never throws.
    std::filesystem::remove_all(root_, ec);
    platform::Drives::Get().Reload();
}

std::filesystem::path TestHome::MapDrive(char letter, const std::filesystem::path& folder, unsigned type)
{
    using namespace platform;
    std::filesystem::create_directories(folder);
    const char* key = "Software\\Velmora\\Drives";
    Registry::CreateKey(HKEY_CURRENT_USER, key);
    // Only the drives a test maps exist, so the machine's own mounts never leak in.
    Registry::SetValue(HKEY_CURRENT_USER, key, "Exclusive", RegValue{REG_DWORD, {}, 1});
    // The value named by the bare letter holds the folder, and "<letter>.Type" holds the type as a
    // DWORD. For example, MapDrive('D', f) writes "D" = f and "D.Type" = 3.
    Registry::SetValue(HKEY_CURRENT_USER, key, std::string(1, letter), RegValue{REG_SZ, folder.string(), 0});
    Registry::SetValue(HKEY_CURRENT_USER, key, std::string(1, letter) + ".Type", RegValue{REG_DWORD, {}, type});
    Drives::Get().Reload();
    return folder;
}

std::filesystem::path TestHome::MakeDrive(char letter, unsigned type)
{
    // MakeDrive('E') maps Root()/"drive-E", which lies beside the home, not inside it.
    return MapDrive(letter, root_ / (std::string("drive-") + letter), type);
}

void TestHome::MapSystemFolder(std::string_view which, const std::filesystem::path& folder)
{
    using namespace platform;
    std::filesystem::create_directories(folder);
    const char* key = "Software\\Velmora\\Folders";
    Registry::CreateKey(HKEY_CURRENT_USER, key);
    Registry::SetValue(HKEY_CURRENT_USER, key, which, RegValue{REG_SZ, folder.string(), 0});
    Drives::Get().Reload();
}

std::filesystem::path TestHome::WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // trunc replaces any earlier content, and binary keeps "\r\n" exactly as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string TestHome::ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path DistFolder()
{
    // An unset VL_DIST_DIR yields an empty path, not an error.
    const char* dist = std::getenv("VL_DIST_DIR");
    return dist ? std::filesystem::path(dist) : std::filesystem::path();
}

std::filesystem::path SourceFolder()
{
    const char* src = std::getenv("VL_SOURCE_DIR");
    // An unset VL_SOURCE_DIR also yields an empty path.
    return src ? std::filesystem::path(src) : std::filesystem::path();
}

} // namespace vl::test

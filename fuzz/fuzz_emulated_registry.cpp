// The emulated registry file: written where the registry reads it, then the drive map and
// the system folders taken from it as at start-up, the temporary folder translated to its
// host path as every icon and temporary file needs it. Two configuration folders take turns,
// so each input is read anew whatever the file's time stamp.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "platform/Drives.h"
#include "platform/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vl;
    static int turn = 0;
    turn ^= 1;
    const std::string config = fuzz::WorkHostFolder() + (turn ? "/config-a" : "/config-b");
    std::filesystem::create_directories(config + "/velmora");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    {
        std::ofstream out(config + "/velmora/registry", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    using namespace vl::platform;
    Registry::Query(HKEY_CURRENT_USER, "Software\\Velmora\\Drives", "Exclusive");
    Registry::KeyExists(HKEY_CURRENT_USER, "Software\\Velmora\\Folders");
    Drives& drives = Drives::Get();
    drives.Reload();
    if (auto temp = drives.TempPath()) drives.ToHost(*temp + "vltemp.ico");
    drives.WindowsDirectory();
    drives.SystemDirectory();
    return 0;
}

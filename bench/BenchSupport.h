#pragma once
// What the benchmarks share: messages and crash reports on standard error, and a home of
// their own in which a tree is drive C: (and a program folder drive P:), so the drive map
// never touches the user's registry file.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "kernel/ErrorRecord.h"
#include "kernel/Messages.h"
#include "platform/Drives.h"
#include "platform/Registry.h"

namespace vl::bench {

struct QuietMessages : Messages {
    void ShowMessage(std::string_view text, std::string_view, uint32_t) override
    {
        std::fprintf(stderr, "message: %.*s\n", int(text.size()), text.data());
    }
    bool AskQuestion(std::string_view, std::string_view, uint32_t) override { return true; }
};

struct PrintingCrash : CrashReporter {
    void ReportCrash(const ErrorRecord& r) override
    {
        std::fprintf(stderr, "crash in %s: %s\n", r.location.c_str(), r.description.c_str());
        std::exit(2);
    }
};

// Makes a temporary home, maps `tree` as drive `letter` (C: unless asked; another letter leaves
// C: to the home) and `programFolder`, when given, as P:; the home's path, empty when it could
// not be made. The caller removes it.
inline std::string MapTreeAsDrive(const std::string& tree, const std::string& programFolder, char letter = 'C')
{
    char home[] = "/tmp/vl-bench-home-XXXXXX";
    if (!mkdtemp(home)) return {};
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) setenv(var, home, 1);
    using namespace vl::platform;
    const char* key = "Software\\Velmora\\Drives";
    Registry::CreateKey(HKEY_CURRENT_USER, key);
    Registry::SetValue(HKEY_CURRENT_USER, key, "Exclusive", RegValue{REG_DWORD, {}, 1});
    if (letter != 'C') Registry::SetValue(HKEY_CURRENT_USER, key, "C", RegValue{REG_SZ, std::string(home), 0});
    Registry::SetValue(HKEY_CURRENT_USER, key, std::string(1, letter), RegValue{REG_SZ, tree, 0});
    if (!programFolder.empty()) {
        Registry::SetValue(HKEY_CURRENT_USER, key, "P", RegValue{REG_SZ, programFolder, 0});
        Registry::SetValue(HKEY_CURRENT_USER, key, "P.Type", RegValue{REG_DWORD, {}, DRIVE_RAMDISK});
    }
    Drives::Get().Reload();
    return home;
}

// The arguments both scan benchmarks take: TREE [--program-folder DIR], made absolute. False
// (after the usage line) when TREE is missing.
struct TreeArgs {
    std::string tree, programFolder;
};

inline bool ParseTreeArgs(int argc, char** argv, TreeArgs& args)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TREE [--program-folder DIR]\n", argv[0]);
        return false;
    }
    args.tree = std::filesystem::absolute(argv[1]).string();
    for (int i = 2; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--program-folder") args.programFolder = std::filesystem::absolute(argv[i + 1]).string();
    return true;
}

} // namespace vl::bench

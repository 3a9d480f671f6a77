#pragma once
// Fills the scan registry from "vlpro.dat" (file 1) and "vlreg.dat" (file 2) in the program
// folder, merging the update file into the base one, and puts it in order with InitOrder.
// Values the model cannot hold are refused with the loader's critical message: a scan whose
// CategoryIndex names no category or whose SafetyPercent lies outside 0 to 100, more scans
// than OverrideSlots, more safety checks than IgnoredChecks can name (255).

#include <functional>
#include <string_view>

#include "kernel/ErrorRecord.h"
#include "kernel/Folders.h"
#include "kernel/Messages.h"
#include "scanreg/ScanRegistry.h"

namespace vl {

struct RegistryLoadHooks {
    Messages& messages;
    CrashReporter& crashReporter;
    // The program's ShutDown(false). It does not return in a program; when it does (tests),
    // the loader returns at once.
    std::function<void()> shutDown;
    // Lets pending window events run before each record (the splash keeps moving); may be empty.
    std::function<void()> doEvents;
    // The launcher ends after a rejected file header instead of going on with an empty registry.
    bool endOnHeaderFault = false;
};

enum class RegistryLoadResult {
    Loaded,     // both files read and ordered
    Rejected,   // a file header was refused: the registry is empty (and ordered)
    Ended,      // a fatal message was shown and shutDown called
    Crashed,    // a fault went to the crash report
};

// Names of scans that are never added from either file.
bool IsRetiredScanName(std::string_view name);

RegistryLoadResult LoadRegistry(ScanRegistry& registry, const Folders& folders, const RegistryLoadHooks& hooks);
// The same for the two files' bytes (LoadRegistry reads the files and calls this).
RegistryLoadResult LoadRegistryFromBytes(ScanRegistry& registry, std::string_view base, std::string_view update,
                                         const Folders& folders, const RegistryLoadHooks& hooks);

} // namespace vl

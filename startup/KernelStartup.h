#pragma once
// The start-up of the main program without its windows: the program folder and its required
// files, the resource pack, the three system folders, the scan registry, the selections, the
// settings and the event sounds. The window program and the command line run the same steps,
// so both see the same registry, settings and messages.

#include <functional>
#include <memory>
#include <string>

#include "kernel/ErrorRecord.h"
#include "kernel/Folders.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "kernel/SettingsStore.h"
#include "pack/ResourcePack.h"
#include "scanreg/ScanRegistry.h"

namespace vl {

// The process-wide objects of the main program.
struct KernelContext {
    Folders folders;
    EventSounds sounds;
    ScanRegistry registry;
    SettingsStore store;
    KernelSettings settings;
    std::unique_ptr<ResourcePack> pack;
    ErrorRecord errorRecord;
};

struct StartupHooks {
    Messages& messages;
    CrashReporter& crashReporter;
    // ShutDown(false). A program does not come back from it; when it does (tests, the command
    // line), the start-up stops at once and reports Ended.
    std::function<void()> shutDown;
    // Lets pending window events run while the registry loads; may be empty.
    std::function<void()> doEvents;
};

enum class StartupOutcome { Ready, Ended };

// RequireFile: shows the "Missing Program File" message and shuts down when the file is missing.
bool RequireFile(const std::string& path, const StartupHooks& hooks);

// The program folder, "vlpro.pak" and "zlibvl.dll", the pack, and the Windows, system and
// temporary folders.
StartupOutcome PrepareFolders(KernelContext& context, const StartupHooks& hooks, const std::string& programHostFolder);

// Opens "vlpro.pak" of the program folder into `pack`; Ended after the pack's own message.
StartupOutcome OpenResourcePack(std::unique_ptr<ResourcePack>& pack, const Folders& folders, const StartupHooks& hooks);

// The Windows, system and temporary folders, upper-cased with a trailing "\"; the matching
// "Unable to determine ..." message and the end when the platform has none for one of them.
StartupOutcome PrepareSystemFolders(Folders& folders, const StartupHooks& hooks);

// The scan registry with its order, the category and scan selections, the settings and the
// sounds of the user's scheme.
StartupOutcome LoadKernelData(KernelContext& context, const StartupHooks& hooks);

} // namespace vl

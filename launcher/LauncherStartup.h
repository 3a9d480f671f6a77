#pragma once
// The launcher's start-up from its command line to the point where it either ends or hands
// over to its window: one instance, the folders and the resource pack, removal mode, the
// version stored by the last configuration, the common-controls check, and the start of the
// main program. The decision itself is a plain function of what was found (DecideStart), so
// every combination is tested without a display; LauncherStartup carries it out.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/VersionNote.h"
#include "startup/KernelStartup.h"

namespace vl {
namespace platform {
class SingleInstance;
}
namespace reports {
class ProcessStarter;
}

// The launcher's title in its messages and crash reports.
inline constexpr std::string_view kLauncherTitle = "VLPRO Booter";
// The name of the lock that keeps one launcher per user.
inline constexpr std::string_view kLauncherInstanceName = "vlpro";

// The whole command line, compared exactly.
enum class LaunchSwitch { Uninstall, Tutor, Normal };
LaunchSwitch ReadLaunchSwitch(std::string_view commandLine);

// True when the stored "VelmoraVersion" is greater than the launcher's own, compared as text
// character by character: "2.5" is greater than "2.41", "" is smaller than anything.
bool StoredVersionIsNewer(std::string_view stored, std::string_view own);

// The common controls are in order when their version is known and its major is above 5.
bool CommonControlsInOrder(const std::optional<platform::FileVersion>& version);

enum class StartDecision {
    Removal,          // "/UNINSTALL"
    Configure,        // never configured: the first-run configuration
    AskIncompatible,  // a newer release configured this computer: "Version Incompatibility"
    ComponentUpdate,  // the window at the component-update page
    Tutorial,         // the window at the first tutorial page
    StartKernel,      // the main program, then the end
};

struct StartFacts {
    LaunchSwitch launchSwitch = LaunchSwitch::Normal;
    std::string initSettings;   // "InitSettings"
    std::string storedVersion;  // "VelmoraVersion"
    std::string ownVersion;     // major "." minor
    std::optional<platform::FileVersion> commonControls;
};
StartDecision DecideStart(const StartFacts& facts);

// The launcher's process-wide objects.
struct LauncherContext {
    Folders folders;
    SettingsStore store;
    std::unique_ptr<ResourcePack> pack;
    ScanRegistry registry;
    KernelSettings settings;
    ErrorRecord errorRecord;
};

// "/UNINSTALL": asks whether the settings and the lock list go too; the main program and the
// task files go in any case. Files that are missing or cannot be deleted are passed over.
void RemoveInstallation(LauncherContext& context, Messages& messages);

// Starts program folder + "vlkernel.exe /VERIFIED" without waiting; when it cannot be started
// the "Critical Error" message names the system's reason. True when it started.
bool StartKernel(const Folders& folders, reports::ProcessStarter& starter, Messages& messages);

// The window side of the start-up.
class LauncherWindows {
public:
    virtual ~LauncherWindows() = default;
    // The window at the welcome page (the first-run configuration follows from there).
    virtual void ShowWelcome() = 0;
    virtual void ShowComponentUpdate() = 0;
    virtual void ShowTutorial() = 0;
};

struct LauncherHooks {
    StartupHooks startup;
    reports::ProcessStarter& starter;
    platform::FileVersion own;
    std::optional<platform::FileVersion> commonControls;
    // The launcher's version check before a configuration; it ends the launcher itself when
    // the user takes an upgrade (then `ended` is set through startup.shutDown). May be empty.
    std::function<void()> versionCheck;
};

enum class LaunchOutcome { WindowShown, Ended };

class LauncherStartup {
public:
    LauncherStartup(LauncherContext& context, const LauncherHooks& hooks, LauncherWindows& windows);
    ~LauncherStartup();

    void SetInstanceName(std::string name) { instanceName_ = std::move(name); }

    // Runs the start-up from the program's host folder. Ended: the launcher has ended (or, in
    // a program, would have); WindowShown: the window leads on from here. A fault goes to the
    // crash report with the location "Form_Load".
    LaunchOutcome Run(std::string_view commandLine, const std::string& programHostFolder);

    StartDecision Decision() const { return decision_; }

private:
    LaunchOutcome Steps(std::string_view commandLine, const std::string& programHostFolder);
    LaunchOutcome End();

    LauncherContext& context_;
    LauncherHooks hooks_;
    bool ended_ = false;
    LauncherWindows& windows_;
    std::string instanceName_ = std::string(kLauncherInstanceName);
    std::unique_ptr<platform::SingleInstance> instance_;
    StartDecision decision_ = StartDecision::StartKernel;
};

// The launcher's own version as the settings keep it: major "." minor.
std::string LauncherVersionText(const platform::FileVersion& own);

// The launcher's message texts.
std::string LauncherSecondInstanceText();
std::string IncompatibleVersionText();
std::string KernelNotStartedText(std::string_view systemError);

} // namespace vl

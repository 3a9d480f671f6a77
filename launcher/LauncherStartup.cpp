/*
 * Carries the launcher from its command line to one of two ends: it ends itself, or it hands over
 * to the window through LauncherWindows. Steps takes a per-user single-instance lock, sets the
 * program and data folders, and opens the resource pack. It then gathers StartFacts from the
 * settings store and the hooks, and lets the pure DecideStart choose. Every path that ends goes
 * through End, which calls the wrapped shutDown hook. That hook also sets ended_, so the code can
 * see an end that was triggered from inside a hook, such as the version check.
 */
#include "launcher/LauncherStartup.h"

#include <cerrno>
#include <cstring>

#include "kernel/CrashGuard.h"
#include "kernel/Helpers.h"
#include "platform/DataFolder.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "report/LockList.h"
#include "reports/UpdaterLink.h"

namespace vl {
namespace {

// Puts a blank line between the paragraphs of a message.
constexpr std::string_view kTwoBreaks = "\r\n\r\n";

// Checks for the file first, so a missing file is passed over instead of becoming a failed delete.
void DeleteIfPresent(const std::string& path)
{
    if (PathExists(path)) platform::DeleteFile(path);
}

} // namespace

// The whole line must match exactly, so "/uninstall" or "/TUTOR " with a trailing space is Normal.
LaunchSwitch ReadLaunchSwitch(std::string_view commandLine)
{
    if (commandLine == "/UNINSTALL") return LaunchSwitch::Uninstall;
    if (commandLine == "/TUTOR") return LaunchSwitch::Tutor;
    return LaunchSwitch::Normal;
}

// Equal texts are not newer, so a store written by this same release goes on to the other checks.
bool StoredVersionIsNewer(std::string_view stored, std::string_view own)
{
    return stored > own;
}

// A major of 6 passes; a major of 5, or a version that could not be read (nullopt), sends the
// start-up to the component update.
bool CommonControlsInOrder(const std::optional<platform::FileVersion>& version)
{
    return version && version->major > 5;
}

// The order of the checks is the priority. "/UNINSTALL" wins even on a computer that was never
// configured. An empty "InitSettings" means Configure even when the stored version is newer.
// "/TUTOR" only leads to the tutorial once the version and the common controls have both passed.
StartDecision DecideStart(const StartFacts& facts)
{
    if (facts.launchSwitch == LaunchSwitch::Uninstall) return StartDecision::Removal;
    if (facts.initSettings.empty()) return StartDecision::Configure;
    if (StoredVersionIsNewer(facts.storedVersion, facts.ownVersion)) return StartDecision::AskIncompatible;
    if (!CommonControlsInOrder(facts.commonControls)) return StartDecision::ComponentUpdate;
    if (facts.launchSwitch == LaunchSwitch::Tutor) return StartDecision::Tutorial;
    return StartDecision::StartKernel;
}

std::string LauncherVersionText(const platform::FileVersion& own)
{
    return reports::VersionText(own);
}

std::string LauncherSecondInstanceText()
{
    return "There is already a copy of " + std::string(kLauncherTitle) +
           " running.  You may only use one instance of this application at a time!";
}

std::string IncompatibleVersionText()
{
    return "Velmora Professional Edition has detected that a newer version of Velmora Professional Edition has been "
           "running on this computer.  It is recommended you check that you have not got two different versions "
           "installed." +
           std::string(kTwoBreaks) +
           "Velmora Professional Edition will need to reconfigure settings, because of possible incompatibilities "
           "with newer versions.  If you wish to reconfigure this version, click Yes, otherwise to exit click No.";
}

std::string KernelNotStartedText(std::string_view systemError)
{
    return "Could not start Velmora Professional Edition because the file " +
           platform::HostProgramName("vlkernel.exe") + " could not be started.  The system returned the error:" +
           std::string(kTwoBreaks) + std::string(systemError) + std::string(kTwoBreaks) +
           "Please reinstall Velmora Professional Edition.";
}

// Only the lock list and the settings depend on the answer; the two task files always go.
void RemoveInstallation(LauncherContext& context, Messages& messages)
{
    const Folders& folders = context.folders;
    if (messages.AskQuestion("Would you like to remove all saved settings and the locked file database as well?",
                             "Remove All Settings", 0)) {
        // The folder is joined without a separator, so DataFolder must already end with one.
        DeleteIfPresent(folders.DataFolder + std::string(report::kLockListFileName));
        // The store is rewritten without the application; a store that cannot be written stays.
        context.store.DeleteApplication(kSettingsApplication);
    }
    // These two files are removed whatever the user answered.
    for (std::string_view name : {"comctl.qnl", "version.qnl"}) DeleteIfPresent(folders.DataFolder + std::string(name));
    // A package's programs are the package manager's to remove.
    if (folders.ProgramFolderWritable()) DeleteIfPresent(folders.AppFolder + platform::HostProgramName("vlkernel.exe"));
}

// Returns false both when the program folder maps to no host path and when the starter fails; in
// both cases the message is shown first.
bool StartKernel(const Folders& folders, reports::ProcessStarter& starter, Messages& messages)
{
    auto host = platform::Drives::Get().ToHost(folders.AppFolder);
    if (host) {
        while (host->size() > 1 && host->back() == '/') host->pop_back();
        const std::string program =
            (*host == "/" ? std::string() : *host) + "/" + platform::HostProgramName("vlkernel.exe");
        // The program's folder is passed as its working folder.
        if (starter.Start(program, {"/VERIFIED"}, *host)) return true;
    }
    // A program folder on no drive cannot be reached: the system's text for a missing file.
    messages.ShowMessage(KernelNotStartedText(host ? starter.FailureText() : std::strerror(ENOENT)), "Critical Error", 0);
    return false;
}

// Replaces the copied shutDown hook with one that first sets ended_ and then calls the caller's
// hook, if any. The lambda keeps `this`, so the hook must not be called after this object is
// destroyed.
LauncherStartup::LauncherStartup(LauncherContext& context, const LauncherHooks& hooks, LauncherWindows& windows)
    : context_(context), hooks_(hooks), windows_(windows)
{
    hooks_.startup.shutDown = [this, shutDown = hooks.startup.shutDown] {
        ended_ = true;
        if (shutDown) shutDown();
    };
}

LauncherStartup::~LauncherStartup() = default;

// Each deliberate end goes through here, so the caller's shutDown runs and ended_ is set.
LaunchOutcome LauncherStartup::End()
{
    hooks_.startup.shutDown();
    return LaunchOutcome::Ended;
}

// When Guard reports a fault it returns Ended whatever Steps had set, and the crash report carries
// "Form_Load".
LaunchOutcome LauncherStartup::Run(std::string_view commandLine, const std::string& programHostFolder)
{
    LaunchOutcome outcome = LaunchOutcome::Ended;
    if (!Guard(hooks_.startup.crashReporter, "Form_Load", [&] { outcome = Steps(commandLine, programHostFolder); }))
        return LaunchOutcome::Ended;
    return outcome;
}

LaunchOutcome LauncherStartup::Steps(std::string_view commandLine, const std::string& programHostFolder)
{
    Messages& messages = hooks_.startup.messages;
    // The lock is kept in instance_ for the lifetime of this object; if another launcher holds it,
    // the object is dropped and the second-instance message ends this one.
    instance_ = std::make_unique<platform::SingleInstance>(instanceName_);
    if (!instance_->Acquired()) {
        instance_.reset();
        messages.ShowMessage(LauncherSecondInstanceText(), {}, 0);
        return End();
    }

    Folders& folders = context_.folders;
    // A host folder with no program folder leaves AppFolder empty, which the resource check below
    // rejects. The data folder falls back to the program folder.
    folders.AppFolder = platform::ProgramFolderOf(programHostFolder).value_or(std::string());
    folders.DataFolder = platform::DataFolderOf(programHostFolder).value_or(folders.AppFolder);
    // When the system folders or the pack are not Ready, Steps returns Ended directly without
    // calling End from here.
    if (PrepareSystemFolders(folders, hooks_.startup) != StartupOutcome::Ready) return LaunchOutcome::Ended;
    // Same trailing-separator rule: the pack file name is appended straight to AppFolder.
    if (folders.AppFolder.empty() || !PathExists(folders.AppFolder + "vlpro.pak")) {
        messages.ShowMessage("Error locating resource file", {}, 0);
        return End();
    }
    if (OpenResourcePack(context_.pack, folders, hooks_.startup) != StartupOutcome::Ready) return LaunchOutcome::Ended;

    // Both settings are read with an empty default, so a missing "InitSettings" counts as never
    // configured and a missing version is never newer.
    StartFacts facts;
    facts.launchSwitch = ReadLaunchSwitch(commandLine);
    facts.initSettings = context_.store.Get(kSettingsApplication, kSettingsSection, "InitSettings", "");
    facts.storedVersion = context_.store.Get(kSettingsApplication, kSettingsSection, "VelmoraVersion", "");
    facts.ownVersion = LauncherVersionText(hooks_.own);
    facts.commonControls = hooks_.commonControls;
    decision_ = DecideStart(facts);

    // A Yes turns the decision into a configuration; a No ends the launcher without changing
    // anything.
    if (decision_ == StartDecision::AskIncompatible) {
        if (!messages.AskQuestion(IncompatibleVersionText(), "Version Incompatibility", 0)) return End();
        decision_ = StartDecision::Configure;
    }
    switch (decision_) {
    case StartDecision::Removal:
        RemoveInstallation(context_, messages);
        return End();
    case StartDecision::Configure:
        // The check may end the launcher through startup.shutDown, which sets ended_; the window
        // is then never shown.
        if (hooks_.versionCheck) hooks_.versionCheck();
        if (ended_) return LaunchOutcome::Ended;
        windows_.ShowWelcome();
        return LaunchOutcome::WindowShown;
    case StartDecision::ComponentUpdate:
        windows_.ShowComponentUpdate();
        return LaunchOutcome::WindowShown;
    case StartDecision::Tutorial:
        windows_.ShowTutorial();
        return LaunchOutcome::WindowShown;
    // AskIncompatible cannot reach here, because it was turned into Configure or ended above; it
    // is listed only so the switch names every case.
    case StartDecision::StartKernel:
    case StartDecision::AskIncompatible:
        break;
    }
    // The result is not used: after a start or a failed start (which already showed its message)
    // the launcher ends.
    StartKernel(folders, hooks_.starter, messages);
    return End();
}

} // namespace vl

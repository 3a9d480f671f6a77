/*
 * Runs the windowless start-up steps in a fixed order. PrepareFolders finds the program and data
 * folders, requires the pack and compression library files, opens the resource pack and fills the
 * three system folders. LoadKernelData then loads the scan registry, applies the saved selections,
 * fills empty user folders, loads settings and reads the user's event sounds. A failing step shows
 * its message through the hooks, calls shutDown and returns Ended, so callers stop at the first
 * Ended. The shutdown callbacks passed further down are wrapped with a flag, so a shutDown that
 * returns is still noticed.
 */
#include "startup/KernelStartup.h"

#include <memory>

#include "kernel/Helpers.h"
#include "platform/DataFolder.h"
#include "platform/Drives.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "scanreg/RegistryLoader.h"
#include "scanreg/SelectionSettings.h"

namespace vl {
namespace {

constexpr std::string_view kTwoBreaks = "\r\n\r\n";

// Shows a fatal message and ends; true when the program is to stop.
bool Fatal(const StartupHooks& hooks, const std::string& text, std::string_view title = {})
{
    hooks.messages.ShowMessage(text, title, 0);
    if (hooks.shutDown) hooks.shutDown();
    return true;
}

// A system folder: upper-cased, with a trailing "\"; no value when the platform has none.
std::optional<std::string> SystemFolderText(const std::optional<std::string>& folder)
{
    if (!folder) return std::nullopt;
    // The text is cut at its first NUL, and an empty result counts as no folder; for example
    // "c:\windows" becomes "C:\WINDOWS\", and "C:\TEMP\" keeps its single trailing backslash.
    std::string text = TrimAtNul(*folder);
    if (text.empty()) return std::nullopt;
    text = ToUpper(text);
    if (text.back() != '\\') text += '\\';
    return text;
}

std::string SchemeSound(std::string_view key)
{
    // The empty value name asks for the key's unnamed value; a missing or numeric value gives an
    // empty sound.
    auto value = ReadRegistryValue(platform::HKEY_CURRENT_USER, key, "");
    return value && !value->isNumber ? value->text : std::string();
}

} // namespace

bool RequireFile(const std::string& path, const StartupHooks& hooks)
{
    if (PathExists(path)) return true;
    Fatal(hooks,
          "The following file which is required by Velmora Professional Edition is missing:" + std::string(kTwoBreaks) +
              path + std::string(kTwoBreaks) +
              "Uninstall, then install Velmora Professional Edition again to restore this file.",
          "Missing Program File");
    return false;
}

StartupOutcome PrepareFolders(KernelContext& context, const StartupHooks& hooks, const std::string& programHostFolder)
{
    Folders& folders = context.folders;
    // Without a program folder the text stays empty, so the file checks below test bare names such
    // as "vlpro.pak".
    folders.AppFolder = platform::ProgramFolderOf(programHostFolder).value_or(std::string());
    folders.DataFolder = platform::DataFolderOf(programHostFolder).value_or(folders.AppFolder);
    // The pack file is checked before the library, and both checks come before the pack is opened,
    // so the first missing file is reported and nothing else runs.
    if (!RequireFile(folders.AppFolder + "vlpro.pak", hooks)) return StartupOutcome::Ended;
    // zlib is named as this build calls it, so the message names the file the user can find.
    if (!RequireFile(folders.AppFolder + platform::HostProgramName("zlibvl.dll"), hooks)) return StartupOutcome::Ended;

    if (OpenResourcePack(context.pack, folders, hooks) != StartupOutcome::Ready) return StartupOutcome::Ended;
    return PrepareSystemFolders(folders, hooks);
}

StartupOutcome OpenResourcePack(std::unique_ptr<ResourcePack>& pack, const Folders& folders, const StartupHooks& hooks)
{
    // The pack keeps its shutdown for every later GetResource, long after this call: it holds
    // its own copy of the program's, and the flag that tells this call the pack ended the run.
    auto ended = std::make_shared<bool>(false);
    pack = std::make_unique<ResourcePack>(folders, hooks.messages, [ended, shutDown = hooks.shutDown] {
        *ended = true;
        if (shutDown) shutDown();
    });
    // OpenPack may report success after its own message has already called the shutdown; the
    // shared flag turns that case into Ended as well.
    if (!pack->OpenPack(folders.AppFolder + "vlpro.pak") || *ended) return StartupOutcome::Ended;
    return StartupOutcome::Ready;
}

StartupOutcome PrepareSystemFolders(Folders& folders, const StartupHooks& hooks)
{
    const auto& drives = platform::Drives::Get();
    // Each step's value is fetched when the array is built, so all three platform queries run
    // before the first check.
    struct {
        std::optional<std::string> value;
        std::string* target;
        const char* failure;
    } steps[] = {
        {drives.WindowsDirectory(), &folders.WindowsFolder,
         "Unable to determine Windows folder - Critical error.  Exiting."},
        {drives.SystemDirectory(), &folders.SystemFolder,
         "Unable to determine Windows System folder - Critical error.  Exiting."},
        {drives.TempPath(), &folders.TempFolder,
         "Unable to determine System Temporary folder - Critical error.  Exiting."},
    };
    // The loop stops at the first missing folder; targets written before it keep their new values.
    for (auto& step : steps) {
        auto text = SystemFolderText(step.value);
        if (!text) {
            Fatal(hooks, step.failure);
            return StartupOutcome::Ended;
        }
        *step.target = *text;
    }
    return StartupOutcome::Ready;
}

StartupOutcome LoadKernelData(KernelContext& context, const StartupHooks& hooks)
{
    bool ended = false;
    // A shutdown inside the loader only sets the local flag and forwards the call, so the check
    // below ends start-up even if LoadRegistry then returns a normal result.
    RegistryLoadHooks load{hooks.messages, hooks.crashReporter, [&] {
                               ended = true;
                               if (hooks.shutDown) hooks.shutDown();
                           },
                           hooks.doEvents};
    RegistryLoadResult result = LoadRegistry(context.registry, context.folders, load);
    if (ended || result == RegistryLoadResult::Ended || result == RegistryLoadResult::Crashed)
        return StartupOutcome::Ended;
    // Selections are read after the registry is loaded, and FillEmptyUserFolders fills only
    // folders still empty after that, so a hand-chosen folder takes precedence over the
    // registry-value folder.
    ReadSelectionSettings(context.registry, context.store, false);
    FillEmptyUserFolders(context.registry);
    LoadSettings(context.store, context.settings);
    context.sounds.NavigatingSound = SchemeSound("AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.current");
    context.sounds.QuestionSound = SchemeSound("AppEvents\\Schemes\\Apps\\.Default\\SystemQuestion\\.Current");
    context.sounds.ExclamationSound = SchemeSound("AppEvents\\Schemes\\Apps\\.Default\\SystemExclamation\\.Current");
    return StartupOutcome::Ready;
}

} // namespace vl

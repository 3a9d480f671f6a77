/*
 * Runs the report's commands that start outside programs through the platform Desktop, after
 * mapping each path to a host path with the Drives mapping. When the mapping, a needed file or the
 * start fails, a fixed message goes out through Messages. The questions for a new scan and for
 * closing go through Messages as well. Messages and Desktop are held by reference, so both must
 * outlive this object.
 */
#include "report/ReportCommands.h"

#include <optional>

#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "platform/Desktop.h"
#include "platform/Drives.h"
#include "platform/Process.h"

namespace vl::report {

namespace {

// No value when the path has no host form; each caller then shows its failure message without
// starting anything.
std::optional<std::string> HostPath(std::string_view path)
{
    return platform::Drives::Get().ToHost(path);
}

} // namespace

std::string WebAddress(const SettingsStore& store)
{
    return ReadTextSetting(store, kWebSiteSetting, kDefaultWebAddress);
}

ReportCommands::ReportCommands(Messages& messages, const Folders& folders, platform::Desktop& desktop,
                               std::string webAddress)
    : messages_(messages), folders_(folders), desktop_(desktop), webAddress_(std::move(webAddress))
{
}

void ReportCommands::ViewWithNotePad(std::string_view filePath)
{
    const auto host = HostPath(filePath);
    if (host && desktop_.OpenInTextEditor(*host).ok) return;
    messages_.ShowMessage(std::string(kProgramTitle) + " was unable to execute NotePad!", "View with NotePad", 0);
}

void ReportCommands::FindTarget(std::string_view filePath)
{
    const auto host = HostPath(filePath);
    if (host && desktop_.ShowInFileManager(*host)) return;
    messages_.ShowMessage("There was a problem starting Explorer.", "Find Target", 0);
}

void ReportCommands::Help()
{
    // The opener cannot tell us later that the document was missing, so that is seen first.
    const std::string document = folders_.AppFolder + kHelpDocument;
    const auto host = HostPath(document);
    // Short-circuit order: a path with no host form or a missing document goes straight to the
    // message, and nothing is opened.
    if (host && PathExists(document) && desktop_.OpenDefault(*host)) return;
    messages_.ShowMessage("There was a problem starting xdg-open.  View the " + std::string(kHelpDocument) +
                              " file manually in the following folder:\r\n\r\n" + folders_.AppFolder,
                          "Error starting Help", 0);
}

void ReportCommands::QuickTutorial()
{
    const auto launcher = platform::SuiteProgramIn(platform::Drives::Get(), folders_.AppFolder, "vlpro.exe");
    // A launcher not found in the program folder and a failed start both end in the same message.
    if (launcher && desktop_.StartProgram(launcher->program, {"/TUTOR"}, launcher->folder)) return;
    messages_.ShowMessage("There was a critical problem starting the tutorial.", "", 0);
}

void ReportCommands::VisitWeb()
{
    // The address is the user's to reach; a desktop without a browser answers for itself.
    desktop_.OpenDefault(webAddress_);
}

void ReportCommands::VersionHistory()
{
    const std::string history = folders_.AppFolder + kVersionHistory;
    const auto host = HostPath(history);
    platform::Desktop::Started started;
    // With no host path or no file, started keeps its default value and no editor runs; the
    // message names started.program only when the editor reported one.
    if (host && PathExists(history)) started = desktop_.OpenInTextEditor(*host);
    if (started.ok) return;
    const std::string editor = started.program.empty() ? "the text editor" : started.program;
    messages_.ShowMessage("There was a problem starting " + editor + ".  View the " + std::string(kVersionHistory) +
                              " file manually in the following folder:\r\n\r\n" + folders_.AppFolder,
                          "Error starting NotePad", 0);
}

bool ReportCommands::AskNewScan(bool coverVisible)
{
    // While the cover shows, the wizard opens without a question.
    return coverVisible || messages_.AskQuestion("Are you sure you want to begin a new scan?", "New Scan", 30);
}

bool ReportCommands::AskClose()
{
    return messages_.AskQuestion("Are you sure you want to close " + std::string(kProgramTitle) + "?", "Close", 0);
}

} // namespace vl::report

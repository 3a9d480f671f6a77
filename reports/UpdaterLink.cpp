/*
 * Hands requests to the external updater program through files in the data folder. The task file
 * is copied from the resource pack, and a variables file is added when one is given. The updater
 * is started in the program folder and is either waited for (Run) or left running (Start,
 * HandOver). Run deletes both files before and after and polls the process through the starter's
 * hooks. It then turns the exit status into an outcome and collects a user-facing reason when
 * nothing started. SystemProcessStarter keeps the last start's error code for FailureText.
 */
#include "reports/UpdaterLink.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "kernel/Helpers.h"
#include "pack/ResourcePack.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace vl::reports {

std::string VersionText(const platform::FileVersion& version)
{
    // The revision is dropped; for example, 3.12.7 gives "3.12".
    return std::to_string(version.major) + "." + std::to_string(version.minor);
}

std::optional<int> SystemProcessStarter::Start(const std::string& hostProgram,
                                               const std::vector<std::string>& arguments, const std::string& hostFolder)
{
    // failure_ is handed to the start call, and FailureText reads it as an errno value.
    return platform::StartProgram(hostProgram, arguments, hostFolder, &failure_);
}

std::string SystemProcessStarter::FailureText() const
{
    return std::strerror(failure_);
}

bool SystemProcessStarter::Running(int processId)
{
    return ProcessExists(processId);
}

std::optional<int> SystemProcessStarter::ExitCode(int processId)
{
    return platform::ExitStatus(processId);
}

UpdaterLink::UpdaterLink(const Folders& folders, ResourcePack& pack, UpdaterLinkHooks hooks)
    : folders_(folders), pack_(pack), hooks_(std::move(hooks))
{
}

std::string UpdaterLink::DataFile(std::string_view name) const
{
    return WithTrailingBackslash(folders_.DataFolder) + std::string(name);
}

void UpdaterLink::DeleteRequestFiles(std::string_view taskName) const
{
    // The variables file is deleted even for tasks that never write one.
    for (std::string_view name : {taskName, kVariablesFileName}) {
        const std::string path = DataFile(name);
        if (PathExists(path)) platform::DeleteFile(path);
    }
}

UpdaterRun UpdaterLink::Run(std::string_view taskName, std::string_view mode,
                            const std::optional<updater::Variables>& variables)
{
    // Clearing first means a write that fails cannot leave an earlier request behind for the
    // updater.
    DeleteRequestFiles(taskName);
    UpdaterRun run;
    std::optional<int> process;
    // A failure in any step stops the later ones: process stays empty, outcome stays NotStarted,
    // and problem holds the reason.
    if ((!variables || WriteDataFile(kVariablesFileName, updater::WriteVariables(*variables), run.problem)) &&
        WriteTask(taskName, run.problem))
        process = StartUpdater({std::string(mode), std::string(taskName)}, run.problem);
    if (process) {
        if (hooks_.busy) hooks_.busy(true);
        // There is no time limit; the loop ends only when the starter says the process is gone.
        while (hooks_.starter.Running(*process)) {
            if (hooks_.waitAMoment)
                hooks_.waitAMoment();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (hooks_.busy) hooks_.busy(false);
        const std::optional<int> code = hooks_.starter.ExitCode(*process);
        // Only a known non-zero status fails: 2 gives Failed, while 0 or no status gives Done.
        run.outcome = code && *code != 0 ? UpdaterRun::Outcome::Failed : UpdaterRun::Outcome::Done;
    }
    // Runs on every path, including when nothing was started.
    DeleteRequestFiles(taskName);
    return run;
}

bool UpdaterLink::WriteDataFile(std::string_view name, std::string_view bytes, std::string& problem)
{
    const std::string path = DataFile(name);
    std::string error;
    if (platform::WriteWholeFile(path, bytes, &error)) return true;
    problem = "The file " + path + " could not be written:\r\n\r\n" + error;
    return false;
}

bool UpdaterLink::WriteTask(std::string_view taskName, std::string& problem)
{
    // The pack has shown its own message when the task file cannot be had.
    const std::optional<Resource> task = pack_.GetResource(taskName);
    // A picture resource is refused like a missing one, with problem left empty.
    return task && !task->isPicture && WriteDataFile(taskName, task->text, problem);
}

bool UpdaterLink::HandOver(std::string_view taskName, std::string_view mode)
{
    const std::string path = DataFile(taskName);
    // Only the task file is cleared, and nothing is deleted afterwards, because the updater reads
    // the file after the caller has ended.
    if (PathExists(path)) platform::DeleteFile(path);
    std::string problem;
    return WriteTask(taskName, problem) && StartUpdater({std::string(mode), std::string(taskName)}, problem).has_value();
}

bool UpdaterLink::Start(const std::vector<std::string>& arguments)
{
    std::string problem;
    return StartUpdater(arguments, problem).has_value();
}

std::optional<int> UpdaterLink::StartUpdater(const std::vector<std::string>& arguments, std::string& problem)
{
    const std::string name = platform::HostProgramName("quenlo.exe");
    // None when the program folder lies on no drive the platform knows.
    auto folder = platform::Drives::Get().ToHost(WithTrailingBackslash(folders_.AppFolder));
    std::optional<int> process;
    if (folder) {
        while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
        // Trailing slashes are trimmed so the join has one slash: "/opt/suite//" becomes
        // "/opt/suite/" plus the name, and "/" stays "/", giving "/" plus the name.
        process = hooks_.starter.Start((*folder == "/" ? std::string() : *folder) + "/" + name, arguments, *folder);
    }
    // A program folder on no drive cannot be reached: the system's text for a missing file.
    if (!process)
        problem = "The file " + name + " could not be started.  The system returned the error:\r\n\r\n" +
                  (folder ? hooks_.starter.FailureText() : std::string(std::strerror(ENOENT)));
    return process;
}

} // namespace vl::reports

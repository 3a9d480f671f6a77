#include "reports/UpdaterLink.h"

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
    return std::to_string(version.major) + "." + std::to_string(version.minor);
}

std::optional<int> SystemProcessStarter::Start(const std::string& hostProgram,
                                               const std::vector<std::string>& arguments, const std::string& hostFolder)
{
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
    for (std::string_view name : {taskName, kVariablesFileName}) {
        const std::string path = DataFile(name);
        if (PathExists(path)) platform::DeleteFile(path);
    }
}

bool UpdaterLink::Run(std::string_view taskName, std::string_view mode,
                      const std::optional<updater::Variables>& variables)
{
    DeleteRequestFiles(taskName);
    bool written =
        !variables || platform::WriteWholeFile(DataFile(kVariablesFileName), updater::WriteVariables(*variables));
    if (written) written = WriteTask(taskName);
    std::optional<int> process;
    if (written) process = StartUpdater({std::string(mode), std::string(taskName)});
    if (process) {
        if (hooks_.busy) hooks_.busy(true);
        while (hooks_.starter.Running(*process)) {
            if (hooks_.waitAMoment)
                hooks_.waitAMoment();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (hooks_.busy) hooks_.busy(false);
    }
    DeleteRequestFiles(taskName);
    return process.has_value();
}

bool UpdaterLink::WriteTask(std::string_view taskName)
{
    // The pack has shown its own message when the task file cannot be had.
    const std::optional<Resource> task = pack_.GetResource(taskName);
    return task && !task->isPicture && platform::WriteWholeFile(DataFile(taskName), task->text);
}

bool UpdaterLink::HandOver(std::string_view taskName, std::string_view mode)
{
    const std::string path = DataFile(taskName);
    if (PathExists(path)) platform::DeleteFile(path);
    return WriteTask(taskName) && StartUpdater({std::string(mode), std::string(taskName)}).has_value();
}

bool UpdaterLink::Start(const std::vector<std::string>& arguments)
{
    return StartUpdater(arguments).has_value();
}

std::optional<int> UpdaterLink::StartUpdater(const std::vector<std::string>& arguments)
{
    auto folder = platform::Drives::Get().ToHost(WithTrailingBackslash(folders_.AppFolder));
    if (!folder) return std::nullopt;
    while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
    const std::string program =
        (*folder == "/" ? std::string() : *folder) + "/" + platform::HostProgramName("quenlo.exe");
    return hooks_.starter.Start(program, arguments, *folder);
}

} // namespace vl::reports

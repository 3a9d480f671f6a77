#pragma once
// A program folder on drive C: with the shipped resource pack, and an updater that is not
// started: a scripted process records its command line and what the caller left for it.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kernel/Folders.h"
#include "pack/ResourcePack.h"
#include "platform/FileSystem.h"
#include "reports/CrashReport.h"
#include "reports/UpdaterLink.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"
#include "updater/TaskFile.h"

namespace vl::reports::test {

namespace fs = std::filesystem;

// One start of the updater as the scripted process saw it.
struct UpdaterStart {
    std::string program; // host path
    std::vector<std::string> arguments;
    std::string folder;
    std::optional<std::string> taskFile;         // the named file's bytes at the start
    std::optional<updater::Variables> variables; // feedback.var at the start
};

class ScriptedUpdater : public ProcessStarter
{
public:
    std::optional<int> Start(const std::string& hostProgram, const std::vector<std::string>& arguments,
                             const std::string& hostFolder) override
    {
        UpdaterStart start{hostProgram, arguments, hostFolder, {}, {}};
        // The updater looks for its task and variables files in the data folder.
        const fs::path folder = dataHost.empty() ? fs::path(hostFolder) : dataHost;
        if (!arguments.empty()) start.taskFile = platform::ReadWholeHostFile((folder / arguments.back()).string());
        if (auto bytes = platform::ReadWholeHostFile((folder / "feedback.var").string()))
            start.variables = updater::ParseVariables(*bytes);
        starts.push_back(start);
        if (!canStart) return std::nullopt;
        if (onStart) onStart(start);
        polls = pollsWhileRunning;
        return 4242;
    }
    bool Running(int processId) override
    {
        if (processId != 4242) return false;
        if (polls == 0) return false;
        --polls;
        return true;
    }
    std::optional<int> ExitCode(int processId) override
    {
        return processId == 4242 ? exitCode : std::nullopt;
    }
    std::string FailureText() const override { return failureText; }

    fs::path dataHost;   // the data folder as a host path; empty: the program folder
    std::vector<UpdaterStart> starts;
    std::function<void(const UpdaterStart&)> onStart; // what the updater does (writes version.dat, ...)
    bool canStart = true;
    std::optional<int> exitCode = 0; // how the updater ends; none: the starter cannot tell
    std::string failureText = "No such file or directory"; // the reason given when it cannot start
    int pollsWhileRunning = 2;
    int polls = 0;
};

// Answers the crash report's boxes from queues and records every box.
class ScriptedPrompts : public CrashPrompts
{
public:
    bool Ask(std::string_view text, std::string_view title, Icon icon) override
    {
        shown.push_back(std::string(icon == Icon::Error ? "ask-error|" : "ask-info|") + std::string(title) + "|" +
                        std::string(text));
        if (answers.empty()) return true;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void Tell(std::string_view text, std::string_view title) override
    {
        shown.push_back("tell|" + std::string(title) + "|" + std::string(text));
    }
    std::string Input(std::string_view prompt, std::string_view title, std::string_view) override
    {
        shown.push_back("input|" + std::string(title) + "|" + std::string(prompt));
        if (inputs.empty()) return std::string();
        std::string answer = inputs.front();
        inputs.pop_front();
        return answer;
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        for (const std::string& s : shown) titles.push_back(s.substr(0, s.find('|', s.find('|') + 1)));
        return titles;
    }

    std::vector<std::string> shown;
    std::deque<bool> answers;
    std::deque<std::string> inputs;
};

struct ReportsFixture {
    ReportsFixture()
    {
        drive = home.MakeDrive('C');
        app = drive / "app";
        fs::create_directories(app);
        for (const char* name : {"vlpro.pak", "zlibvl.so"}) fs::copy_file(vl::test::DistFolder() / name, app / name);
        for (const char* which : {"Windows", "System", "Temp"}) {
            std::string folder = which;
            for (char& c : folder) c = char(std::tolower(static_cast<unsigned char>(c)));
            home.MapSystemFolder(which, drive / folder);
        }
        messages.service.SetSoundPlayer({});
        pack.OpenPack("C:\\app\\vlpro.pak");
    }

    bool Exists(const char* name) const { return fs::exists(app / name); }

    vl::test::TestHome home;
    fs::path drive, app;
    Folders folders{"C:\\app\\", "C:\\WINDOWS\\", "C:\\SYSTEM\\", "C:\\TEMP\\", "C:\\app\\"};
    vl::test::ScriptedMessages messages;
    int shutDowns = 0;
    ResourcePack pack{folders, messages.service, [this] { ++shutDowns; }};
    ScriptedUpdater updater;
    UpdaterLink link{folders, pack, UpdaterLinkHooks{updater, [] {}, {}}};
};

} // namespace vl::reports::test

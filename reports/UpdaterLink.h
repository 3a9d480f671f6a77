#pragma once
// How the main program and the launcher reach the maker's server: they never use the network
// themselves, they hand a task file (and for reports the variables file "feedback.var") to the
// updater and wait for it. Every caller goes through UpdaterLink, so the files are always
// deleted before they are written and after the updater has ended, and no stale request is
// ever sent twice.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/Folders.h"
#include "platform/VersionNote.h"
#include "updater/TaskFile.h"

namespace vl {
class ResourcePack;
}

namespace vl::reports {

inline constexpr std::string_view kVariablesFileName = "feedback.var";

// A program's version as "major.minor": the subject of its crash reports and the version it
// gives the updater with "/E:".
std::string VersionText(const platform::FileVersion& version);

// Starts a program and watches its process; the tests put a scripted updater in its place.
class ProcessStarter
{
public:
    virtual ~ProcessStarter() = default;
    // The process id, or none when the program could not be started.
    virtual std::optional<int> Start(const std::string& hostProgram, const std::vector<std::string>& arguments,
                                     const std::string& hostFolder) = 0;
    virtual bool Running(int processId) = 0;
    // How the process ended, once Running has said it did: its exit status. No value when the
    // starter cannot tell; the request then counts as done.
    virtual std::optional<int> ExitCode(int /*processId*/) { return std::nullopt; }
    // The system's description of why the last Start failed.
    virtual std::string FailureText() const = 0;
};

// Real processes, started detached in a normal window.
class SystemProcessStarter : public ProcessStarter
{
public:
    std::optional<int> Start(const std::string& hostProgram, const std::vector<std::string>& arguments,
                             const std::string& hostFolder) override;
    bool Running(int processId) override;
    std::optional<int> ExitCode(int processId) override;
    std::string FailureText() const override;

private:
    int failure_ = 0;
};

struct UpdaterLinkHooks {
    ProcessStarter& starter;
    // Lets window events run for a moment between two looks at the updater's process; empty:
    // just waits a moment.
    std::function<void()> waitAMoment;
    // The busy cursor while the caller waits (true) and back (false); may be empty.
    std::function<void(bool busy)> busy;
};

// What became of a request handed to the updater. The updater ends with status 0 only when it
// has done all its task file asks, so a request that got nowhere is known as such.
struct UpdaterRun {
    enum class Outcome {
        NotStarted, // a file could not be written or the updater could not be started
        Failed,     // the updater ended without finishing; it has told the user why
        Done,
    };
    Outcome outcome = Outcome::NotStarted;
    // Why it was not started, for the user; empty when the resource pack could not give the
    // task file (the pack has shown its own message).
    std::string problem;
};

class UpdaterLink
{
public:
    UpdaterLink(const Folders& folders, ResourcePack& pack, UpdaterLinkHooks hooks);

    // Deletes the task file and the variables file from the data folder if present.
    void DeleteRequestFiles(std::string_view taskName) const;

    // Writes the task file `taskName` from the resource pack unchanged (and, when given, the
    // variables file), starts the updater with `mode` ("/S" or "/E") and the task file's name,
    // waits for its process to end with window events running, and deletes both files again.
    UpdaterRun Run(std::string_view taskName, std::string_view mode,
                   const std::optional<updater::Variables>& variables = std::nullopt);

    // Starts the updater with the given arguments and does not wait (the upgrade hand-over).
    bool Start(const std::vector<std::string>& arguments);

    // Writes the task file `taskName` from the resource pack (an old one deleted first) and
    // starts the updater with `mode` and its name without waiting: the updater takes over and
    // the caller ends. False when the file could not be written or the updater not started.
    bool HandOver(std::string_view taskName, std::string_view mode);

    // A file the suite writes beside its programs (Windows-style): in the data folder, where the
    // updater looks for it too.
    std::string DataFile(std::string_view name) const;

private:
    // False with `problem` set (or left empty, see UpdaterRun) when the file was not written.
    bool WriteTask(std::string_view taskName, std::string& problem);
    bool WriteDataFile(std::string_view name, std::string_view bytes, std::string& problem);
    std::optional<int> StartUpdater(const std::vector<std::string>& arguments, std::string& problem);

    const Folders& folders_;
    ResourcePack& pack_;
    UpdaterLinkHooks hooks_;
};

} // namespace vl::reports

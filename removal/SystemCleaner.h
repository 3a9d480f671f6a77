#pragma once
// The suite's side of the system clean-up helper (velmora-system-clean): where it lies, which
// root its allow-list serves (it says so itself: the suite takes the helper's word for the
// files to offer it, never the other way round), which Delete-tagged files go to it, and one
// run of it with a request.
//
// The windows and vlscan run as the user. A file goes to the helper when its path is on the
// allow-list and the user may not remove it (no write permission on its folder, or the folder's
// sticky bit keeps another user's file); the helper then runs through pkexec under the polkit
// action example.velmora.clean-system-waste, one authentication for the whole batch. Run as
// root, the suite hands every file of the list to the helper directly, so its checks (age,
// owner, open files) hold for root too and system files never go to root's Trash.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "removal/SystemCleanProtocol.h"

namespace vl::removal {

inline constexpr std::string_view kSystemAction = "example.velmora.clean-system-waste";
// Where the package installs the helper (the package's program folder holds none).
inline constexpr std::string_view kPackagedSystemHelper = "/usr/libexec/velmora/velmora-system-clean";

enum class SystemRunStatus {
    Ran,            // the helper answered; its results say what became of each file
    NoPkexec,       // pkexec is not installed
    NoAgent,        // no polkit agent was there to ask for the password
    Cancelled,      // the user dismissed the authentication
    NotAuthorized,  // the system's policy refused it
    Failed,         // anything else: `detail` says what
};

struct SystemRun {
    SystemRunStatus status = SystemRunStatus::Failed;
    SystemResults results;
    std::string detail;   // pkexec's or the helper's own words
};

// How pkexec and the helper behind it ended: its exit status, standard output and error.
SystemRun ClassifySystemRun(int status, std::string_view out, std::string_view err);

// The helper of a program folder: beside the programs (a build, a per-user install), else the
// package's for a folder the package manager owns; none when there is none.
std::optional<std::string> LocateSystemHelper(const std::string& programFolder);

class SystemCleaner {
public:
    using Runner = std::function<SystemRun(const std::string& request)>;

    // The helper at `helper` (a host path). The root is asked of it once, when first needed;
    // `internalAgent`: pkexec may ask for the password on our terminal when no desktop agent runs.
    static SystemCleaner ForHelper(std::string helper, bool internalAgent);
    // A root and a runner of the caller's own (tests).
    SystemCleaner(std::string root, bool privileged, Runner run);

    // The root of the helper's allow-list; empty when the helper did not say.
    const std::string& Root() const;
    // The suite runs as root: the helper is run directly, and takes every file of its list.
    bool Privileged() const { return privileged_; }
    // journalctl lies below the root, so the journal's own clean-up can be offered.
    bool JournalAvailable() const;
    // Whether a found file goes to the helper: `folderFd` is its folder, open.
    bool Takes(std::string_view hostPath, int folderFd, std::string_view name) const;
    // The same by its host path alone (the confirmation, before anything is opened).
    bool Takes(std::string_view hostPath) const;
    // What to tell a user who cannot authenticate here: the command that removes the system
    // files of these folders (of the list) as root.
    static std::string SudoCommand(std::vector<std::string> folders);

    SystemRun Run(const std::string& request) const { return run_(request); }

private:
    SystemCleaner() = default;
    mutable std::optional<std::string> root_;
    std::string helper_;
    bool privileged_ = false;
    Runner run_;
};

} // namespace vl::removal

/*
 * Runs the helper from the suite's side and decides which files go to it. ForHelper builds a
 * runner that starts the helper directly when the suite already runs as root and through pkexec
 * otherwise, and ClassifySystemRun turns its status and streams into a SystemRun. Root asks the
 * helper for its compiled root once and caches it; JournalAvailable and both Takes rely on it, and
 * an empty root makes them refuse. Takes hands over only listed files the user could not remove
 * alone, and SudoCommand names the folders, each nested one dropped.
 */
#include "removal/SystemCleaner.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PipedRun.h"
#include "removal/SystemAllowList.h"

namespace vl::removal {
namespace {

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string LastLine(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    const size_t newline = text.rfind('\n');
    return std::string(newline == std::string_view::npos ? text : text.substr(newline + 1));
}

// Whether the effective user may remove the name from the open folder: write and search
// permission on it, and with its sticky bit set, the file or the folder is the user's.
bool UserMayRemove(int folderFd, const std::string& name)
{
    // AT_EACCESS checks with the effective ids, the ones a removal would run under.
    if (faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
    struct stat folder {}, file {};
    if (fstat(folderFd, &folder) != 0) return false;
    // Without the sticky bit, write and search on the folder are enough.
    if (!(folder.st_mode & S_ISVTX)) return true;
    // The link is not followed: the owner of the entry itself counts.
    if (fstatat(folderFd, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) return false;
    const uid_t me = geteuid();
    return file.st_uid == me || folder.st_uid == me;
}

std::string ShellWord(const std::string& text)
{
    // A word of only these characters needs no quotes; otherwise it is single-quoted with each '
    // written as '\'', so "it's" becomes 'it'\''s'.
    if (text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+@") ==
        std::string::npos)
        return text;
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

SystemRun ClassifySystemRun(int status, std::string_view out, std::string_view err)
{
    SystemRun run;
    // Output that reads back as results counts as a run whatever the status, since the helper
    // exits 1 when it kept a file.
    if (std::optional<SystemResults> results = ParseSystemResults(out)) {
        run.status = SystemRunStatus::Ran;
        run.results = std::move(*results);
        return run;
    }
    // Otherwise the helper never said ready, and the last line of stderr is the detail.
    run.detail = LastLine(err);
    // pkexec's own words and statuses: 126 when the authentication was dismissed, 127 when it
    // was refused or could not be asked for.
    if (Contains(err, "No authentication agent found") || Contains(err, "Error creating textual authentication agent"))
        run.status = SystemRunStatus::NoAgent;
    else if (status == 126 || Contains(err, "Request dismissed"))
        run.status = SystemRunStatus::Cancelled;
    else if (Contains(err, "Not authorized"))
        run.status = SystemRunStatus::NotAuthorized;
    else if (run.detail.empty())
        run.detail = out.starts_with("ready\n") ? "its answer could not be read"
                                                : "it ended with status " + std::to_string(status);
    // When nothing matched, the run keeps its default status with whatever detail was found.
    return run;
}

std::optional<std::string> LocateSystemHelper(const std::string& programFolder)
{
    const std::string beside = programFolder + "/" + std::string(kSystemCleanProgram);
    // A helper beside the program wins; the packaged path is used only when a package-managed
    // marker is in the program folder.
    if (access(beside.c_str(), X_OK) == 0) return beside;
    const std::string managed = programFolder + "/package-managed";
    const std::string packaged(kPackagedSystemHelper);
    if (access(managed.c_str(), F_OK) == 0 && access(packaged.c_str(), X_OK) == 0) return packaged;
    return std::nullopt;
}

SystemCleaner SystemCleaner::ForHelper(std::string helper, bool internalAgent)
{
    SystemCleaner cleaner;
    cleaner.helper_ = std::move(helper);
    cleaner.privileged_ = geteuid() == 0;
    // The runner copies the helper path and flag, so it does not refer back to the cleaner, which
    // is returned by value.
    cleaner.run_ = [helper = cleaner.helper_, privileged = cleaner.privileged_,
                    internalAgent](const std::string& request) {
        // Without a desktop agent pkexec would ask on our terminal; a window has none to ask on.
        std::vector<std::string> arguments{helper};
        // The flag goes before the helper's path, since pkexec reads its own options first.
        if (!internalAgent) arguments.insert(arguments.begin(), "--disable-internal-agent");
        const platform::PipedResult result = privileged ? platform::RunPiped(helper, {}, request)
                                                        : platform::RunPiped("pkexec", arguments, request);
        if (!result.started) {
            SystemRun run;
            // ENOENT when starting pkexec means it is not installed; any other start failure is
            // Failed.
            run.status = !privileged && result.error == ENOENT ? SystemRunStatus::NoPkexec : SystemRunStatus::Failed;
            run.detail = (privileged ? helper : std::string("pkexec")) + " could not be started";
            return run;
        }
        return ClassifySystemRun(result.status, result.out, result.err);
    };
    return cleaner;
}

// A root given here is used as it is, and the helper is never asked for it.
SystemCleaner::SystemCleaner(std::string root, bool privileged, Runner run)
    : root_(std::move(root)), privileged_(privileged), run_(std::move(run))
{
}

const std::string& SystemCleaner::Root() const
{
    // Computed once; a rejected answer is cached as an empty string, so the helper is asked only
    // once and every later check refuses.
    if (!root_) {
        // Run directly, not through pkexec: --root needs no privilege and removes nothing.
        const platform::PipedResult result = platform::RunPiped(helper_, {"--root"}, "");
        std::string root = result.status == 0 ? result.out : std::string();
        if (!root.empty() && root.back() == '\n') root.pop_back();
        // Only an absolute folder; anything else is a helper that does not answer as ours does.
        root_ = root.starts_with('/') && root.find('\n') == std::string::npos ? root : std::string();
    }
    return *root_;
}

bool SystemCleaner::JournalAvailable() const
{
    if (Root().empty()) return false;
    // Either candidate the user may execute counts.
    return std::any_of(std::begin(kJournalctlPaths), std::end(kJournalctlPaths), [&](std::string_view relative) {
        return access(UnderRoot(Root(), relative).c_str(), X_OK) == 0;
    });
}

bool SystemCleaner::Takes(std::string_view hostPath, int folderFd, std::string_view name) const
{
    if (Root().empty() || SystemWasteOf(Root(), hostPath) == SystemWaste::None) return false;
    // A listed file goes to the helper when the suite runs as root or when the user cannot remove
    // the name alone.
    return privileged_ || !UserMayRemove(folderFd, std::string(name));
}

bool SystemCleaner::Takes(std::string_view hostPath) const
{
    if (Root().empty() || SystemWasteOf(Root(), hostPath) == SystemWaste::None) return false;
    if (privileged_) return true;
    const size_t slash = hostPath.rfind('/');
    // The folder is everything before the last slash; for "/x" it is "/".
    const std::string folder(hostPath.substr(0, slash == 0 ? 1 : slash));
    const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // O_PATH suffices: UserMayRemove only checks access and stats through the descriptor.
    if (fd < 0) return true;   // a folder the user cannot even reach holds nothing the user may remove
    const bool may = UserMayRemove(fd, std::string(hostPath.substr(slash + 1)));
    close(fd);
    return !may;
}

std::string SystemCleaner::SudoCommand(std::vector<std::string> folders)
{
    // Empty folders are dropped, then the list is sorted and deduplicated, so any folder comes
    // after one that holds it.
    std::erase(folders, std::string());
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::string command = "sudo vlscan --remove";
    for (size_t i = 0; i < folders.size(); ++i) {
        // /var/log holds /var/log/journal: the one folder scans both.
        const bool inside = std::any_of(folders.begin(), folders.begin() + long(i), [&](const std::string& outer) {
            // For "/var/log" and "/var/log/journal" the second is left out, giving "sudo vlscan
            // --remove /var/log"; the added "/" keeps "/var/log-x" from counting as inside.
            return folders[i].starts_with(outer + "/");
        });
        if (!inside) command += " " + ShellWord(folders[i]);
    }
    return command;
}

} // namespace vl::removal

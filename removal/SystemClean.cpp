/*
 * Carries out a parsed request as root. RunSystemClean parses the input, checks the root folder,
 * writes "ready" and passes on each line CleanSystem produces, noting whether anything was kept.
 * CleanSystem gives each file to one Cleaner, which runs the checks in a fixed order and deletes
 * only when all pass, then runs the journal vacuum last when asked. The Cleaner keeps one
 * open-file snapshot across calls and renews it after a fixed count, so it serves a request's
 * files in sequence. VacuumJournal finds a root-owned journalctl, runs it through RunCaptured and
 * sums its freed sizes with JournalFreedBytes.
 */
#include "removal/SystemClean.h"

#include <cerrno>
#include <charconv>
#include <ctime>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FoundFile.h"
#include "removal/SystemAllowList.h"

namespace vl::removal {
namespace {

using platform::FoundState;

// At most 1 MiB of journalctl's output is kept; the rest is still read and dropped, so the child
// is not left blocked on a full pipe.
constexpr size_t kJournalOutputLimit = 1 << 20;

// A kept result carries only the reason, the error number if any and the path; deleted stays false
// and bytes 0.
SystemFileResult Kept(const SystemFileRequest& file, SystemKept why, int error = 0)
{
    SystemFileResult result;
    result.why = why;
    result.error = error;
    result.path = file.path;
    return result;
}

// Clean calls this only for a state other than Same; a state with no reason of its own reports
// Failed, with the handle's error.
SystemKept KeptOf(FoundState state)
{
    switch (state) {
    case FoundState::Gone: return SystemKept::Gone;
    case FoundState::Replaced: return SystemKept::Replaced;
    case FoundState::LinkOnPath: return SystemKept::LinkOnPath;
    case FoundState::Same:
    case FoundState::Unreachable: break;
    }
    return SystemKept::Failed;
}

// The latest of a file's access, modification and change times.
time_t LastTouched(const struct stat& st)
{
    time_t latest = st.st_atim.tv_sec;
    if (st.st_mtim.tv_sec > latest) latest = st.st_mtim.tv_sec;
    if (st.st_ctim.tv_sec > latest) latest = st.st_ctim.tv_sec;
    return latest;
}

class Cleaner {
public:
    Cleaner(const SystemCleanSetup& setup, platform::FileId rootId) : setup_(setup), rootId_(rootId) {}

    SystemFileResult Clean(const SystemFileRequest& file)
    {
        // A path off the list is refused before the filesystem is touched; since only a plain path
        // below the root is listed, BelowRoot has a value on the next line.
        const SystemWaste kind = SystemWasteOf(setup_.root, file.path);
        if (kind == SystemWaste::None) return Kept(file, SystemKept::Outside);
        const std::string relative(*BelowRoot(setup_.root, file.path));
        const platform::FoundHandle handle = found_.Open(platform::FoundFile{setup_.root, rootId_, relative, file.id});
        if (handle.state != FoundState::Same) return Kept(file, KeptOf(handle.state), handle.error);

        struct stat st {};
        // The entry is looked at again from the handle's folder without following a link, so the
        // checks below are of the name the handle holds; one that vanished since the open counts
        // as Gone.
        if (fstatat(handle.folder, handle.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Kept(file, errno == ENOENT ? SystemKept::Gone : SystemKept::Failed, errno);
        // A file put under the same name since the scan has another device or inode and is kept as
        // Replaced.
        if (st.st_dev != file.id.device || st.st_ino != file.id.inode) return Kept(file, SystemKept::Replaced);
        if (!S_ISREG(st.st_mode)) return Kept(file, SystemKept::NotAFile);
        if (st.st_uid != file.owner) return Kept(file, SystemKept::OwnerChanged);
        // Only /var/tmp files have an age rule: 30 days is 2592000 seconds, so a file last touched
        // 10 days (864000 s) ago is kept as Recent. The latest of the three times counts, so even
        // a read resets the clock.
        if (kind == SystemWaste::OldTemporary && setup_.now() - int64_t(LastTouched(st)) < int64_t(kTemporaryAgeDays) * 86400)
            return Kept(file, SystemKept::Recent);
        // The open-file check comes last, so a snapshot is taken, and the batch counted, only for
        // files that passed everything else.
        if (InUse().Contains(file.id)) return Kept(file, SystemKept::InUse);
        // A nonzero return is the error number; the size reported is the one stat gave before the
        // delete.
        if (const int failure = platform::DeleteFound(handle)) return Kept(file, SystemKept::Failed, failure);

        SystemFileResult result;
        result.deleted = true;
        result.bytes = int64_t(st.st_size);
        result.path = file.path;
        return result;
    }

private:
    // A snapshot is a moment: a program that opens a file later is not in it.
    const platform::OpenFileSet& InUse()
    {
        // The first call takes a snapshot, calls 1 to 200 share it, and call 201 takes the next,
        // so files late in a long request are judged against a fresh /proc.
        if (!inUse_ || checked_ >= kSystemOpenFilesBatch) {
            inUse_ = setup_.openFiles();
            checked_ = 0;
        }
        ++checked_;
        return *inUse_;
    }

    const SystemCleanSetup& setup_;
    platform::FileId rootId_;
    platform::FoundFiles found_;
    std::optional<platform::OpenFileSet> inUse_;
    size_t checked_ = 0;
};

// journalctl below the root, when root owns it and nobody else may change it.
std::optional<std::string> Journalctl(std::string_view root, std::string& why)
{
    // This reason stands when no candidate exists; the first one that exists decides, and a bad
    // one is refused without trying the next.
    why = "journalctl is not installed";
    for (std::string_view relative : kJournalctlPaths) {
        const std::string path = UnderRoot(root, relative);
        struct stat st {};
        // stat follows a symbolic link, so the checks apply to the file it leads to.
        if (stat(path.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH))) {
            why = path + " is not a program that only root may change";
            return std::nullopt;
        }
        return path;
    }
    return std::nullopt;
}

// Runs a program with one argument and no shell: its exit status and its output (both streams).
int RunCaptured(const std::string& program, std::string_view argument, std::string& output)
{
    // O_CLOEXEC keeps the pipe's own descriptors out of journalctl; the copies dup2 makes on 1 and
    // 2 lack the flag and stay open across execve.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    const std::string argumentText(argument);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return -1;
    }
    if (child == 0) {
        const int null = open("/dev/null", O_RDONLY);
        // Any setup or execve failure ends the child with 127, which the parent reports as that
        // exit status, not as a failure to start.
        if (null < 0 || dup2(null, 0) < 0 || dup2(pipeFds[1], 1) < 0 || dup2(pipeFds[1], 2) < 0) _exit(127);
        char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argumentText.c_str()), nullptr};
        // A fixed environment: nothing of the helper's own environment reaches journalctl, and
        // LC_ALL=C keeps its messages untranslated for JournalFreedBytes.
        char* const envp[] = {const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                              const_cast<char*>("LC_ALL=C"), nullptr};
        execve(program.c_str(), argv, envp);
        _exit(127);
    }
    // The parent must close its write end, or read would never return 0 after the child exits.
    close(pipeFds[1]);
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output.size() < kJournalOutputLimit) output.append(chunk, size_t(n));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // -1 when the pipe, fork or wait failed; otherwise the exit code, or 128 plus the signal (137
    // for SIGKILL).
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The last non-empty line of a program's output, for a message.
std::string LastLine(std::string_view output)
{
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.remove_suffix(1);
    // After trimming, the text after the last newline: "a\nb\n" gives "b"; output with no newline
    // comes back whole.
    const size_t newline = output.rfind('\n');
    return std::string(newline == std::string_view::npos ? output : output.substr(newline + 1));
}

} // namespace

void CleanSystem(const SystemRequest& request, const SystemCleanSetup& setup,
                 const std::function<void(std::string_view)>& emit)
{
    struct stat rootStat {};
    // When the root cannot be used each file is still reported, kept as Failed with ENOENT; the
    // journal vacuum runs regardless.
    const bool rootReady = stat(setup.root.c_str(), &rootStat) == 0 && S_ISDIR(rootStat.st_mode);
    // A failed stat leaves this id zeroed; it is then unused, since Clean is not called.
    Cleaner cleaner(setup, {uint64_t(rootStat.st_dev), uint64_t(rootStat.st_ino)});
    for (const SystemFileRequest& file : request.files)
        emit(SystemResultLine(rootReady ? cleaner.Clean(file) : Kept(file, SystemKept::Failed, ENOENT)));
    if (request.journalVacuum) emit(SystemJournalLine(VacuumJournal(setup.root)));
}

int RunSystemClean(std::string_view input, const SystemCleanSetup& setup,
                   const std::function<void(std::string_view)>& emit, std::string& error)
{
    // The whole input is parsed before anything is removed, so one bad line refuses every file
    // with status 2.
    const std::optional<SystemRequest> request = ParseSystemRequest(input, error);
    if (!request) {
        error += "; nothing was removed";
        return 2;
    }
    struct stat rootStat {};
    if (stat(setup.root.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode)) {
        error = "the root folder " + setup.root + " cannot be opened; nothing was removed";
        return 3;
    }
    // "ready" is written only once input and root are accepted; ParseSystemResults takes its
    // absence to mean nothing was done.
    emit("ready\n");
    bool allDone = true;
    CleanSystem(*request, setup, [&](std::string_view line) {
        // Any kept file or failed vacuum makes the status 1; error stays empty, and the lines
        // carry the details.
        if (line.starts_with("kept ") || line.starts_with("journal-failed ")) allDone = false;
        emit(line);
    });
    return allDone ? 0 : 1;
}

int64_t JournalFreedBytes(std::string_view output)
{
    // systemd writes sizes with 1024-based suffixes and at most one decimal: "0B", "512B", "8.0M".
    constexpr std::string_view kSuffixes = "BKMGTPE";
    int64_t total = 0;
    // Each "freed " counts; a figure that is not digits, at most one decimal digit and a known
    // suffix is skipped. "8.0M" gives 8 × 2^20 = 8388608, "1.5K" gives 1536.
    for (size_t at = output.find("freed "); at != std::string_view::npos; at = output.find("freed ", at + 1)) {
        const char* begin = output.data() + at + 6;
        const char* end = output.data() + output.size();
        uint64_t whole = 0, tenths = 0;
        auto parsed = std::from_chars(begin, end, whole);
        if (parsed.ec != std::errc()) continue;
        const char* p = parsed.ptr;
        if (p < end && *p == '.') {
            const char* digits = p + 1;
            parsed = std::from_chars(digits, end, tenths);
            // Exactly one digit after the point, so "1.25M" is skipped rather than read as 1.2.
            if (parsed.ec != std::errc() || parsed.ptr != digits + 1) continue;
            p = parsed.ptr;
        }
        const size_t power = p < end ? kSuffixes.find(*p) : std::string_view::npos;
        if (power == std::string_view::npos) continue;
        // The suffix's place in kSuffixes is the power of 1024: B 0, K 1, M 2, up to E 6.
        const double factor = double(uint64_t(1) << (10 * power));
        total += int64_t((double(whole) + double(tenths) / 10.0) * factor);
    }
    return total;
}

SystemJournalResult VacuumJournal(std::string_view root)
{
    SystemJournalResult result;
    // Journalctl leaves its reason in failure, so a missing or refused program returns ran false
    // with that text.
    const std::optional<std::string> program = Journalctl(root, result.failure);
    if (!program) return result;
    std::string output;
    const int status = RunCaptured(*program, kJournalVacuumArgument, output);
    if (status != 0) {
        result.failure = status < 0 ? "journalctl could not be started"
                                    : "journalctl ended with status " + std::to_string(status) + ": " + LastLine(output);
        return result;
    }
    result.ran = true;
    result.freed = JournalFreedBytes(output);
    // Cleared because Journalctl preset a reason before it found the program.
    result.failure.clear();
    return result;
}

} // namespace vl::removal

/*
 * Tests whether a found file could be removed by renaming it away and straight back, inside its
 * already opened folder. ProbeFound first refuses files in the open-file snapshot. It then takes
 * names from ProbeName until one is free, renaming only through RenameNoReplaceAt so no existing
 * file is replaced, and finally renames the file back. The outcome carries the errno of the first
 * failing step, and a failed way back reports the probe name the file was left under.
 */
#include "platform/RenameProbe.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace vl::platform {

namespace {

// After 64 taken names, the last EEXIST is the reported failure.
constexpr int kAttempts = 64;

int RenameNoReplaceAt(int folder, const std::string& from, const std::string& to)
{
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL or ENOSYS means the kernel or file system lacks the flag, so the fallback runs; any
    // other errno is the answer.
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // Without RENAME_NOREPLACE a hard link refuses an existing name just the same.
    struct stat st {};
    if (fstatat(folder, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    // Folders cannot be hard linked, so the fallback refuses them with EINVAL.
    if (S_ISDIR(st.st_mode)) return EINVAL;
    if (linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return errno;
    if (unlinkat(folder, from.c_str(), 0) != 0) {
        const int e = errno;
        // Removing the new link keeps the file under its one old name; the first unlink's errno is
        // returned.
        unlinkat(folder, to.c_str(), 0);
        return e;
    }
    return 0;
}

std::string ProbeName(std::string_view probeName, int attempt)
{
    // Attempt 0 uses the given name unchanged.
    if (attempt == 0) return std::string(probeName);
    const size_t dot = probeName.rfind('.');
    const std::string_view stem = probeName.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : probeName.substr(dot);
    // "tmp12345.tmp" goes on as "tmp12346.tmp", "tmp12347.tmp", ...
    size_t digits = stem.size();
    while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9') --digits;
    // Trailing digits grow by the attempt number, so "tmp12345.tmp" at attempt 2 is
    // "tmp12347.tmp". Without digits, "probe.tmp" at attempt 3 is "probe3.tmp"; a name without a
    // dot is all stem.
    if (digits < stem.size())
        return std::string(stem.substr(0, digits)) +
               std::to_string(std::stoll(std::string(stem.substr(digits))) + attempt) + std::string(ext);
    return std::string(stem) + std::to_string(attempt) + std::string(ext);
}

} // namespace

ProbeOutcome ProbeFound(const FoundHandle& file, const FileId& id, std::string_view probeName, const OpenFileSet& inUse)
{
    ProbeOutcome outcome;
    if (inUse.Contains(id)) {
        outcome.inUse = true;
        return outcome;
    }
    // The file must still be the one found and have an open folder; anything else is reported as
    // ENOENT.
    if (file.state != FoundState::Same || file.folder < 0) {
        outcome.error = ENOENT;
        outcome.errorText = SystemErrorText(ENOENT);
        return outcome;
    }
    std::string probe;
    int failure = EEXIST;
    // The loop goes on only while the name is taken; success or any other errno ends it.
    for (int attempt = 0; attempt < kAttempts && failure == EEXIST; ++attempt) {
        probe = ProbeName(probeName, attempt);
        // Skipping the file's own name leaves failure at EEXIST, so the next name is tried.
        if (probe == file.name) continue;
        failure = RenameNoReplaceAt(file.folder, file.name, probe);
    }
    if (failure) {
        outcome.error = failure;
        outcome.errorText = SystemErrorText(failure);
        return outcome;
    }
    // The way back also refuses to replace, so a file that took the original name meanwhile is
    // kept.
    if (const int back = RenameNoReplaceAt(file.folder, probe, file.name)) {
        outcome.error = back;
        outcome.errorText = SystemErrorText(back);
        outcome.strandedAs = probe;
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace vl::platform

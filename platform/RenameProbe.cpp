#include "platform/RenameProbe.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/Drives.h"
#include "platform/FileSystem.h"

namespace vl::platform {

namespace {

constexpr int kAttempts = 64;

int RenameNoReplaceHost(const std::string& from, const std::string& to)
{
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // Without RENAME_NOREPLACE a hard link refuses an existing name just the same.
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EINVAL;
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    if (unlink(from.c_str()) != 0) {
        const int e = errno;
        unlink(to.c_str());
        return e;
    }
    return 0;
}

std::string ProbeName(std::string_view probeName, int attempt)
{
    if (attempt == 0) return std::string(probeName);
    const size_t dot = probeName.rfind('.');
    const std::string_view stem = probeName.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : probeName.substr(dot);
    // "tmp12345.tmp" goes on as "tmp12346.tmp", "tmp12347.tmp", ...
    size_t digits = stem.size();
    while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9') --digits;
    if (digits < stem.size())
        return std::string(stem.substr(0, digits)) +
               std::to_string(std::stoll(std::string(stem.substr(digits))) + attempt) + std::string(ext);
    return std::string(stem) + std::to_string(attempt) + std::string(ext);
}

} // namespace

ProbeOutcome ProbeByRename(std::string_view path, std::string_view probeName)
{
    ProbeOutcome outcome;
    const auto host = Drives::Get().ToHost(path);
    if (!host) {
        outcome.error = ENOENT;
        outcome.errorText = SystemErrorText(ENOENT);
        return outcome;
    }
    struct stat st {};
    if (lstat(host->c_str(), &st) != 0) {
        outcome.error = errno;
        outcome.errorText = SystemErrorText(errno);
        return outcome;
    }
    outcome.found = true;
    outcome.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;

    const size_t slash = host->rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : host->substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? *host : host->substr(slash + 1);

    std::string probe;
    int failure = EEXIST;
    for (int attempt = 0; attempt < kAttempts && failure == EEXIST; ++attempt) {
        const std::string candidate = ProbeName(probeName, attempt);
        if (candidate == name) continue;
        probe = folder + candidate;
        failure = RenameNoReplaceHost(*host, probe);
    }
    if (failure) {
        outcome.error = failure;
        outcome.errorText = SystemErrorText(failure);
        return outcome;
    }
    if (const int back = RenameNoReplaceHost(probe, *host)) {
        outcome.error = back;
        outcome.errorText = SystemErrorText(back);
        outcome.strandedAs = Drives::Get().ToWindows(probe).value_or(probe);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace vl::platform

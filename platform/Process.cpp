/*
 * Starts programs with posix_spawnp and keeps track of the ones StartProgram started in one set
 * guarded by one mutex. Each new start and each ProcessAlive call reaps those children with a
 * non-blocking waitpid, and their exit codes go into a map that ExitStatus reads. StartHelper
 * reaps its child on a detached thread, or puts it in the set when no thread can be made, and
 * RunAndWait blocks until its child ends. The rest maps Windows program file names to host names,
 * finds the running program's folder and parses the kernel release from uname.
 */
#include "platform/Process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/Drives.h"
#include "platform/Text.h"

// Handed to posix_spawnp so that every child gets this process's environment.
extern char** environ;

namespace vl::platform {

namespace {

// Programs we started and may still have to reap. Without a SIGCHLD handler (which would
// steal exit codes from QProcess and friends) a finished child stays a zombie until waited
// for, and kill(pid, 0) keeps answering "alive" for it.
std::mutex childrenMutex;
std::set<int> children;
// How the reaped ones ended, for the caller that waited for them to learn whether they did
// their work.
std::map<int, int> exitStatuses;

int StatusCode(int status)
{
    // A normal exit gives its own code, so exit(3) gives 3. A death by signal gives 128 plus the
    // signal, so SIGTERM (15) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// waitpid without waiting, keeping the status of a child that has ended.
pid_t ReapLocked(int pid)
{
    int status = 0;
    // Returns the pid once the child has ended, 0 while it runs, and -1 on error. Only an ended
    // child's status is kept.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) exitStatuses[pid] = StatusCode(status);
    return r;
}

void ReapFinishedLocked()
{
    for (auto it = children.begin(); it != children.end();) {
        const pid_t r = ReapLocked(*it);
        // A pid that waitpid no longer knows as our child (ECHILD) is dropped as well; otherwise
        // it would stay in the set for good.
        if (r == *it || (r < 0 && errno == ECHILD))
            it = children.erase(it);
        else
            ++it;
    }
}

// Owns the file actions and attributes, so Spawn destroys them on every return path, the early
// failures included.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

std::optional<int> Spawn(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder, bool quiet, int* error = nullptr)
{
    int ignored = 0;
    // `failure` points either at the caller's error number or at a local, so one variable is
    // written either way. It starts as ENOENT, which covers an empty program name.
    int& failure = error ? *error : ignored;
    failure = ENOENT;
    if (program.empty()) return std::nullopt;
    SpawnSetup setup;
    if (!folder.empty() && (failure = posix_spawn_file_actions_addchdir_np(&setup.actions_, folder.c_str())) != 0)
        return std::nullopt;
    // Input always comes from /dev/null, so a child never reads our terminal.
    posix_spawn_file_actions_addopen(&setup.actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (quiet) {
        posix_spawn_file_actions_addopen(&setup.actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // Makes stderr a copy of the stdout just opened on /dev/null, so quiet silences both.
        posix_spawn_file_actions_adddup2(&setup.actions_, STDOUT_FILENO, STDERR_FILENO);
    }

    // A session of its own keeps the program alive when our terminal or process group goes;
    // it also must not inherit our blocked or ignored signals.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Every signal goes back to its default action except SIGKILL and SIGSTOP, whose actions
    // cannot be changed.
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&setup.attributes_, &none);
    posix_spawnattr_setsigdefault(&setup.attributes_, &defaults);
    posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Exec wants the program name first and a null pointer last. The strings outlive the call, so
    // pointing into them is enough.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // glibc reports a failed exec (missing program, bad folder) as the spawn's own result.
    pid_t pid = 0;
    if ((failure = posix_spawnp(&pid, program.c_str(), &setup.actions_, &setup.attributes_, argv.data(), environ)) != 0)
        return std::nullopt;
    return int(pid);
}

bool IsZombie(int pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    // In "re", the "e" opens the file close-on-exec (glibc), so a child started meanwhile does not
    // inherit it.
    FILE* f = std::fopen(path, "re");
    if (!f) return false;
    char buffer[512];
    // One byte is kept back for the terminator written below.
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = 0;
    // The state follows the command name, which may itself hold ")".
    const std::string_view text(buffer, n);
    const size_t close = text.rfind(')');
    // In "12 (a) b) Z 1", rfind finds the last ")", and the state is the second character after
    // it, here 'Z'. A missing stat file means no process, so the answer is false.
    return close != std::string_view::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

bool HasSuffixIgnoreCase(std::string_view s, std::string_view suffix)
{
    // The name must be strictly longer than the suffix, so a bare ".exe" stays as it is.
    return s.size() > suffix.size() && EqualsIgnoreCase(s.substr(s.size() - suffix.size()), suffix);
}

} // namespace

std::string HostProgramName(std::string_view windowsFileName)
{
    // For "C:\Tools\Quenlo.EXE" the folder "C:\Tools\" is kept as written and only the name is
    // lowered, giving "C:\Tools\quenlo".
    const size_t slash = windowsFileName.find_last_of("\\/");
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view folder = windowsFileName.substr(0, nameStart);
    const std::string_view name = windowsFileName.substr(nameStart);
    if (HasSuffixIgnoreCase(name, ".exe")) return std::string(folder) + ToLower(name.substr(0, name.size() - 4));
    if (HasSuffixIgnoreCase(name, ".dll")) return std::string(folder) + ToLower(name.substr(0, name.size() - 4)) + ".so";
    return std::string(windowsFileName);
}

std::optional<int> StartProgram(const std::string& hostProgram, const std::vector<std::string>& arguments,
                                const std::string& hostWorkingFolder, int* error)
{
    // The lock is held across the spawn, so the new pid is in the set before any ProcessAlive can
    // look for it. The reap first collects children that ended earlier.
    std::lock_guard lock(childrenMutex);
    ReapFinishedLocked();
    const auto pid = Spawn(hostProgram, arguments, hostWorkingFolder, false, error);
    if (pid) {
        children.insert(*pid);
        // The kernel reuses process numbers, so a status left by an earlier child with this pid
        // must not answer for the new one.
        exitStatuses.erase(*pid);   // an earlier child of the same number
    }
    return pid;
}

bool StartHelper(const std::string& hostProgram, const std::vector<std::string>& arguments)
{
    const auto pid = Spawn(hostProgram, arguments, std::string(), true);
    if (!pid) return false;
    try {
        // The thread blocks until the helper ends and throws its status away. The pid is captured
        // by value because the thread outlives this call.
        std::thread([p = *pid] { waitpid(p, nullptr, 0); }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(childrenMutex);   // no thread to spare: reaped with the next start
        children.insert(*pid);
    }
    return true;
}

int RunAndWait(const std::string& hostProgram, const std::vector<std::string>& arguments, bool quiet)
{
    const auto pid = Spawn(hostProgram, arguments, std::string(), quiet);
    if (!pid) return 127;
    int status = 0;
    // A wait broken by a signal is retried; any other failure reports 127, the same as a failed
    // start.
    while (waitpid(*pid, &status, 0) < 0)
        if (errno != EINTR) return 127;
    return StatusCode(status);
}

bool ProcessAlive(int pid)
{
    // A pid of 0 or below would make kill address process groups instead of one process.
    if (pid <= 0) return false;
    {
        std::lock_guard lock(childrenMutex);
        if (children.count(pid)) {
            const pid_t r = ReapLocked(pid);
            if (r == 0) return true;
            children.erase(pid);
            // Here r is either pid (ended, status kept) or negative (no longer our child). In the
            // negative case the check goes on with kill below.
            if (r == pid) return false;
        }
    }
    // EPERM means the process exists but we may not signal it, so it still counts as alive.
    if (kill(pid, 0) != 0 && errno != EPERM) return false;
    // A zombie that is not in our set, such as a helper its thread has not reaped yet, counts as
    // ended.
    return !IsZombie(pid);
}

std::optional<int> ExitStatus(int pid)
{
    std::lock_guard lock(childrenMutex);
    const auto it = exitStatuses.find(pid);
    if (it == exitStatuses.end()) return std::nullopt;
    return it->second;
}

bool OpenDefault(std::string_view target)
{
    if (target.empty()) return false;
    std::string argument(target);
    // Paths of the suite are Windows-style; addresses pass through.
    if (DriveLetterOf(target) != 0 && target.size() >= 3 && target[2] == '\\') {
        const auto host = Drives::Get().ToHost(target);
        if (!host) return false;
        argument = *host;
    }
    return StartHelper("xdg-open", {argument});
}

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    // readlink writes no terminator, so only its n bytes are used. If it fails, the current folder
    // is returned whole, and if that fails too the answer is ".".
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path;
    if (n > 0) {
        path.assign(buffer, size_t(n));
    } else if (getcwd(buffer, sizeof buffer)) {
        return buffer;
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/usr/bin/prog" gives "/usr/bin"; "/prog" gives "/" rather than an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

KernelVersion ParseKernelRelease(std::string_view release)
{
    KernelVersion version;
    version.release = std::string(release);
    unsigned* parts[] = {&version.major, &version.minor, &version.build};
    size_t i = 0;
    for (unsigned* part : parts) {
        if (i >= release.size() || release[i] < '0' || release[i] > '9') break;
        unsigned value = 0;
        while (i < release.size() && release[i] >= '0' && release[i] <= '9') {
            // The cap keeps the value from overflowing: later digits are still consumed but
            // ignored. "6.1.0-18-amd64" gives 6, then 1, then 0, and the "-" ends it.
            if (value < 100000000u) value = value * 10 + unsigned(release[i] - '0');
            ++i;
        }
        *part = value;
        if (i >= release.size() || release[i] != '.') break;
        ++i;
    }
    return version;
}

KernelVersion GetKernelVersion()
{
    struct utsname u {};
    // When uname fails, every field stays empty or 0.
    if (uname(&u) != 0) return {};
    KernelVersion version = ParseKernelRelease(u.release);
    version.sysname = u.sysname;
    return version;
}

} // namespace vl::platform

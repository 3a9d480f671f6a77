/*
 * Starts a program with posix_spawnp. Its standard input is one end of a socket pair, and its
 * standard output and error are pipes. One poll loop then sends the input and reads both outputs,
 * so a program that fills an output pipe cannot stall while input is still being written.
 * Descriptors owns all six ends and closes whatever remains open on any return. The exit status is
 * collected after all three ends are closed.
 */
#include "platform/PipedRun.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vl::platform {
namespace {

// Close sets the end to -1, so the destructor skips it and poll ignores it.
class Descriptors {
public:
    ~Descriptors()
    {
        for (int& fd : fds)
            if (fd >= 0) close(fd);
    }
    void Close(int& fd)
    {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    // input: ours, theirs; output: ours, theirs; errors: ours, theirs
    int fds[6] = {-1, -1, -1, -1, -1, -1};
};

// Closes the end at end of file or on a real error; EINTR and EAGAIN leave it open for the next
// poll.
bool ReadSome(int& fd, std::string& into, Descriptors& owner)
{
    char chunk[16384];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
        owner.Close(fd);
        return false;
    }
    into.append(chunk, size_t(n));
    return true;
}

} // namespace

PipedResult RunPiped(const std::string& program, const std::vector<std::string>& arguments, std::string_view input)
{
    PipedResult result;
    Descriptors d;
    // fd aliases d.fds, so an end closed through d shows as -1 in the loop's tests.
    int* fd = d.fds;
    // The input goes over a socket, whose send can refuse a reader that has gone instead of
    // raising SIGPIPE in this process.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd) != 0 || pipe2(fd + 2, O_CLOEXEC) != 0 ||
        pipe2(fd + 4, O_CLOEXEC) != 0) {
        result.error = errno;
        return result;
    }
    shutdown(fd[0], SHUT_RD);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicated descriptors lose O_CLOEXEC while the six originals close at exec, so the
    // child keeps only 0, 1 and 2 of them.
    posix_spawn_file_actions_adddup2(&actions, fd[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fd[3], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fd[5], STDERR_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself rather than setting errno.
    result.error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result.error != 0) return result;
    result.started = true;
    // Without closing the child's ends here, the pipes would never report end of file, because
    // this process would still hold their writing ends.
    d.Close(fd[1]);
    d.Close(fd[3]);
    d.Close(fd[5]);

    size_t written = 0;
    // An empty input is closed at once, so the program sees the end of its input.
    if (input.empty()) d.Close(fd[0]);
    while (fd[0] >= 0 || fd[2] >= 0 || fd[4] >= 0) {
        pollfd polls[3] = {{fd[0], POLLOUT, 0}, {fd[2], POLLIN, 0}, {fd[4], POLLIN, 0}};
        // Waits without a timeout; an error other than EINTR leaves the loop and goes on to
        // waitpid.
        if (poll(polls, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (polls[0].revents) {
            const ssize_t n = send(fd[0], input.data() + written, input.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) written += size_t(n);
            // A program that stops reading gets no more; what it answers still counts.
            if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input.size()) d.Close(fd[0]);
        }
        if (polls[1].revents) ReadSome(fd[2], result.out, d);
        if (polls[2].revents) ReadSome(fd[4], result.err, d);
    }
    int status = 0;
    // On a failure other than EINTR the result keeps status 127 along with the output read so far.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return result;
    // A program killed by SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace vl::platform

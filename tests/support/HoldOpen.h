#pragma once
// A child process that holds a file open, as a running program holds its temporary file,
// until the object goes (the child is killed then).

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace vl::test {

class HoldOpen {
public:
    explicit HoldOpen(const std::filesystem::path& path)
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            const int fd = open(path.c_str(), O_RDONLY);
            (void)!write(ready[1], fd >= 0 ? "y" : "n", 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char c = 'n';
        (void)!read(ready[0], &c, 1);
        close(ready[0]);
        holding_ = child_ > 0 && c == 'y';
    }
    ~HoldOpen() { Release(); }
    HoldOpen(const HoldOpen&) = delete;
    HoldOpen& operator=(const HoldOpen&) = delete;

    // False when the file could not be opened (the test then proves nothing).
    bool Holding() const { return holding_; }
    void Release()
    {
        if (child_ <= 0) return;
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    bool holding_ = false;
};

} // namespace vl::test

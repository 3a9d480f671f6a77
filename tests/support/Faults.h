#pragma once
// Faults a test can put in a removal's way, each undone when its object goes: a file held open
// by a child process, a small file system of its own (a tmpfs, root only), an immutable file
// (chattr), and running without the root's right to ignore permissions, so that a folder
// without write permission refuses root as it refuses a user.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vl::test {

// A child process that holds a file open until this object goes.
class HeldOpen {
public:
    explicit HeldOpen(const std::filesystem::path& file)
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            const int fd = open(file.c_str(), O_RDONLY);
            const char state = fd >= 0 ? 'y' : 'n';
            (void)!write(ready[1], &state, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char state = 'n';
        held_ = child_ > 0 && read(ready[0], &state, 1) == 1 && state == 'y';
        close(ready[0]);
    }
    ~HeldOpen()
    {
        if (child_ <= 0) return;
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool Held() const { return held_; }

private:
    pid_t child_ = -1;
    bool held_ = false;
};

// A tmpfs of `bytes` mounted on a folder (made if needed). Needs the right to mount.
class ScratchMount {
public:
    ScratchMount(const std::filesystem::path& folder, size_t bytes) : folder_(folder)
    {
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!mounted_) error_ = errno;
    }
    ~ScratchMount()
    {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    bool Mounted() const { return mounted_; }
    int Error() const { return error_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    int error_ = 0;
};

// `chattr +i` on a file for this object's life; Set() is false where the file system or the
// rights do not allow it.
class Immutable {
public:
    explicit Immutable(std::filesystem::path file) : file_(std::move(file)) {}
    ~Immutable()
    {
        if (set_) Run("-i");
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool Set()
    {
        set_ = Run("+i");
        return set_;
    }

private:
    bool Run(const char* flag) const
    {
        const std::string command = std::string("chattr ") + flag + " '" + file_.string() + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }
    std::filesystem::path file_;
    bool set_ = false;
};

// For its life the process runs without CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER in
// its effective set (they stay permitted and come back), so permission bits bind root too.
class WithoutOverride {
public:
    WithoutOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        active_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutOverride()
    {
        if (active_) syscall(SYS_capset, &header_, saved_);
    }
    WithoutOverride(const WithoutOverride&) = delete;
    WithoutOverride& operator=(const WithoutOverride&) = delete;

private:
    __user_cap_header_struct header_ {};
    __user_cap_data_struct saved_[2] {};
    bool active_ = false;
};

} // namespace vl::test

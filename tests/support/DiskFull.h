#pragma once
// A full disk without filling one: while this object lives, writes past `bytes` in any file
// fail with EFBIG (and SIGXFSZ is ignored), the way writes to a full disk fail.

#include <csignal>
#include <cstddef>
#include <sys/resource.h>

namespace vl::test {

class DiskFull {
public:
    explicit DiskFull(size_t bytes = 4096)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldAction_);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~DiskFull()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

    // False when the limit could not be set (the test then proves nothing).
    bool Active() const { return active_; }

private:
    struct sigaction oldAction_ {};
    rlimit saved_ {};
    bool active_ = false;
};

} // namespace vl::test

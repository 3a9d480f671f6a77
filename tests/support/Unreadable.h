#pragma once
// A file that exists but cannot be read, while this object lives: its mode becomes 000, and a
// test running as root (who reads anything) gives up the capabilities that let it ignore modes.

#include <fcntl.h>
#include <filesystem>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vl::test {

class Unreadable {
public:
    explicit Unreadable(std::filesystem::path file) : file_(std::move(file))
    {
        std::error_code ec;
        mode_ = std::filesystem::status(file_, ec).permissions();
        std::filesystem::permissions(file_, std::filesystem::perms::none, ec);
        if (ec) return;
        if (geteuid() == 0) {
            if (syscall(SYS_capget, &header_, saved_) != 0) return;
            __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
            reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            if (syscall(SYS_capset, &header_, reduced) != 0) return;
            dropped_ = true;
        }
        const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
        active_ = fd < 0;
        if (fd >= 0) ::close(fd);
    }
    ~Unreadable()
    {
        if (dropped_) syscall(SYS_capset, &header_, saved_);
        std::error_code ec;
        std::filesystem::permissions(file_, mode_, ec);
    }
    Unreadable(const Unreadable&) = delete;
    Unreadable& operator=(const Unreadable&) = delete;

    // False when the file could not be made unreadable (the test then proves nothing).
    bool Active() const { return active_; }

private:
    std::filesystem::path file_;
    std::filesystem::perms mode_ = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool dropped_ = false;
    bool active_ = false;
};

} // namespace vl::test

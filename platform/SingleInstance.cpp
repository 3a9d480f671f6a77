#include "platform/SingleInstance.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vl::platform {

SingleInstance::SingleInstance(const std::string& name)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = runtime && *runtime ? runtime : (tmp && *tmp ? tmp : "/tmp");
    std::string path = folder + "/velmora-" + name + "-" + std::to_string(::geteuid()) + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

SingleInstance::~SingleInstance()
{
    // The lock goes with the descriptor; the file stays so that it is never removed while
    // another process is about to lock it.
    if (fd_ >= 0) ::close(fd_);
}

} // namespace vl::platform

#include "platform/FileHead.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Drives.h"

namespace vl::platform {

std::optional<std::string> ReadFileBytes(std::string_view path, uint64_t offset, size_t count)
{
    const auto host = Drives::Get().ToHost(path);
    if (!host) return std::nullopt;
    // O_NONBLOCK so that opening a FIFO returns at once; the type check then refuses it.
    const int fd = open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    std::string bytes(count, '\0');
    size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(fd, bytes.data() + got, count - got, off_t(offset + got));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return std::nullopt;
        }
        got += size_t(n);
    }
    close(fd);
    bytes.resize(got);
    return bytes;
}

} // namespace vl::platform

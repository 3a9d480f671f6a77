/*
 * Opens a Windows-style path on the host through Drives and wraps the raw descriptor. Read and
 * Write loop until the count is done and retry on EINTR. Read, Write and Seek keep the system's
 * text of a failure in lastError_ for LastError. Open reports its own failure through the optional
 * error string, because no object exists then.
 */
#include "platform/StreamFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Drives.h"
#include "platform/FileSystem.h"

namespace vl::platform {

std::unique_ptr<StreamFile> StreamFile::Open(std::string_view windowsPath, Mode mode, std::string* error)
{
    // A path with no drive mapping is reported as ENOENT.
    const auto host = Drives::Get().ToHost(windowsPath);
    if (!host) {
        if (error) *error = SystemErrorText(ENOENT);
        return nullptr;
    }
    // Create empties an existing file; the 0666 mode is reduced by the process umask.
    const int flags = mode == Mode::Read ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    const int fd = ::open(host->c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error) *error = SystemErrorText(errno);
        return nullptr;
    }
    return std::unique_ptr<StreamFile>(new StreamFile(fd));
}

StreamFile::~StreamFile()
{
    if (fd_ >= 0) ::close(fd_);
}

long long StreamFile::Read(void* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
        // An interrupted read is retried without counting it.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            lastError_ = SystemErrorText(errno);
            // A failure after some bytes were read still returns -1.
            return -1;
        }
        // The end of the file stops early, so the count can be short, or 0 at the end.
        if (n == 0) break;
        done += size_t(n);
    }
    return static_cast<long long>(done);
}

size_t StreamFile::Write(const void* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes is treated as a full disk, which also keeps the loop from spinning.
        if (n <= 0) {
            lastError_ = SystemErrorText(n < 0 ? errno : ENOSPC);
            break;
        }
        done += size_t(n);
    }
    return done;
}

bool StreamFile::Seek(uint64_t offset)
{
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        lastError_ = SystemErrorText(errno);
        return false;
    }
    return true;
}

std::optional<uint64_t> StreamFile::Size() const
{
    struct stat st {};
    // The size comes from the open descriptor, not the path.
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return uint64_t(st.st_size);
}

bool StreamFile::CopyMode(std::string_view fromWindowsPath, std::string_view toWindowsPath)
{
    const auto from = Drives::Get().ToHost(fromWindowsPath);
    const auto to = Drives::Get().ToHost(toWindowsPath);
    struct stat st {};
    if (!from || !to || ::stat(from->c_str(), &st) != 0) return false;
    // Only the permission, setuid, setgid and sticky bits are copied; the file type bits are
    // masked off.
    return ::chmod(to->c_str(), st.st_mode & 07777) == 0;
}

} // namespace vl::platform

#pragma once
// A file opened for streaming on a Windows-style path: the updater copies and inflates
// packages in blocks, so memory use does not grow with the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vl::platform {

class StreamFile {
public:
    enum class Mode {
        Read,     // an existing file, read-only
        Create,   // created anew (an existing file is emptied), write-only
    };

    // Null (with the system's reason in `error`) when the file cannot be opened.
    static std::unique_ptr<StreamFile> Open(std::string_view windowsPath, Mode mode, std::string* error = nullptr);
    ~StreamFile();
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    // Bytes read (0 at the end), or -1 on a read error.
    long long Read(void* buffer, size_t count);
    // Bytes written; fewer than asked when the disk is full or the write fails.
    size_t Write(const void* buffer, size_t count);
    bool Seek(uint64_t offset);
    std::optional<uint64_t> Size() const;
    // Gives `to` the permission bits of `from` (an updated program stays executable).
    static bool CopyMode(std::string_view fromWindowsPath, std::string_view toWindowsPath);

    // The system's text for the last failed call.
    const std::string& LastError() const { return lastError_; }

private:
    explicit StreamFile(int fd) : fd_(fd) {}
    int fd_ = -1;
    std::string lastError_;
};

} // namespace vl::platform

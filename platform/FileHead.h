#pragma once
// Reads a few bytes of a file without loading the rest: the safety tests look at a signature
// at a given offset or at the first kilobytes of files that may be gigabytes long.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vl::platform {

// Up to `count` bytes from the 0-based byte `offset` of the file (fewer at its end); no value
// when the file cannot be opened for reading or the read fails. Only regular files are read:
// a FIFO or device found in a scanned folder must not block or stream forever.
std::optional<std::string> ReadFileBytes(std::string_view path, uint64_t offset, size_t count);

} // namespace vl::platform

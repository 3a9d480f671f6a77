/*
 * Maps a Windows-style path through the drive list and reads the byte range at its host path.
 */
#include "platform/FileHead.h"

#include "platform/Drives.h"
#include "platform/Walk.h"

namespace vl::platform {

std::optional<std::string> ReadFileBytes(std::string_view path, uint64_t offset, size_t count)
{
    const auto host = Drives::Get().ToHost(path);
    if (!host) return std::nullopt;
    return ReadHostBytes(*host, offset, count);
}

} // namespace vl::platform

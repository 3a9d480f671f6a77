#pragma once
// The version note in the programs and libraries of the suite: an ELF note named "Velmora",
// type 1, holding major, minor and revision (see cmake/VersionNote.c.in).

#include <cstdint>
#include <optional>
#include <string>

namespace vl::platform {

struct FileVersion {
    uint32_t major = 0, minor = 0, revision = 0;
};

// The version of a host file; no value when it holds no note or cannot be read.
std::optional<FileVersion> ReadVersionNote(const std::string& hostPath);

// The version note of the running program itself.
FileVersion OwnVersion();

} // namespace vl::platform

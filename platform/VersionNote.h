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

// The version of a shared library loaded into this process, from the name its file carries
// ("libQt6Widgets.so.6.4.2" -> 6.4.2; links followed). `soName` is the name up to ".so"
// ("libQt6Widgets.so"); no value when no such library is loaded or its name holds no numbers.
std::optional<FileVersion> LoadedLibraryVersion(const std::string& soName);

// The numbers after ".so." of a library file name; missing parts are 0.
std::optional<FileVersion> LibraryFileVersion(const std::string& fileName, const std::string& soName);

} // namespace vl::platform

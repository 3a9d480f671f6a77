#pragma once
// Build output of known tool chains. A location scan that names marker files takes a folder its
// locations name only when the tool's project file confirms it: MarkerFile1 or MarkerFile2 lies
// beside the folder ("target" beside "Cargo.toml", "node_modules" beside "package.json"), or,
// for a marker written "\NAME", in the folder itself (a CMake build folder holds
// "CMakeCache.txt"). A folder of the same name anywhere else, such as a "target" folder of
// documents, is no build output.
//
// The root of a finding is the outermost folder above a file (or its own) that one of the scan's
// locations names exactly; for build output that the markers confirm. Version control and the
// age of the project are asked about that folder as a whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vl {
struct ScanDef;
}

namespace vl::scan {

// Whether the scan's findings are build output: a location scan with a marker file.
bool NamesBuildOutput(const ScanDef& scan);

struct FindingRoot {
    std::string upper;          // Windows-style, upper-cased, ending in "\"
    std::string host;           // the same folder on the host, without a trailing "/"
    std::string projectHost;    // the folder above it (the project's), on the host
};

// Looks the markers up once per folder on the host.
class BuildOutputMarkers {
public:
    // The root of a finding in `upperFolder` (Windows-style, upper-cased, ending in "\"), which is
    // `hostFolder` on the host; none when no location of the scan names it or one above it (as
    // its markers require).
    std::optional<FindingRoot> RootOf(const ScanDef& scan, std::string_view upperFolder, std::string_view hostFolder);
    void Clear() { confirmed_.clear(); }

private:
    bool Confirmed(const ScanDef& scan, const std::string& host, const std::string& parentHost);

    std::unordered_map<std::string, bool> confirmed_;   // marker text + "\n" + host folder
};

// When the project that owns build output was last worked on: the newest change time of the
// files in the project folder and in its subfolders one level down, leaving out hidden folders
// and the build output folder itself. Unix seconds; none when nothing could be read.
std::optional<int64_t> ProjectLastChanged(const std::string& projectHost, std::string_view outputName);

// Projects changed within this many days keep their build output: it is work in progress.
inline constexpr int kWorkInProgressDays = 7;

} // namespace vl::scan

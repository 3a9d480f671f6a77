#pragma once
// The exclusion list "exclude.lst" of the data folder (platform/DataFolder.h): 8-bit text,
// one path per line, lines ending in CR LF, nothing else. A line that names an existing folder is a folder exclusion,
// any other line a file exclusion; which is which is decided whenever the file is read, so a
// folder deleted since it was added turns into a file line.

#include <string>
#include <string_view>
#include <vector>

namespace vl::options {

inline constexpr std::string_view kExclusionFileName = "exclude.lst";

struct ExclusionEntry {
    std::string path;        // the line as stored
    bool isFolder = false;   // the line named an existing folder when it was read
};

struct ExclusionRead {
    std::vector<std::string> lines;   // in file order, blank lines left out
    bool found = false;               // the file could be opened
    std::string error;                // why the reading stopped early or never started
};

// The path of the list in the data folder (which ends in "\").
std::string ExclusionListPath(std::string_view dataFolder);

// Reads the lines of the list. A missing file gives no lines; a read error ends the reading
// and keeps the lines read before it. Lines may end in CR LF or a bare LF.
ExclusionRead ReadExclusionLines(std::string_view windowsPath);
// The lines of the list's bytes (blank lines left out, escaped lines decoded).
std::vector<std::string> ParseExclusionLines(std::string_view bytes);

// Each line with its kind, as the options window and the scan run see it.
std::vector<ExclusionEntry> ClassifyExclusions(const std::vector<std::string>& lines);

// Writes the list anew: every line followed by CR LF, in the given order; a path holding CR or
// LF is escaped (EncodeListLine), so it survives the next read. The file is replaced only once
// the new one is complete; false (with the system's reason) otherwise.
bool WriteExclusionList(std::string_view windowsPath, const std::vector<std::string>& lines, std::string* error = nullptr);

} // namespace vl::options

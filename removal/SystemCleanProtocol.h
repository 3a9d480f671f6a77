#pragma once
// The lines between the suite and the system clean-up helper (velmora-system-clean). Text,
// each line ending in "\n"; a path is the last field and holds its exact bytes, with "%",
// control characters and DEL written as %XX.
//
// To the helper, on its standard input:
//   method delete                           first and once: system files never go to a Trash
//   file <device> <inode> <owner> <path>    a found file: its host path, device, inode and owner
//   journal-vacuum                          at most once: the journal's own clean-up
// From the helper, on its standard output, once the whole input has been read and found sound:
//   ready
//   deleted <bytes> <path>                  one line per file, in the order given
//   kept <reason> <path>
//   journal <bytes freed>                   for journal-vacuum
//   journal-failed <text>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/OpenFiles.h"

namespace vl::removal {

inline constexpr std::string_view kSystemCleanProgram = "velmora-system-clean";
// Longest line and most lines the helper reads: far beyond any report, and a bound on what a
// caller can make it hold.
inline constexpr size_t kSystemLineLimit = 16 * 1024;
inline constexpr size_t kSystemFileLimit = 1'000'000;

struct SystemFileRequest {
    platform::FileId id;
    uint32_t owner = 0;
    std::string path;
    friend bool operator==(const SystemFileRequest&, const SystemFileRequest&) = default;
};

struct SystemRequest {
    std::vector<SystemFileRequest> files;
    bool journalVacuum = false;
    friend bool operator==(const SystemRequest&, const SystemRequest&) = default;
};

// Why the helper left a file where it was.
enum class SystemKept : uint8_t {
    Outside,       // not on the allow-list
    Gone,          // nothing has its name any more
    Replaced,      // another file has its name (device or inode differ)
    LinkOnPath,    // a folder on its way is a symbolic link
    NotAFile,      // not a regular file
    OwnerChanged,  // another user owns it now
    InUse,         // a running program holds it open
    Recent,        // a file of /var/tmp used in the last days
    Failed,        // the system refused (the error number says why)
};

struct SystemFileResult {
    bool deleted = false;
    int64_t bytes = 0;           // deleted: its length
    SystemKept why = SystemKept::Failed;
    int error = 0;               // Failed: errno
    std::string path;
    friend bool operator==(const SystemFileResult&, const SystemFileResult&) = default;
};

struct SystemJournalResult {
    bool ran = false;
    int64_t freed = 0;
    std::string failure;         // why the vacuum did not run or failed
    friend bool operator==(const SystemJournalResult&, const SystemJournalResult&) = default;
};

std::string EscapeSystemPath(std::string_view path);
// None for a bad escape or a NUL byte.
std::optional<std::string> UnescapeSystemPath(std::string_view text);

std::string SystemRequestText(const SystemRequest& request);
// The request, or the reason the input is refused as a whole (with its line number).
std::optional<SystemRequest> ParseSystemRequest(std::string_view text, std::string& error);

std::string SystemResultLine(const SystemFileResult& result);
std::string SystemJournalLine(const SystemJournalResult& result);

// The helper's output read back: none when it never said "ready" (it did not run) or when a
// line cannot be read; results in the order they came.
struct SystemResults {
    std::vector<SystemFileResult> files;
    std::optional<SystemJournalResult> journal;
};
std::optional<SystemResults> ParseSystemResults(std::string_view text);

// The reason word of the output.
std::string_view SystemKeptWord(SystemKept why);

} // namespace vl::removal

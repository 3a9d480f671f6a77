#pragma once
// The work of the system clean-up helper (velmora-system-clean), which runs as root: the files
// of a request are deleted for good, each only when it passes every check at its turn:
// - its path is on the allow-list below the helper's root (SystemAllowList.h);
// - it is reached from the root by its exact names without following a link (platform/FoundFile.h)
//   and still has the device and inode it was found with, so a file put in its place, or a
//   folder on its way swapped for a link, is left alone;
// - it is a regular file, the user it was found with still owns it, and no running program holds
//   it open (a snapshot of /proc taken afresh for every batch of files);
// - a file of /var/tmp has been neither read, written nor changed for kTemporaryAgeDays.
// Nothing else is run except the journal's own clean-up (journalctl with one fixed argument, no
// shell, a fixed environment), and only a journalctl that root owns and no one else may change.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "platform/OpenFiles.h"
#include "removal/SystemCleanProtocol.h"

namespace vl::removal {

struct SystemCleanSetup {
    std::string root;   // the helper's compiled root
    // The open files now (the default reads /proc).
    std::function<platform::OpenFileSet()> openFiles = [] { return platform::OpenFileSet::Snapshot(); };
    // The time now, in seconds since 1970 (a file's change time cannot be set back, so the tests
    // of the age rule move the clock instead).
    std::function<int64_t()> now = [] { return int64_t(std::time(nullptr)); };
};

// Files checked against one snapshot of open files before a new one is taken.
inline constexpr size_t kSystemOpenFilesBatch = 200;

// Runs a request; each result line goes to `emit` as soon as its file is done, so that a helper
// that is stopped halfway has told what it did.
void CleanSystem(const SystemRequest& request, const SystemCleanSetup& setup,
                 const std::function<void(std::string_view)>& emit);

// The helper's whole run over its input: the exit status (0 all done, 1 something was kept, 2
// the input was refused and nothing done, 3 the root cannot be opened), with its message in
// `error`.
int RunSystemClean(std::string_view input, const SystemCleanSetup& setup,
                   const std::function<void(std::string_view)>& emit, std::string& error);

// journalctl's account of a vacuum: the sum of its "freed <size>" figures ("1.5M", "0B").
int64_t JournalFreedBytes(std::string_view output);

// The journal's clean-up below `root`: runs journalctl --vacuum-time=4weeks and says what it freed.
SystemJournalResult VacuumJournal(std::string_view root);

} // namespace vl::removal

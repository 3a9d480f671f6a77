#pragma once
// The removal's lock probe: the file is renamed to a probe name in its own folder and back. On
// this system that fails for the reasons a removal would fail (no write permission on the folder,
// an immutable file, a read-only file system), so nothing is removed half-way. A rename succeeds
// here on a file that another program has open, so the probe also asks the snapshot of open
// files: a file in use is refused before anything is renamed.

#include <string>
#include <string_view>

#include "platform/FoundFile.h"
#include "platform/OpenFiles.h"

namespace vl::platform {

struct ProbeOutcome {
    bool ok = false;          // renamed and given its name back
    bool inUse = false;       // a running program holds the file open; nothing was renamed
    int error = 0;            // errno of a failed rename
    std::string errorText;    // the system's text for it
    std::string strandedAs;   // set when the way back failed: the probe name the file now has
};

// Probes the opened found file `file` (whose identity is `id`): refused when `inUse` holds it,
// else renamed to `probeName`, then "<stem><number><ext>" variants of it, never replacing an
// existing file, and back. Both renames act inside the file's opened folder.
ProbeOutcome ProbeFound(const FoundHandle& file, const FileId& id, std::string_view probeName, const OpenFileSet& inUse);

} // namespace vl::platform

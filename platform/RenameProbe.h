#pragma once
// The removal's lock probe: the file is renamed to a probe name in its own folder and back.
// On this system that fails for the reasons a removal would fail (no write permission on the
// folder, an immutable file, a read-only file system), so nothing is removed half-way.

#include <cstdint>
#include <string>
#include <string_view>

namespace vl::platform {

struct ProbeOutcome {
    bool found = false;       // the file exists (the probe is tried only then)
    uint64_t size = 0;        // its length, 0 for what is not a regular file
    bool ok = false;          // renamed and given its name back
    int error = 0;            // errno of the failure
    std::string errorText;    // the system's text for it
    std::string strandedAs;   // set when the way back failed: the probe name the file now has
};

// Looks the file up first (as lstat: a link is probed, not its target), then tries `probeName`, then "<stem><number><ext>" variants of it, never replacing an existing
// file. The path is translated once; the probe name sits beside the file on the host, so the
// rename never has to search the folder for a name that does not exist.
ProbeOutcome ProbeByRename(std::string_view path, std::string_view probeName);

} // namespace vl::platform

#pragma once
// The automatic search for a scan's application folder: the system registry first, then a walk
// of every fixed drive for the scan's first marker file, the candidates checked for both marker
// files afterwards. It shows its progress in the scan window (folder-search mode) and can only
// be cancelled, which gives an empty result.

#include <string>
#include <string_view>
#include <vector>

namespace vl {
class ScanRegistry;
struct ScanDef;
}

namespace vl::scan {

class Pacing;
class ScanProgress;

// The found folder without a trailing "\", or empty.
std::string FindScanFolder(const ScanRegistry& registry, int intScanIndex, Pacing& pacing, ScanProgress& progress);

// True when the folder holds MarkerFile1 (which must be set) and, when set, MarkerFile2.
bool HoldsMarkerFiles(std::string_view folder, const ScanDef& scan);

} // namespace vl::scan

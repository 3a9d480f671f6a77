// The scan registry pair: vlpro.dat and vlreg.dat, loaded, merged and ordered. An input holds
// both files, the base first, joined by kPairSeparator; without it the input is the base file
// and the update file is an empty one.

#include <cstdlib>

#include "FuzzSupport.h"
#include "scanreg/RegistryLoader.h"

namespace {

constexpr std::string_view kPairSeparator = "\n--vlreg.dat--\n";
constexpr std::string_view kEmptyUpdate = "VL01VLREG21\x1a  100";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vl;
    const std::string_view input = fuzz::Bytes(data, size);
    const size_t split = input.find(kPairSeparator);
    const std::string_view base = input.substr(0, split);
    const std::string_view update =
        split == std::string_view::npos ? kEmptyUpdate : input.substr(split + kPairSeparator.size());

    static const Folders folders = fuzz::WorkFolders();
    fuzz::QuietMessages messages;
    fuzz::QuietCrashReporter crash;
    ScanRegistry registry;
    RegistryLoadHooks hooks{messages, crash, [] {}, {}, false};
    if (LoadRegistryFromBytes(registry, base, update, folders, hooks) != RegistryLoadResult::Loaded) return 0;

    // What a loaded registry promises the rest of the suite, which indexes with these values.
    if (registry.SafetyChecks.Count() > IgnoredAdjustment::kLast) std::abort();
    for (int s = 1; s <= registry.Scans.Count(); ++s) {
        const ScanDef& scan = registry.Scans[s];
        if (scan.CategoryIndex < 1 || scan.CategoryIndex > registry.Categories.Count()) std::abort();
        if (scan.SafetyPercent < 0 || scan.SafetyPercent > 100) std::abort();
        if (scan.Overrides.Last() < registry.Scans.Count()) std::abort();
        if (size_t(scan.LocationCount) + 1 != scan.Locations.size() || size_t(scan.NameCount) + 1 != scan.Names.size())
            std::abort();
    }
    return 0;
}

// The scan registry pair: vlpro.dat and vlreg.dat, loaded, merged and ordered. An input holds
// both files, the base first, joined by kPairSeparator; without it the input is the base file
// and the update file is an empty one.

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
    LoadRegistryFromBytes(registry, base, update, folders, hooks);
    return 0;
}

// The resource pack: its header checked, then the entries the programs ask for looked up,
// read or inflated, and pictures decoded. The pack is given as bytes to the same reader that
// reads "vlpro.pak".

#include <algorithm>
#include <cstdlib>

#include "FuzzSupport.h"
#include "pack/ResourcePack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vl;
    static const Folders folders = fuzz::WorkFolders();
    static fuzz::QuietMessages messages;
    static ResourcePack pack(folders, messages, [] {});
    for (const char* name : {"splash", "feedback.qnl", "vercheck.qnl"}) {
        const auto resource = pack.GetResourceFromBytes(fuzz::Bytes(data, size), name);
        // A text is the stored bytes or what they inflate to, never more than the bound.
        if (resource && resource->text.size() > std::max<uint64_t>(size, kMaxInflatedEntry)) std::abort();
    }
    return 0;
}

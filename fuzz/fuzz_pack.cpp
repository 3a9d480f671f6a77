// The resource pack: its header checked, then the entries the programs ask for looked up,
// read or inflated, and pictures decoded. The pack is given as bytes to the same reader that
// reads "vlpro.pak".

#include <memory>

#include "FuzzSupport.h"
#include "pack/ResourcePack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vl;
    static const Folders folders = fuzz::WorkFolders();
    static fuzz::QuietMessages messages;
    static ResourcePack pack(folders, messages, [] {});
    for (const char* name : {"splash", "feedback.qnl", "vercheck.qnl"}) pack.GetResourceFromBytes(fuzz::Bytes(data, size), name);
    return 0;
}

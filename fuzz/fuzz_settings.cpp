// The settings store: the file written where the store reads it, then keys read through its
// public lookups, each a fresh parse of the file.

#include "FuzzSupport.h"
#include "kernel/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vl;
    static const std::string path = fuzz::WriteWorkFile("settings", {});
    fuzz::WriteWorkFile("settings", fuzz::Bytes(data, size));
    const SettingsStore store(path);
    for (const char* key : {"ScanSpeed", "FileRedValue", "InitSettings"})
        if (auto value = store.Get("Velmora Professional", "Settings", key)) {
            IntegerFromText(*value);
            RealFromText(*value);
            FlagFromText(*value);
        }
    return 0;
}

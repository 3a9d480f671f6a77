// version.dat: the newest release and the task file that upgrades to it, read as the program
// that asked for it reads them.

#include <cstdlib>

#include "FuzzSupport.h"
#include "updater/TaskFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vl::updater;
    const auto dat = ParseVersionDat(vl::fuzz::Bytes(data, size));
    if (!dat) return 0;
    std::string error;
    ParseTaskFile(dat->taskFile, &error);
    const auto written = WriteVersionDat(*dat);
    if (written && !ParseVersionDat(*written)) std::abort();
    return 0;
}

// The exclusion list "exclude.lst", read and sorted into folder and file lines as the scan
// run and the options window read it.

#include "FuzzSupport.h"
#include "options/ExclusionList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vl;
    fuzz::WriteWorkFile("exclude.lst", fuzz::Bytes(data, size));
    const options::ExclusionRead read = options::ReadExclusionLines(fuzz::WorkFolder() + "exclude.lst");
    options::ClassifyExclusions(read.lines);
    return 0;
}

// The file lock list "hidlist.dat", loaded through LockList::LoadHiddenList as the report
// loads it (a wrong header is offered for deletion; the answer here is No).

#include "FuzzSupport.h"
#include "report/LockList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vl;
    fuzz::WriteWorkFile("hidlist.dat", fuzz::Bytes(data, size));
    static fuzz::QuietMessages messages;
    report::LockList locks(fuzz::WorkFolder() + "hidlist.dat");
    locks.LoadHiddenList(messages);
    return 0;
}

// Task files ("QNL"). The check value covers nearly every byte, so each input is read twice:
// as it is, and with its check value made right, which lets mutations reach the fields. A
// task file that reads must write back to bytes that read again.

#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "updater/TaskFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vl::updater;
    std::string bytes(vl::fuzz::Bytes(data, size));
    std::string error;
    ParseTaskFile(bytes, &error);
    if (bytes.size() < 9) return 0;
    const uint32_t check = UpdateCrc32(0xFFFFFFFFu, bytes.data() + 9, bytes.size() - 9);
    for (int i = 0; i < 4; ++i) bytes[size_t(5 + i)] = char((check >> (8 * i)) & 0xFF);
    const auto task = ParseTaskFile(bytes, &error);
    if (!task) return 0;
    const auto written = WriteTaskFile(*task, &error);
    if (written && !ParseTaskFile(*written, &error)) std::abort();
    return 0;
}

// Download packages ("QNF"): the check of magic, length and CRC, as is and with length and
// CRC made right (which must then pass).

#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "updater/TaskFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vl::updater;
    std::string bytes(vl::fuzz::Bytes(data, size));
    uint32_t crc = 0;
    CheckPackage(bytes, &crc);
    if (bytes.size() < kPackageHeaderSize || bytes.compare(0, 3, "QNF") != 0) return 0;
    if (!CheckPackage(BuildPackage(std::string_view(bytes).substr(kPackageHeaderSize)), &crc)) std::abort();
    return 0;
}

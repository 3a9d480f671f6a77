// Times Drives::ToHost on Windows-style paths of 20, 40, 80 and 160 KB (or the sizes given, in
// KB) under a folder that does not exist, as a hostile temporary folder setting would give
// it, and prints each processor time (the least of five runs, so a busy machine does not
// blur it) with the ratio to the size before: about 2.0 when the translation grows linearly,
// 4.0 when it grows with the square of the length.

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Drives.h"

namespace {

double CpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(size_t(std::strtoul(argv[i], nullptr, 10)));
    if (sizes.empty()) sizes = {20, 40, 80, 160};
    const auto& drives = vl::platform::Drives::Get();
    if (drives.List().empty()) return 1;
    const std::string root = std::string(1, drives.List().front().letter) + ":\\VL-PATH-BENCH-MISSING";
    double before = 0;
    for (size_t kb : sizes) {
        std::string path = root;
        while (path.size() < kb * 1024) path += "\\A";
        path += "\\vltemp.ico";
        std::optional<std::string> host;
        double seconds = 1e9;
        for (int run = 0; run < 5; ++run) {
            const double start = CpuSeconds();
            host = drives.ToHost(path);
            seconds = std::min(seconds, CpuSeconds() - start);
        }
        std::printf("ToHost of a %zu KB path: %.4f s%s", kb, seconds, host ? "" : " (no host path)");
        if (before > 0) std::printf(", ratio %.2f", seconds / before);
        std::printf("\n");
        before = seconds;
    }
    return 0;
}

#pragma once
// The root of the tests' own system clean-up helper (VL_TEST_SYSTEM_ROOT, compiled into it as
// "/" is into the shipped one, one folder a build), made empty for one test and removed after
// it. The tests that use it hold the CTest resource lock "velmora_system_root", so no two run
// at once.

#include <filesystem>
#include <string>
#include <string_view>

#ifndef VL_TEST_SYSTEM_ROOT
#error "VL_TEST_SYSTEM_ROOT names the root of the tests' system clean-up helper"
#endif

namespace vl::test {

class SystemRoot {
public:
    SystemRoot()
    {
        std::filesystem::remove_all(Path());
        std::filesystem::create_directories(Path());
        // Other users reach it, as they reach "/": the end-to-end test runs the suite as one.
        std::filesystem::permissions(Path(), std::filesystem::perms(0755));
    }
    ~SystemRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(Path(), ec);
    }
    SystemRoot(const SystemRoot&) = delete;
    SystemRoot& operator=(const SystemRoot&) = delete;

    static std::filesystem::path Path() { return VL_TEST_SYSTEM_ROOT; }
    std::filesystem::path operator/(std::string_view relative) const { return Path() / relative; }
};

} // namespace vl::test

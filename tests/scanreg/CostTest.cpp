// The registry's expansions hold their work to the size of their input, counted in bytes
// allocated (see support/AllocationCount.h).

#include <string>

#include <gtest/gtest.h>

#include "scanreg/InitOrder.h"
#include "support/AllocationCount.h"

namespace vl {
namespace {

TEST(RegistryCost, DriveVariablesOverOneDriveExpandInOnePass)
{
    // Twenty thousand variables in one location, on a computer with one fixed drive: each copy
    // of the rest of the location once rebuilt everything after it.
    std::string list;
    for (int i = 0; i < 20000; ++i) list += "%localdrives%x";
    std::string expanded;
    const size_t bytes = test::CountAllocations([&] { expanded = ExpandLocalDrives(list, {'C'}); });
    EXPECT_EQ(expanded.size(), 20000 * 4u);
    EXPECT_EQ(expanded.substr(0, 8), "C:\\xC:\\x");
    EXPECT_LT(bytes, 16 * list.size());
}

} // namespace
} // namespace vl

// Readers and translations hold their work to the size of their input: measured in bytes
// allocated, which grows with the work and does not depend on the machine's speed.

#include <string>

#include <gtest/gtest.h>

#include "support/AllocationCount.h"
#include "platform/Drives.h"
#include "support/TestHome.h"

namespace vl::platform {
namespace {

TEST(PathCost, TranslationGrowsWithThePathNotItsSquare)
{
    test::TestHome home;
    const auto c = home.MakeDrive('C');
    // A folder setting of this length once cost a second per translation: each component
    // copied the whole host path built so far.
    std::string path = "C:\\TMP";
    while (path.size() < 64 * 1024) path += "\\A";
    std::optional<std::string> host;
    const size_t bytes = test::CountAllocations([&] { host = Drives::Get().ToHost(path); });
    ASSERT_TRUE(host);
    EXPECT_EQ(host->size(), c.string().size() + path.size() - 2);
    EXPECT_LT(bytes, 64 * path.size());
}

} // namespace
} // namespace vl::platform

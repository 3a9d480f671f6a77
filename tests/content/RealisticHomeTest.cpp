// A Safe Search of a realistic home with the shipped definitions and the default Tag Wizard
// finds most of its waste and never touches what the user values.

#include <gtest/gtest.h>

#include "support/RealisticHome.h"
#include "support/TestHome.h"

namespace vl::test {
namespace {

TEST(RealisticHome, SafeSearchTagsMostWasteAndNoValuable)
{
    TestHome home;
    const auto root = home.Root() / "drive";
    const std::vector<HomeFile> files = BuildRealisticHome(root);
    const HomeMeasurement m = MeasureSafeSearch(root, DistFolder(), files);
    const KindFigures waste = m.Total(false);
    ASSERT_GE(waste.files, 6000u);
    EXPECT_GE(double(waste.deletedBytes) / double(waste.bytes), 0.70)
        << waste.deletedBytes << " of " << waste.bytes << " waste bytes Delete-tagged";
    for (const auto& [kind, k] : m.valuables) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(k.deletedFiles, 0u);
        EXPECT_LE(k.highestPercent, 70);
    }
    // The Trash gives back what lay there past its grace period and keeps what came lately.
    const KindFigures oldTrash = m.waste.at("Trash older than 30 days");
    EXPECT_EQ(oldTrash.deletedFiles, oldTrash.files);
    EXPECT_GT(m.valuables.at("Trash newer than 30 days").found, 0u);
    // The blunt rule it is measured against does delete valuables.
    EXPECT_GT(MeasureEmptyCacheAndTrash(files).Total(true).deletedFiles, 0u);
}

} // namespace
} // namespace vl::test

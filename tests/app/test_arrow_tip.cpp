// The arrow picture of the resource file against the plot: its tip stands on the column of
// the x that the readout shows, at both ends of the arrow's travel.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/harness.h"

namespace korvelan {
namespace {

using testing::ScriptedRun;
using testing::TempWorkDir;

// The arrow's tip: the lowest light-cyan pixel of the columns from x1 to x2 in the 17 rows
// the arrow takes above the light-red zero line (found at column 400).
std::pair<int, int> arrowTip(const Framebuffer& fb, int x1, int x2) {
    int zeroRow = 29;
    while (zeroRow <= 411 && fb.get(400, zeroRow) != 12) ++zeroRow;
    std::pair<int, int> tip{-1, -1};
    for (int y = zeroRow - 17; y < zeroRow; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (fb.get(x, y) == 11) tip = {x, y};
        }
    }
    return tip;
}

TEST(ArrowTip, StandsOnTheColumnsOfTheProfilesFirstAndLastX) {
    TempWorkDir dir;
    std::filesystem::copy_file(testing::runDir() / "SPHERE.DAT", dir.path() / "SPHERE.DAT");
    // SPHERE.DAT runs from 0 to 500 m, so the first x lies on screen column 202 and the
    // last on column 634; the zero line's row is the one below the tip.
    ScriptedRun start("Enter Enter \"SPHERE.DAT\" Enter");
    ASSERT_EQ(start.run(), 3);
    const auto [x0, y0] = arrowTip(start.screen(), 195, 215);
    EXPECT_EQ(x0, 202);
    EXPECT_EQ(start.screen().get(x0, y0 + 1), 12);  // the light-red zero line

    ScriptedRun end("Enter Enter \"SPHERE.DAT\" Enter Right*45");
    ASSERT_EQ(end.run(), 3);
    EXPECT_EQ(arrowTip(end.screen(), 620, 639).first, 634);
}

}  // namespace
}  // namespace korvelan

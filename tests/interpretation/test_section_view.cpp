// The section of the bodies (D) in the run, driven by keys and read from the screen: the
// bodies at their places and in their colours, a sheet down to its lower edge or, without
// its H, its top and "H?", the empty section's axis, the crosses of the last F only while
// the table is as F left it, and the plot back exactly as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bodies/forward_models.h"
#include "bodies/superposition.h"
#include "interpretation/run.h"
#include "interpretation/section_view.h"
#include "tests/interpretation/run_bench.h"

namespace korvelan {
namespace {

using testing::countColour;
using testing::RunBench;

constexpr int Black = 0, Cyan = 3, Grey = 7, DarkGrey = 8, LightGreen = 10, LightCyan = 11,
              LightMagenta = 13;
// The plot's viewport, whose corner the section's coordinates are measured from.
constexpr int Left = 172, Top = 29;

// Screen pixels from the scales, worked out by hand: x from 0 to `length` metres on columns
// 30 to 462, depth from 0 to `bottom` on rows 1 to 380.
struct Scales {
    double length, bottom;
    int column(double x) const { return Left + static_cast<int>(30 + x * 432 / length); }
    int row(double depth) const { return Top + static_cast<int>(1 + depth * 379 / bottom); }
};

// The screen while the section waits for its key, and after it.
struct Shown {
    Framebuffer before, section, after;
};

Shown sectionOf(RunBench& bench) {
    bench.type(R"("D" Esc Esc)");
    runInterpretation(bench.s());
    EXPECT_EQ(bench.keys.remaining(), 0u);  // D took the first Esc, the run the second
    return {bench.keys.shot(0), bench.keys.shot(1), bench.keys.shot(2)};
}

// A line from (x1, y1) to (x2, y2) is there: at five rows along it, a pixel of the colour
// within a pixel of where the ideal line crosses that row (a steep line has one per row).
void expectSteepLine(const Framebuffer& fb, int x1, int y1, int x2, int y2, int colour) {
    for (int k = 0; k <= 4; ++k) {
        const int y = y1 + (y2 - y1) * k / 4;
        const int x = static_cast<int>(std::lround(x1 + (x2 - x1) * double(y - y1) / (y2 - y1)));
        EXPECT_GT(countColour(fb, x - 1, y, x + 1, y, colour), 0) << "at row " << y;
    }
}

// A sphere, a cylinder and a sheet dipping left on a profile from 0 to 100 m: the deepest
// value is the sheet's H of 30 m, so the section reaches 36 m.
TEST(Section, BodiesStandWhereTheyLieInTheirColours) {
    RunBench bench;
    bench.loadProfile({{0, 1}, {100, 2}});
    ModelTable& t = bench.s().table;
    recordBody(t, 50.1f, "SPHERE", 100, 22, 0);
    recordBody(t, 25.1f, "CYLINDER", 100, 12, 0);
    recordBody(t, 75.1f, "SHEET", 10, 5, 135, 30.0f);
    const Shown shown = sectionOf(bench);
    const Framebuffer& fb = shown.section;
    const Scales at{100, 36};

    for (const auto& [x, h, colour] : {std::tuple{50.1, 22, LightCyan}, {25.1, 12, LightGreen}}) {
        SCOPED_TRACE(colour);
        const int cx = at.column(x), cy = at.row(h);
        EXPECT_EQ(fb.get(cx, cy), colour);
        EXPECT_EQ(countColour(fb, cx - 3, cy - 3, cx + 3, cy + 3, colour), 37);  // radius 3
        EXPECT_EQ(countColour(fb, cx - 5, cy - 5, cx + 5, cy + 5, colour), 37);
    }
    // The sheet runs from its top (75.1 m, 5 m) to its lower edge 25 / tan(135 * 3.14 / 180)
    // = -24.96 m aside, at H.
    expectSteepLine(fb, at.column(75.1), at.row(5), at.column(75.1 - 24.96), at.row(30),
                    LightMagenta);
    EXPECT_EQ(countColour(fb, Left, Top, 635, 421, LightMagenta), at.row(30) - at.row(5) + 1);
    EXPECT_GT(countColour(fb, Left, Top, 635, 421, Grey), 0);  // the depth labels
    EXPECT_TRUE(shown.after == shown.before);
}

// With no body the section reaches L / 2 below the surface; its depth axis has round depths
// every 20 m of 100 m (the last, at the bottom row, would have no room for its label), the
// frame, and nothing else.
TEST(Section, TheEmptySectionHasItsAxis) {
    RunBench bench;
    bench.loadProfile({{0, 1}, {200, 2}});
    const SectionLayout layout =
        sectionLayout(bench.s().profile, ModelTable{}, FitStandardErrors{});
    EXPECT_EQ(layout.bottomDepth, 100.0f);
    std::vector<std::pair<int, std::string>> ticks;
    for (const SectionLayout::Tick& t : layout.ticks) ticks.emplace_back(t.row, t.label);
    EXPECT_EQ(ticks, (std::vector<std::pair<int, std::string>>{
                         {1, "0"}, {76, "20"}, {152, "40"}, {228, "60"}, {304, "80"}}));

    const Shown shown = sectionOf(bench);
    const Framebuffer& fb = shown.section;
    EXPECT_EQ(countColour(fb, 201, 29, 201, 411, Cyan), 411 - 29 + 1);
    EXPECT_EQ(countColour(fb, 202, 411, 635, 411, Cyan), 635 - 202 + 1);
    const Scales at{200, 100};
    for (const int depth : {0, 20, 40, 60, 80}) {
        // Dashed: 4 pixels of every 16 from 11 pixels left of the frame.
        EXPECT_GT(countColour(fb, 190, at.row(depth), 635, at.row(depth), DarkGrey), 100) << depth;
    }
    EXPECT_EQ(countColour(fb, 173, at.row(10), 635, at.row(10), DarkGrey), 0);
    EXPECT_EQ(countColour(fb, 260, 40, 630, 400, Grey), 0);
    for (const int colour : {LightGreen, LightCyan, LightMagenta}) {
        EXPECT_EQ(countColour(fb, 173, 29, 635, 421, colour), 0) << colour;
    }
    EXPECT_TRUE(shown.after == shown.before);
}

// A sheet read without its H: its top edge as a bar as wide as a disc, "H?" right of it, no
// segment below; the section reaches 1.2 h.
TEST(Section, ASheetWithoutItsHShowsItsTopAndANote) {
    RunBench bench;
    bench.loadProfile({{0, 1}, {100, 2}});
    recordBody(bench.s().table, 40, "SHEET", 10, 10, 60);
    const Framebuffer fb = sectionOf(bench).section;
    const Scales at{100, 12};
    const int cx = at.column(40), cy = at.row(10);
    EXPECT_EQ(countColour(fb, cx - 3, cy, cx + 3, cy, LightMagenta), 7);
    EXPECT_EQ(countColour(fb, Left, Top, 635, 421, LightMagenta), 7);
    // The note's cells begin 4 pixels right of the bar and stand on its row.
    EXPECT_EQ(countColour(fb, cx + 4, cy - 8, cx + 6, cy + 7, Grey), 0);
    EXPECT_GT(countColour(fb, cx + 7, cy - 8, cx + 7 + 15, cy + 7, Grey), 0);
}

// Points of a sphere (M 200, h 15, angle 30 at 50 m) with noise of +-3 mV, and the same
// sphere placed with G and P at a start the refinement improves.
std::vector<std::pair<float, float>> noisySphere() {
    const BodyFormula f = sphereFormula(200, 15, 30);
    std::vector<std::pair<float, float>> points;
    for (int x = 0; x <= 100; x += 5) {
        const double noise = (x / 5) % 2 == 0 ? 3.0 : -3.0;
        points.emplace_back(float(x), float(sphereValue(f, x - 50) + noise));
    }
    return points;
}

// The crosses of F's standard errors show while the table is bit for bit the one F left:
// not after E masks a point, again once E unmasks it.
TEST(Section, CrossesShowOnlyWhileTheTableIsAsFLeftIt) {
    RunBench bench;
    const std::vector<std::pair<float, float>> points = noisySphere();
    bench.loadProfile(points);
    const std::string fitted =
        R"("G" "50" Enter "P" "250" Enter "12" Enter "30" Enter "y" "F" Enter)";
    const std::string script = fitted + R"( "D" Esc "E" "D" Esc "E" "D" Esc Esc)";
    bench.type(script);
    runInterpretation(bench.s());
    ASSERT_EQ(bench.keys.remaining(), 0u);
    const auto shotAfter = [&](const std::string& keys) {
        return bench.keys.shot(testing::scriptKeys(fitted + keys).size());
    };
    const Framebuffer shots[3] = {shotAfter(R"( "D")"), shotAfter(R"( "D" Esc "E" "D")"),
                                  shotAfter(R"( "D" Esc "E" "D" Esc "E" "D")")};

    const BodyRow& sphere = bench.s().table.rows[0];
    ASSERT_NE(sphere.originX, 50.0f);  // F moved it
    const Scales at{100, 1.2 * double(sphere.depth)};
    const int cx = at.column(sphere.originX), cy = at.row(double(sphere.depth));
    // The cross's arms beyond the disc: grey pixels in the window around the body, less its
    // disc; the disc itself whole in every case.
    const auto armPixels = [&](const Framebuffer& fb) {
        return countColour(fb, cx - 60, cy - 60, cx + 60, cy + 60, Grey) -
               countColour(fb, cx - 4, cy - 4, cx + 4, cy + 4, Grey);
    };
    EXPECT_GT(armPixels(shots[0]), 8);
    EXPECT_EQ(armPixels(shots[1]), 0);
    EXPECT_GT(armPixels(shots[2]), 8);
    for (const Framebuffer& fb : shots) EXPECT_EQ(fb.get(cx, cy), LightCyan);
}

// Values that cannot be drawn as they stand: an origin far outside the plot, a sheet at an
// angle of 0 (its lower edge infinitely far), one whose lower edge lies far outside at a
// shallow dip, standard errors beyond single precision. The section stays inside the plot's
// viewport and the rows of its labels, and the shallow sheet's part on the plot keeps its
// slope.
TEST(Section, ValuesBeyondThePlotAreClippedAndKeepTheirSlope) {
    RunBench bench;
    bench.loadProfile({{0, 1}, {100, 2}});
    ModelTable& t = bench.s().table;
    recordBody(t, 1.0e30f, "SPHERE", 1, 10, 0);
    recordBody(t, -3.0e38f, "SHEET", 1, 10, 45, 40.0f);
    recordBody(t, 50, "SHEET", 1, 10, 0, 40.0f);
    recordBody(t, 50, "SHEET", 1, 10, 0, 10.0f);  // H = h at an angle of 0: no lower edge
    recordBody(t, 20, "SHEET", 1, 10, 5, 40.0f);  // 30 / tan(5 degrees) = 343 m aside
    recordBody(t, 30, "CYLINDER", 1, std::numeric_limits<float>::infinity(), 0);
    FitStandardErrors& e = bench.s().lastFitErrors;
    e.kept = true;
    e.table = t;
    const ProfileData& profile = bench.s().profile;
    const auto count = static_cast<std::ptrdiff_t>(profile.pointCount);
    e.x.assign(profile.x.begin(), profile.x.begin() + count);
    e.v.assign(profile.v.begin(), profile.v.begin() + count);
    for (std::size_t i = 0; i < 6; ++i) {
        e.originX[i] = e.depth[i] = std::numeric_limits<float>::max();
        e.hasOriginX[i] = e.hasDepth[i] = true;
    }
    const Shown shown = sectionOf(bench);
    const Framebuffer& fb = shown.section;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            if (x >= Left && x <= 635 && y >= Top && y <= 421) continue;
            ASSERT_EQ(fb.get(x, y), shown.before.get(x, y)) << x << ", " << y;
        }
    }
    // The 5-degree sheet leaves the plot at its right edge (column 463 of the viewport,
    // 100.2 m), (100.2 - 20) tan(5 * 3.14 / 180) = 7.01 m below its top. The infinite
    // crosses cover its top, so it is read further along.
    const Scales at{100, 48};
    const double rightX = (463 - 30) * 100.0 / 432;
    const int y = at.row(10 + (rightX - 20) * std::tan(5 * 3.14 / 180));
    EXPECT_GT(countColour(fb, 633, y - 1, 635, y + 1, LightMagenta), 0);
    const int yMiddle = at.row(10 + (60 - 20) * std::tan(5 * 3.14 / 180));
    EXPECT_GT(countColour(fb, at.column(60), yMiddle - 1, at.column(60), yMiddle + 1, LightMagenta),
              0);
    EXPECT_TRUE(shown.after == shown.before);
}

}  // namespace
}  // namespace korvelan

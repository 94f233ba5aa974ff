// Numbers too wide for their fields on the run's screen, as a profile of UTM eastings has
// them: the plot's x labels, the arrow's x readout, Vmin and Vmax are written with fewer
// decimals, then without the point, rather than as asterisks.

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "interpretation/run.h"
#include "tests/interpretation/run_bench.h"

namespace korvelan {
namespace {

using testing::countColour;
using testing::RunBench;

constexpr int Blue = 1, Yellow = 14;

// Whether the two screens agree in the area, which holds text (so that a font that could
// not be loaded fails).
bool sameArea(const Framebuffer& a, const Framebuffer& b, int x1, int y1, int x2, int y2) {
    if (countColour(b, x1, y1, x2, y2, Yellow) == 0) return false;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (a.get(x, y) != b.get(x, y)) return false;
        }
    }
    return true;
}

void drawText(Graphics& g, std::string_view font, int colour, int x, int y, std::string_view text) {
    g.loadFontFile("kvtimes.fnt");
    g.selectFont(font);
    g.setColour(colour);
    g.moveTo(x, y);
    g.drawFontText(text);
}

// The x readout as the run draws it, on a screen of its own.
Framebuffer readout(std::string_view text) {
    RunBench reference;
    Graphics& r = reference.gfx;
    r.setColour(Blue);
    r.drawRect(Filled, 110, 145, 161, 160);
    drawText(r, "t'tms rmn'h11w9b", Yellow, 116, 150, text);
    return reference.screen();
}

TEST(ReadableNumbers, EastingsLabelThePlotAndTheReadout) {
    // A survey line in UTM eastings, 512340 to 512800 m every 2.5 m.
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i <= 184; ++i) {
        const float x = 512340.0f + 2.5f * static_cast<float>(i);
        points.emplace_back(x, 5.0f + 18.0f * static_cast<float>(i) / 184.0f);
    }
    RunBench bench;
    bench.loadProfile(points);
    bench.type("Right Esc");
    runInterpretation(bench.s());

    // The label row: each extreme without its point, where six asterisks stood. The last
    // one, from its place at x = 610, would run past the plot area's edge (635) and lose its
    // last digit under the frame: it ends at that edge.
    RunBench labels;
    drawText(labels.gfx, "t'tms rmn'h12w7b", Yellow, 190, 422, "512340  ");
    const int lastAt = 635 - labels.gfx.fontTextWidth("512800");
    ASSERT_LT(lastAt, 610);
    drawText(labels.gfx, "t'tms rmn'h12w7b", Yellow, lastAt, 422, "512800  ");
    const Framebuffer& start = bench.keys.shot(0);
    EXPECT_TRUE(sameArea(start, labels.screen(), 173, 416, 360, 434));
    EXPECT_TRUE(sameArea(start, labels.screen(), 560, 416, 639, 434));
    EXPECT_EQ(countColour(start, 636, 416, 639, 434, Yellow), 0);

    // The readout at the start and one step on (10 pixels of 460 / 443 m).
    EXPECT_TRUE(sameArea(start, readout("512340  "), 110, 145, 161, 160));
    EXPECT_TRUE(sameArea(bench.keys.shot(1), readout("512350  "), 110, 145, 161, 160));
}

TEST(ReadableNumbers, VminAndVmaxLoseDecimalsBeforeAsterisks) {
    RunBench bench;
    bench.loadProfile({{0, -12345.678f}, {10, 123456.5f}});
    bench.type("Esc");
    runInterpretation(bench.s());

    RunBench reference;
    Graphics& r = reference.gfx;
    r.setColour(Blue);
    r.drawRect(Filled, 6, 142, 162, 176);
    drawText(r, "t'tms rmn'h11w9b", Yellow, 45, 160, "123456.5");
    drawText(r, "t'tms rmn'h11w9b", Yellow, 45, 142, "-12345.7");
    EXPECT_TRUE(sameArea(bench.keys.shot(0), reference.screen(), 45, 142, 96, 176));
}

}  // namespace
}  // namespace korvelan

// The profile plot: the mapping, the label form, and the pixels of frame, grid, curves and
// zero line, drawn through the real plot on a headless screen.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "fielddata/plot.h"
#include "records/heap_record.h"
#include "tests/support/harness.h"
#include "tests/support/heap.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::countColour;
using testing::Rig;

constexpr int Yellow = 14, LightRed = 12, White = 15, Cyan = 3, LightCyan = 11;

void setProfile(Session& s, std::initializer_list<std::pair<float, float>> points) {
    s.profile = HeapRecord<ProfileData>();
    for (const auto& [x, v] : points) {
        const auto i = static_cast<std::size_t>(s.profile.pointCount++);
        s.profile.x[i] = x;
        s.profile.v[i] = v;
    }
}

// Screen row of colour `c` in column x, the topmost; -1 when there is none.
int firstRowOf(const Framebuffer& fb, int x, int c) {
    for (int y = 0; y < ScreenHeight; ++y) {
        if (fb.get(x, y) == c) return y;
    }
    return -1;
}

TEST(MapToPlot, MapsTheExtremesToTheEdgesOfTheCurves) {
    EXPECT_EQ(mapToPlot(100, 0, 0, 30, 462), 30.0f);
    EXPECT_EQ(mapToPlot(100, 0, 100, 30, 462), 462.0f);
    EXPECT_EQ(mapToPlot(100, 0, 100, 30, 464), 464.0f);
    EXPECT_EQ(mapToPlot(50, -10, -10, 380, 1), 380.0f);
    EXPECT_EQ(mapToPlot(50, -10, 50, 380, 1), 1.0f);
    // The factor is formed first, in 32-bit reals: 379 / 60 times 10.
    EXPECT_EQ(mapToPlot(50, -10, 0, 380, 1), 380.0f + 10.0f * (-379.0f / 60.0f));
}

TEST(MapToPlot, ZeroRangePutsTheValueInTheMiddleAndKeepsAScale) {
    EXPECT_EQ(toPixel(static_cast<double>(mapToPlot(5, 5, 5, 30, 462))), 246);
    EXPECT_EQ(toPixel(static_cast<double>(mapToPlot(7, 7, 7, 380, 1))), 190);
    EXPECT_EQ(toPixel(static_cast<double>(mapToPlot(0, 0, 0, 380, 1))), 190);
    // The range is widened by |value| on either side: V = 0 at the bottom for 7 mV.
    EXPECT_EQ(mapToPlot(7, 7, 0, 380, 1), 380.0f);
    EXPECT_EQ(mapToPlot(7, 7, 14, 380, 1), 1.0f);
    // A value of 0 widens by 1.
    EXPECT_EQ(mapToPlot(0, 0, 1, 30, 462), 462.0f);
}

TEST(MapToPlot, ExtremeRealsGiveNoNaN) {
    const float big = 3.4e38f;
    for (const float value : {big, -big, 0.0f, 1e-45f}) {
        EXPECT_FALSE(std::isnan(mapToPlot(big, -big, value, 30, 462))) << value;
        EXPECT_FALSE(std::isnan(mapToPlot(1e-45f, 0, value, 380, 1))) << value;
        EXPECT_FALSE(std::isnan(mapToPlot(big, big, value, 380, 1))) << value;
    }
    EXPECT_EQ(toPixel(static_cast<double>(mapToPlot(big, -big, 0, 30, 462))), 246);
}

TEST(FindRange, StrictExtremesOfTheFirstN) {
    const float values[] = {3, -1, 7, 7, 100};
    float max = 0, min = 0;
    findRange(values, 4, max, min);
    EXPECT_EQ(max, 7.0f);
    EXPECT_EQ(min, -1.0f);
    findRange(values, 0, max, min);
    EXPECT_EQ(max, 3.0f);
    EXPECT_EQ(min, 3.0f);
    findRange(values, 99, max, min);  // never beyond the values there are
    EXPECT_EQ(max, 100.0f);
}

TEST(PlotLabels, RoundedRightAlignedWithThePoint) {
    EXPECT_EQ(formatRoundedLabel(123.4f), "  123.  ");
    EXPECT_EQ(formatRoundedLabel(-3.6f), "   -4.  ");
    EXPECT_EQ(formatRoundedLabel(0.4f), "    0.  ");
    EXPECT_EQ(formatRoundedLabel(99999.4f), "99999.  ");
    EXPECT_EQ(formatRoundedLabel(-9999.0f), "-9999.  ");
    // Too wide with the point: without it, then asterisks.
    EXPECT_EQ(formatRoundedLabel(123456.0f), "123456  ");
    EXPECT_EQ(formatRoundedLabel(-12345.0f), "-12345  ");
    EXPECT_EQ(formatRoundedLabel(1234567.0f), "******  ");
}

TEST(PlotProfile, ExtremesAtTheirColumnsAndRowsWithZeroLineFrameAndGrid) {
    Rig rig;
    setProfile(rig.s(), {{0, -10}, {50, 50}, {100, 20}});
    plotProfile(rig.s());
    const Framebuffer& fb = rig.screen();
    const ProfileData& p = rig.s().profile;
    EXPECT_EQ(p.xMin, 0.0f);
    EXPECT_EQ(p.xMax, 100.0f);
    EXPECT_EQ(p.vMin, -10.0f);
    EXPECT_EQ(p.vMax, 50.0f);
    EXPECT_EQ(p.startX, 0.0f);
    EXPECT_EQ(p.endX, 100.0f);

    EXPECT_EQ(fb.get(202, 409), Yellow);  // xMin, vMin
    EXPECT_EQ(fb.get(418, 30), Yellow);   // the middle x, vMax
    // Left of column 202 only the labels are yellow (rows 30 to 275 and from 403).
    EXPECT_EQ(countColour(fb, 172, 280, 201, 400, Yellow), 0) << "nothing left of column 202";
    EXPECT_EQ(countColour(fb, 202, 29, 635, 29, Yellow), 0) << "nothing above row 30";
    EXPECT_EQ(countColour(fb, 202, 410, 635, 411, Yellow), 0) << "nothing below row 409";
    EXPECT_GT(countColour(fb, 634, 29, 634, 411, Yellow), 0);  // xMax

    // V = 0: 380 + 10 * (-379 / 60) = 316.8 in the viewport, screen row 345.
    const int zeroRow = 29 + 316;
    EXPECT_EQ(rig.s().arrow.baseRow, 316);
    EXPECT_GE(countColour(fb, 202, zeroRow, 634, zeroRow, LightRed), 430);
    EXPECT_EQ(countColour(fb, 0, 0, 639, zeroRow - 1, LightRed), 0);
    EXPECT_EQ(countColour(fb, 0, zeroRow + 1, 639, 479, LightRed), 0);
    EXPECT_EQ(fb.get(201, zeroRow), Cyan) << "the zero line starts at column 202";
    EXPECT_EQ(fb.get(635, zeroRow), Cyan) << "and ends at 634";

    // The frame, and the dashed grid: four pixels on, twelve off, from each line's start.
    EXPECT_TRUE(allColour(fb, 201, 29, 635, 29, Cyan));
    EXPECT_TRUE(allColour(fb, 201, 411, 635, 411, Cyan));
    EXPECT_TRUE(allColour(fb, 201, 30, 201, 410, Cyan));
    EXPECT_TRUE(allColour(fb, 635, 30, 635, 410, Cyan));
    for (const int x : {288, 375, 462, 549}) {
        EXPECT_EQ(fb.get(x, 30), LightCyan) << x;
        EXPECT_EQ(fb.get(x, 33), 0) << x;
        EXPECT_EQ(fb.get(x, 45), LightCyan) << x;
    }
    for (const int y : {105, 182, 259, 336}) {
        EXPECT_TRUE(allColour(fb, 190, y, 193, y, LightCyan)) << y;
        EXPECT_TRUE(allColour(fb, 194, y, 200, y, 0)) << y;
    }
    EXPECT_EQ(rig.gfx.viewport(), FullScreen);
    EXPECT_EQ(rig.gfx.lineMask(), SolidLine);
}

TEST(PlotProfile, ProfileAboveZeroPutsTheZeroLineBelowTheCurve) {
    Rig rig;
    // V = 0 maps to row 380 + 0.3 * 379 / 99.7 = 381.1: the viewport's last row but one.
    setProfile(rig.s(), {{0, 0.3f}, {10, 100}});
    plotProfile(rig.s());
    EXPECT_EQ(rig.s().arrow.baseRow, 381);
    EXPECT_GE(countColour(rig.screen(), 202, 410, 634, 410, LightRed), 430);

    // Further above zero the line falls outside the viewport and is not drawn.
    setProfile(rig.s(), {{0, 10}, {10, 50}});
    plotProfile(rig.s());
    EXPECT_GT(rig.s().arrow.baseRow, 382);
    EXPECT_EQ(countColour(rig.screen(), 0, 0, 639, 479, LightRed), 0);
}

TEST(PlotProfile, DecreasingXJoinedInFileOrder) {
    Rig rig;
    setProfile(rig.s(), {{100, 1}, {0, 11}, {50, 6}});
    plotProfile(rig.s());
    const ProfileData& p = rig.s().profile;
    EXPECT_EQ(p.startX, 100.0f);
    EXPECT_EQ(p.endX, 50.0f);
    // The segment from the first point (right, bottom) to the second (left, top) and back
    // to the middle: the left end is reached at the top row only.
    EXPECT_EQ(rig.screen().get(634, 409), Yellow);
    EXPECT_EQ(firstRowOf(rig.screen(), 202, Yellow), 30);
    EXPECT_EQ(rig.screen().get(418, 219), Yellow);  // the third point, x = 50, V = 6
}

TEST(PlotProfile, ZeroRangesStillPlot) {
    Rig rig;
    // One point: it is drawn in the middle, the zero line at the bottom.
    setProfile(rig.s(), {{5, 7}});
    plotProfile(rig.s());
    EXPECT_EQ(rig.screen().get(418, 219), Yellow);
    EXPECT_EQ(rig.s().arrow.baseRow, 380);
    // All V equal: a level line across the middle row.
    setProfile(rig.s(), {{0, 3}, {10, 3}, {20, 3}});
    plotProfile(rig.s());
    EXPECT_TRUE(allColour(rig.screen(), 202, 219, 634, 219, Yellow));
    // All x equal: an upright line in the middle column.
    setProfile(rig.s(), {{5, 1}, {5, 2}, {5, 3}});
    plotProfile(rig.s());
    EXPECT_TRUE(allColour(rig.screen(), 418, 30, 418, 409, Yellow));
}

TEST(PlotProfile, FarValuesAreClippedNotOverflowed) {
    Rig rig;
    setProfile(rig.s(), {{-3.4e38f, 1e-45f}, {3.4e38f, -3.4e38f}, {0, 3.4e38f}});
    rig.s().curve.sampleCount = 3;
    testing::setEntries(rig.s().curve.sampleX, {-3e38f, 0, 3e38f});
    testing::setEntries(rig.s().curve.sampleV, {1e38f, -3.4e38f, 0});
    rig.s().state.interpretationState = 2;
    redrawWithModel(rig.s());
    EXPECT_EQ(rig.gfx.viewport(), FullScreen);
    EXPECT_GT(countColour(rig.screen(), 172, 29, 635, 411, Yellow), 0);
}

// The model curve joins the pixels that modelColumn and plotRow give each sample, also for
// samples far outside the profile's range (beyond a thousand million pixels), infinite or
// not a number.
TEST(DrawModelCurve, JoinsTheMappedPixelsOfEverySample) {
    Rig rig, reference;
    for (Rig* r : {&rig, &reference}) {
        Session& s = r->s();
        // A range whose largest value, mapped with the factor, would fall just short of
        // the top row: it must land on it.
        setProfile(s, {{0, -75.82200622558594f}, {1000, 256.87384033203125f}});
        plotProfile(s);
        ModelCurve& c = s.curve;
        c.sampleCount = MaxSamples;
        for (int i = 0; i < MaxSamples; ++i) {
            const auto k = static_cast<std::size_t>(i);
            c.sampleX[k] = static_cast<float>(i) * 0.7f;
            c.sampleV[k] = 30.0f * std::sin(static_cast<float>(i) * 0.05f);
        }
        c.sampleV[100] = 1e12f;
        c.sampleV[101] = -1e30f;
        c.sampleV[400] = 3.4e38f;
        c.sampleV[700] = std::numeric_limits<float>::infinity();
        c.sampleV[701] = std::nanf("");
        c.sampleX[900] = -3e38f;
        c.sampleX[1000] = 500.0f;
        c.sampleV[1000] = 256.87384033203125f;  // the profile's largest value
    }
    drawModelCurve(rig.s());
    const Session& s = reference.s();
    Graphics& g = reference.gfx;
    g.setViewport(PlotWindow::ViewportX1, PlotWindow::ViewportY1, PlotWindow::ViewportX2,
                  PlotWindow::ViewportY2);
    g.setColour(White);
    g.moveTo(modelColumn(s.profile, s.curve.sampleX[0]), plotRow(s.profile, s.curve.sampleV[0]));
    for (std::size_t i = 1; i < MaxSamples; ++i) {
        g.lineTo(modelColumn(s.profile, s.curve.sampleX[i]),
                 plotRow(s.profile, s.curve.sampleV[i]));
    }
    g.setViewport(FullScreen);
    EXPECT_EQ(rig.screen(), reference.screen());
}

TEST(RedrawWithModel, DrawsNothingBeforeTheFirstRunHasEnded) {
    Rig rig;
    setProfile(rig.s(), {{0, 0}, {100, 10}});
    rig.s().curve.sampleCount = 2;
    testing::setEntries(rig.s().curve.sampleX, {0, 100});
    testing::setEntries(rig.s().curve.sampleV, {10, 0});
    rig.gfx.setColour(5);
    rig.gfx.drawRect(Filled, 0, 0, 639, 479);
    redrawWithModel(rig.s());
    EXPECT_TRUE(allColour(rig.screen(), 0, 0, 639, 479, 5));
}

TEST(RedrawWithModel, ModelCurveOverTheFieldCurveOnItsOwnColumns) {
    Rig rig;
    setProfile(rig.s(), {{0, 1}, {100, 11}});
    // Samples from the field's top left to its bottom right: column 30 at xMin as the
    // field, 464 at xMax where the field has 462.
    rig.s().curve.sampleCount = 3;
    testing::setEntries(rig.s().curve.sampleX, {0, 50, 100});
    testing::setEntries(rig.s().curve.sampleV, {11, 11, 1});
    rig.s().state.interpretationState = 2;
    rig.gfx.setColour(5);
    rig.gfx.drawRect(Filled, 0, 0, 639, 479);
    redrawWithModel(rig.s());
    const Framebuffer& fb = rig.screen();
    EXPECT_TRUE(allColour(fb, 173, 444, 635, 450, 0)) << "the plot area cleared down to row 450";
    EXPECT_EQ(fb.get(202, 30), White);
    // The field's end (634, 30) is covered by nothing white; the model reaches the frame.
    EXPECT_EQ(fb.get(634, 30), Yellow);
    EXPECT_EQ(fb.get(202, 409), Yellow);
    // Sample 2 to 3 falls from row 30 at column 419 (x = 50 maps to 247) to row 409 at 636,
    // clipped at the viewport's right edge.
    EXPECT_EQ(fb.get(419, 30), White);
    EXPECT_EQ(countColour(fb, 636, 29, 639, 411, White), 0);
    EXPECT_EQ(rig.gfx.viewport(), FullScreen);
}

}  // namespace
}  // namespace korvelan

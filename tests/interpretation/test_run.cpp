// The interpretation run driven by keys: the arrow, the model keys with their dialog, the
// refusals at the capacities, and whole fittings from start-up to the menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bodies/forward_models.h"
#include "bodies/superposition.h"
#include "interpretation/run.h"
#include "raster/image.h"
#include "screen/text.h"
#include "tests/interpretation/run_bench.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::RunBench;
using testing::ScriptedRun;
using testing::TempWorkDir;

constexpr int Grey = 7, White = 15;

// A body as the test expects it in the table and in the curve.
struct Body {
    BodyFormula formula;
    float originX;
};

// The total curve of the bodies over a profile spanning startX..endX, computed from the
// formulas: each body adds its value at d = trunc(startX - x0) + i - 1 into sample i, the
// sums rounded to single precision.
std::vector<float> expectedCurve(float startX, float endX, const std::vector<Body>& bodies) {
    std::vector<float> sum;
    for (const Body& b : bodies) {
        const auto first = static_cast<int>(std::trunc(startX - b.originX));
        const auto last = static_cast<int>(std::trunc(endX - b.originX));
        sum.resize(std::max<std::size_t>(sum.size(), static_cast<std::size_t>(last - first + 1)));
        for (int i = 0; i <= last - first; ++i) {
            const double value = b.formula.value(first + i);
            if (!std::isfinite(value)) continue;
            float& s = sum[static_cast<std::size_t>(i)];
            s = static_cast<float>(static_cast<double>(s) + value);
        }
    }
    return sum;
}

void expectRow(const Session& s, int k, std::string_view name, float originX, float moment,
               float depth, float polAngle) {
    SCOPED_TRACE("row " + std::to_string(k));
    const BodyRow& row = s.table.rows[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(row.bodyName.trimmed(), name);
    EXPECT_EQ(row.originX, originX);
    EXPECT_EQ(row.moment, moment);
    EXPECT_EQ(row.depth, depth);
    EXPECT_EQ(row.polAngle, polAngle);
}

// Every vertex of the model curve that falls inside the plot viewport is white on the screen,
// but for those under the arrow (its left edge at `arrowColumn`), which lies on top.
void expectCurveDrawn(const Session& s, const Framebuffer& fb, int arrowColumn) {
    const ImageSize arrow = imageSize(s.resources.arrowImage).value();
    const int arrowTop = plotRow(s.profile, 0.0f) + 12;
    int inside = 0;
    for (int i = 0; i < s.curve.sampleCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const int x = PlotWindow::ViewportX1 + modelColumn(s.profile, s.curve.sampleX[index]);
        const int y = PlotWindow::ViewportY1 + plotRow(s.profile, s.curve.sampleV[index]);
        if (x < PlotWindow::ViewportX1 || x > PlotWindow::ViewportX2 ||
            y < PlotWindow::ViewportY1 || y > PlotWindow::ViewportY2) {
            continue;
        }
        if (x >= arrowColumn && x < arrowColumn + arrow.width && y >= arrowTop &&
            y < arrowTop + arrow.height) {
            continue;
        }
        ++inside;
        ASSERT_EQ(fb.get(x, y), White) << "sample " << i + 1 << " at " << x << "," << y;
    }
    EXPECT_GT(inside, 0);
}

// The screen `base` with the arrow picture put on it (Xor) with its left edge at `column`,
// its top 12 rows below the plot's base row.
Framebuffer withArrow(const Framebuffer& base, const Session& s, int baseRow, int column) {
    Display display;
    testing::RecordingKeys keys;
    NullPrinter printer;
    Graphics g(display, keys, printer);
    g.framebuffer() = base;
    g.putImage(column, baseRow + 12, s.resources.arrowImage, Xor);
    return g.framebuffer();
}

bool sameArea(const Framebuffer& a, const Framebuffer& b, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (a.get(x, y) != b.get(x, y)) return false;
        }
    }
    return true;
}

// The plot area with its label row.
bool samePlot(const Framebuffer& a, const Framebuffer& b) {
    return sameArea(a, b, 172, 29, 635, 450);
}

// The title panel as showModeTitle draws `text`, on a screen of its own.
Framebuffer titleReference(std::string_view text) {
    RunBench reference;
    showModeTitle(reference.gfx, text);
    return reference.screen();
}

bool messageBoxShown(const Framebuffer& fb) {
    return allColour(fb, 400, 104, 590, 108, Grey);
}

// A profile from 0 to 221.5 m: 0.5 m per pixel of arrow travel.
std::string profileFile() {
    std::string text;
    for (int x = 0; x <= 220; x += 10) {
        text += std::to_string(x) + " " + std::to_string(20.0 * std::sin(x / 35.0) - 5.0) + "\n";
    }
    return text + "221.5 -3.25\n";
}

TEST(InterpretationRun, ThreeBodiesAtThreeArrowPositionsFromStartUp) {
    TempWorkDir dir;
    dir.write("PROFILE.DAT", profileFile());
    ScriptedRun run(R"(
        Enter                                   # title screen
        Enter "PROFILE.DAT" Enter               # File input, then the run
        Right*5 "P" "20" Enter "10" Enter "45" Enter "y"               # x = 25
        Right*10 "c" "100" Enter "5" Enter "0" Enter "y"               # x = 75
        "3" Right*7 "S" "10" Enter "2" Enter "10" Enter "60" Enter "y"   # x = 85.5
        Esc
    )");
    ASSERT_EQ(run.run(), 3);  // the script ends in the menu loop
    const Session& s = run.session();

    EXPECT_EQ(s.table.nextRow, 4.0f);
    expectRow(s, 1, "SPHERE", 25, 20, 10, 45);
    expectRow(s, 2, "CYLINDER", 75, 100, 5, 0);
    expectRow(s, 3, "SHEET", 85.5f, 10, 2, 60);

    const std::vector<float> expected = expectedCurve(0, 221.5f,
                                                      {{sphereFormula(20, 10, 45), 25},
                                                       {cylinderFormula(100, 5, 0), 75},
                                                       {sheetFormula(10, 2, 10, 60), 85.5f}});
    ASSERT_EQ(s.curve.sampleCount, 222);
    ASSERT_EQ(expected.size(), 222u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(s.curve.sampleV[i], expected[i]) << "sample " << i + 1;
        EXPECT_EQ(s.curve.sampleX[i], static_cast<float>(i)) << "sample " << i + 1;
    }
    EXPECT_EQ(s.curve.sampleV[222], 0.0f);
    expectCurveDrawn(s, run.screen(), 200 + 50 + 100 + 21);

    // Esc ended the run: the state says so, the arrow is parked, the readout panel is grey.
    EXPECT_EQ(s.state.interpretationState, 2);
    EXPECT_EQ(s.arrow.pixelX, 610.0f);
    EXPECT_EQ(s.arrow.baseRow, 30);
    EXPECT_TRUE(allColour(run.screen(), 6, 142, 162, 176, Grey));
}

TEST(InterpretationRun, ReopenedRunStartsAtTheLeftAndFileInputStartsAgain) {
    TempWorkDir dir;
    dir.write("PROFILE.DAT", profileFile());
    ScriptedRun run(R"(
        Enter
        Enter "PROFILE.DAT" Enter
        Right*5 "P" "20" Enter "10" Enter "45" Enter "y" Esc
        Down Enter                              # File > Interpretation
        "p" "1" Enter "1" Enter "0" Enter "y" Esc
    )");
    ASSERT_EQ(run.run(), 3);
    const Session& s = run.session();
    EXPECT_EQ(s.table.nextRow, 3.0f);
    expectRow(s, 2, "SPHERE", 0, 1, 1, 0);  // the arrow stood at startX again
    const std::vector<float> both =
        expectedCurve(0, 221.5f, {{sphereFormula(20, 10, 45), 25}, {sphereFormula(1, 1, 0), 0}});
    for (std::size_t i = 0; i < both.size(); ++i) ASSERT_EQ(s.curve.sampleV[i], both[i]) << i;

    // The same profile read again: the curve is gone and the next body is row 1.
    ScriptedRun again(R"(
        Enter
        Enter "PROFILE.DAT" Enter
        Right*5 "P" "20" Enter "10" Enter "45" Enter "y" Esc
        Enter "PROFILE.DAT" Enter
        Right*2 "C" "7" Enter "1" Enter "0" Enter "y" Esc
    )");
    ASSERT_EQ(again.run(), 3);
    const Session& t = again.session();
    EXPECT_EQ(t.table.nextRow, 2.0f);
    expectRow(t, 1, "CYLINDER", 10, 7, 1, 0);
    const std::vector<float> alone = expectedCurve(0, 221.5f, {{cylinderFormula(7, 1, 0), 10}});
    ASSERT_EQ(t.curve.sampleCount, static_cast<int>(alone.size()));
    for (std::size_t i = 0; i < alone.size(); ++i) ASSERT_EQ(t.curve.sampleV[i], alone[i]) << i;
}

TEST(InterpretationRun, ArrowStandsOnTheZeroLineAndTravelsWithItsSpeed) {
    RunBench bench;
    bench.loadProfile({{0, -10}, {443, 10}});
    const Framebuffer plotted = bench.screen();
    const int baseRow = bench.s().arrow.baseRow;
    bench.type(R"(
        Right*45 "P" "1" Enter "1" Enter "0" Enter "y"
        Left*45 "c" "1" Enter "1" Enter "0" Enter "y"
        "1" Right "s" "1" Enter "1" Enter "2" Enter "0" Enter "y"
        "0" Right "P" "1" Enter "1" Enter "0" Enter "y"
        Esc
    )");
    runInterpretation(bench.s());
    const Session& s = bench.s();
    // Before the first key the arrow stands at column 200, 17 rows above the zero line.
    EXPECT_TRUE(samePlot(bench.keys.shot(0), withArrow(plotted, s, baseRow, 200)));
    EXPECT_TRUE(samePlot(bench.keys.shot(1), withArrow(plotted, s, baseRow, 210)));
    EXPECT_TRUE(samePlot(bench.keys.shot(44), withArrow(plotted, s, baseRow, 632)));
    EXPECT_TRUE(samePlot(bench.keys.shot(45), withArrow(plotted, s, baseRow, 632)));
    // The x readout after the 45th press.
    RunBench reference;
    Graphics& r = reference.gfx;
    r.loadFontFile("kvtimes.fnt");
    r.selectFont("t'tms rmn'h11w9b");
    r.setColour(1);
    r.drawRect(Filled, 110, 145, 161, 160);
    r.setColour(14);
    r.moveTo(116, 150);
    r.drawFontText("443.00  ");
    EXPECT_TRUE(sameArea(bench.keys.shot(45), reference.screen(), 110, 145, 161, 160));

    // The column stopped at 632 while origin x went on to 443; 45 presses back bring both
    // to their left ends; speed 1 moves 1 m, "0" restores 10.
    EXPECT_EQ(s.table.nextRow, 5.0f);
    expectRow(s, 1, "SPHERE", 443, 1, 1, 0);
    expectRow(s, 2, "CYLINDER", 0, 1, 1, 0);
    expectRow(s, 3, "SHEET", 1, 1, 1, 0);  // an angle of 0 is accepted; the sheet adds nothing
    expectRow(s, 4, "SPHERE", 11, 1, 1, 0);
    for (const float v : s.curve.sampleV) ASSERT_TRUE(std::isfinite(v));
}

TEST(InterpretationRun, AfterABodyTheArrowMovesOffWithoutMarkingThePlot) {
    // The arrow at the left end covers the plot's frame (column 201) and the start of the
    // curve; once it moves on, both must read as if it had never stood there.
    RunBench bench;
    bench.loadProfile({{0, -10}, {100, 10}});
    const int baseRow = bench.s().arrow.baseRow;
    bench.type(R"("P" "1" Enter "1" Enter "0" Enter "y" Right Esc)");
    runInterpretation(bench.s());
    // Request 8 is the run's key after the body (Right), request 9 the key after the move.
    const Framebuffer& moved = bench.keys.shot(9);
    EXPECT_TRUE(allColour(moved, 201, 29, 201, 411, 3));

    RunBench reference;
    reference.loadProfile({{0, -10}, {100, 10}});
    reference.s().curve = bench.s().curve;
    drawModelCurve(reference.s());
    EXPECT_TRUE(samePlot(moved, withArrow(reference.screen(), bench.s(), baseRow, 210)));
}

// Where the arrow stands off the plot's usual ground: on the plot's bottom or top row over a
// profile of one sign (whose zero line lies below or above the plot), or in the column beyond
// the plot area at the right end of its travel.
struct ArrowPlace {
    const char* name;
    float v0, dv;          // the profile: 101 points x = 5 i, V = v0 + dv i
    const char* firstRun;  // keys of the first run, which end with Esc
    int firstColumn;       // the arrow's column when the first run's Esc was asked for
};

class ArrowAwayFromThePlot : public ::testing::TestWithParam<ArrowPlace> {};

// Two runs with a body in the first, and the same two runs with an arrow picture that
// draws nothing. With the arrow put away (Xor) where it stands, the screens are the same:
// no part of the arrow is left anywhere else, nor missing from where it stands.
TEST_P(ArrowAwayFromThePlot, LeavesNothingBehindInARunOrAfterIt) {
    const ArrowPlace& c = GetParam();
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i <= 100; ++i) {
        points.emplace_back(static_cast<float>(5 * i), c.v0 + c.dv * static_cast<float>(i));
    }
    ResourcePack noArrow = testing::assetResources();
    noArrow.arrowImage.fill(0);
    RunBench bench, reference(noArrow);
    for (RunBench* b : {&bench, &reference}) {
        b->loadProfile(points);
        b->type(c.firstRun);
        runInterpretation(b->s());
        b->type("Right*2");  // the second run, from the File menu
        EXPECT_THROW(startInterpretation(b->s()), KeysExhausted);
    }
    const ProfileData& p = bench.s().profile;
    const int baseRow = arrowRowOf(p, plotRow(p, 0.0f));
    const std::size_t esc = testing::scriptKeys(c.firstRun).size() - 1;
    EXPECT_TRUE(withArrow(bench.keys.shot(esc), bench.s(), baseRow, c.firstColumn) ==
                reference.keys.shot(esc))
        << "in the first run";
    EXPECT_TRUE(withArrow(bench.keys.lastShot(), bench.s(), baseRow, 220) ==
                reference.keys.lastShot())
        << "in the second run";
}

INSTANTIATE_TEST_SUITE_P(
    InterpretationRun, ArrowAwayFromThePlot,
    ::testing::Values(
        // The zero line 42 rows below vMin: the arrow stands on the plot's bottom row, over
        // the curve's lowest point.
        ArrowPlace{"ZeroLineJustBelowThePlot", 10.0f, 0.9f,
                   R"(Right*5 "P" "50" Enter "10" Enter "30" Enter "y" Right*3 Esc)", 280},
        // 63 rows below: the same.
        ArrowPlace{"ZeroLineFarBelowThePlot", 10.0f, 0.6f,
                   R"(Right*5 "P" "50" Enter "10" Enter "30" Enter "y" Right*3 Esc)", 280},
        // Above vMax: the arrow stands at the top of the plot, under the menu bar.
        ArrowPlace{"ZeroLineAboveThePlot", -1.0f, -0.6f,
                   R"(Right*5 "P" "50" Enter "10" Enter "30" Enter "y" Right*3 Esc)", 280},
        // At column 632 its right column is 636, beyond the plot area's 635.
        ArrowPlace{"RightEndOfTheTravel", -20.0f, 0.4f,
                   R"(Right*45 "P" "50" Enter "10" Enter "30" Enter "y" Esc)", 632},
        ArrowPlace{"RightEndWithoutABody", -20.0f, 0.4f, "Right*45 Esc", 632}),
    [](const auto& p) { return std::string(p.param.name); });

struct ModelKeyCase {
    const char* name;
    const char* key;
    int markerY;
    const char* enteringTitle;
    const char* titleAfterEsc;
};

class ModelKeys : public ::testing::TestWithParam<ModelKeyCase> {};

TEST_P(ModelKeys, ShowTitleAndMarkerAndLeaveEverythingAsItWasOnEsc) {
    const ModelKeyCase& c = GetParam();
    RunBench bench;
    bench.loadProfile({{0, -10}, {100, 10}});
    bench.type(std::string(c.key) + R"( "5" Enter Esc Esc)");
    runInterpretation(bench.s());
    const Session& s = bench.s();
    // Request 1 is the M field's first key: title while entering and the marker.
    const Framebuffer& entering = bench.keys.shot(1);
    EXPECT_TRUE(sameArea(entering, titleReference(c.enteringTitle), 4, 30, 164, 131));
    const std::span<const std::uint8_t> marker = s.resources.modelMarker;
    const ImageSize size = imageSize(marker).value();
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            ASSERT_EQ(entering.get(131 + x, c.markerY + y), imagePixel(marker, size, x, y));
        }
    }
    // Request 4 is the run's next key after Esc in the h field.
    const Framebuffer& after = bench.keys.shot(4);
    EXPECT_TRUE(sameArea(after, titleReference(c.titleAfterEsc), 4, 30, 164, 131));
    EXPECT_TRUE(allColour(after, 131, 335, 161, 447, Grey));  // the marker is gone
    EXPECT_TRUE(allColour(after, 6, 185, 160, 318, Grey));    // and the parameter area
    EXPECT_TRUE(samePlot(after, bench.keys.shot(0)));
    EXPECT_EQ(s.table.nextRow, 1.0f);
    EXPECT_EQ(s.curve.sampleCount, 0);
    for (const float v : s.curve.sampleV) ASSERT_EQ(v, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ModelKeys,
    ::testing::Values(
        ModelKeyCase{"SphereUpper", "\"P\"", 368, " Sphere model", "INTERPRETATION"},
        ModelKeyCase{"SphereLower", "\"p\"", 368, " Sphere model", "INTERPRETATION"},
        ModelKeyCase{"CylinderUpper", "\"C\"", 400, "Cylinder model", "INTERPRETATION"},
        ModelKeyCase{"CylinderLower", "\"c\"", 400, "Cylinder model", "INTERPRETATION"},
        ModelKeyCase{"SheetUpper", "\"S\"", 336, "Sheet model", " INTERPRETATION"},
        ModelKeyCase{"SheetLower", "\"s\"", 336, "Sheet model", " INTERPRETATION"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(InterpretationRun, TheSheetsTitleAfterEscHasItsLeadingBlank) {
    // The leading blank moves the title one character to the right: the references of the
    // table above really differ.
    EXPECT_FALSE(sameArea(titleReference(" INTERPRETATION"), titleReference("INTERPRETATION"), 4,
                          30, 164, 131));
}

TEST(InterpretationRun, AThirtySixthBodyIsRefusedWithAMessageAndThePlotComesBack) {
    // The same run twice on a full table: once with only Esc, once with a model key whose
    // message box takes the next key (Right, which would otherwise move the arrow).
    RunBench plain, refused;
    for (RunBench* b : {&plain, &refused}) {
        b->loadProfile({{0, -10}, {100, 10}});
        b->s().table.nextRow = 36.0f;
        b->s().curve.sampleCount = 3;
        b->s().curve.sampleV[1] = 2.5f;
        drawModelCurve(b->s());  // as the menu entry's redraw shows it
    }
    plain.type("Esc");
    refused.type("\"S\" Right Esc");
    runInterpretation(plain.s());
    runInterpretation(refused.s());
    EXPECT_EQ(refused.keys.remaining(), 0u);
    EXPECT_TRUE(messageBoxShown(refused.keys.shot(1)));
    EXPECT_EQ(refused.s().table.nextRow, 36.0f);
    EXPECT_EQ(refused.s().curve.sampleCount, 3);
    EXPECT_EQ(refused.s().curve.sampleV, plain.s().curve.sampleV);
    // Plot, curve, arrow, panels: all as if the key had not been pressed.
    EXPECT_TRUE(refused.keys.shot(2) == plain.keys.shot(0));
    EXPECT_TRUE(refused.screen() == plain.screen());
}

// The curve takes the grid of its profile: 12 points 0.4 m apart get a sample every 0.1 m, a
// line of 300 km one every 5 m; either way the samples on the points follow the data made
// from the body that is added.
struct GridCase {
    const char* name;
    int points;
    double spacing;
    BodyModel model;
    const char* keys;  // G to the body's origin, then the body
    double origin, moment, depth, angle;
    double grid;
    int samples;
};

class CurveGridOfTheProfile : public ::testing::TestWithParam<GridCase> {};

TEST_P(CurveGridOfTheProfile, SamplesFollowTheData) {
    const GridCase& c = GetParam();
    const auto m = static_cast<float>(c.moment), h = static_cast<float>(c.depth);
    const auto a = static_cast<float>(c.angle);
    const BodyFormula body =
        c.model == BodyModel::Sphere ? sphereFormula(m, h, a) : cylinderFormula(m, h, a);
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < c.points; ++i) {
        const auto x = static_cast<float>(c.spacing * i);
        points.emplace_back(x, static_cast<float>(body.valueAt(static_cast<double>(x) - c.origin)));
    }
    RunBench bench;
    bench.loadProfile(points);
    bench.type(std::string(c.keys) + " Esc");
    runInterpretation(bench.s());
    const ModelCurve& curve = bench.s().curve;
    EXPECT_EQ(curve.grid, c.grid);
    ASSERT_EQ(curve.sampleCount, c.samples);
    const auto step = static_cast<int>(std::lround(c.spacing / c.grid));
    for (int k = 0; k < c.points && k * step < c.samples; ++k) {
        const auto i = static_cast<std::size_t>(k * step);
        EXPECT_NEAR(curve.sampleX[i], points[static_cast<std::size_t>(k)].first, 1e-4)
            << "point " << k + 1;
        const double v = static_cast<double>(points[static_cast<std::size_t>(k)].second);
        EXPECT_NEAR(curve.sampleV[i], v, 1e-5 * std::fabs(v)) << "point " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    InterpretationRun, CurveGridOfTheProfile,
    ::testing::Values(GridCase{"PointsCloserThanAMetre", 12, 0.4, BodyModel::Sphere,
                               R"("G" "2" Enter "P" "40" Enter ".5" Enter "30" Enter "y")", 2.0, 40,
                               0.5, 30, 0.1, 45},
                      GridCase{"ALineOf300Kilometres", 301, 1000.0, BodyModel::Cylinder,
                               R"("G" "150000" Enter "C" "2000" Enter "800" Enter "45" Enter "y")",
                               150000.0, 2000, 800, 45, 5.0, 60001}),
    [](const auto& p) { return std::string(p.param.name); });

// A line of 200 000 km is more than the coarsest grid (1000 m) holds in its samples.
TEST(InterpretationRun, ABodyNeedingMoreSamplesThanTheCurveHoldsStopsTheCurveWithAMessage) {
    RunBench bench;
    bench.loadProfile({{0, -5}, {2.0e8f, 5}});
    bench.type(R"("P" "1" Enter "10" Enter "0" Enter "y" Right Esc)");
    runInterpretation(bench.s());
    const Session& s = bench.s();
    EXPECT_EQ(s.curve.grid, 1000.0);
    EXPECT_EQ(s.curve.sampleCount, MaxSamples);
    EXPECT_EQ(s.curve.sampleX[MaxSamples - 1], 99999000.0f);
    EXPECT_EQ(s.table.nextRow, 2.0f);
    // Request 9 is the message's key (it takes the Right); request 10 the run's Esc.
    EXPECT_TRUE(messageBoxShown(bench.keys.shot(9)));
    EXPECT_FALSE(messageBoxShown(bench.keys.shot(10)));
    EXPECT_EQ(bench.keys.requests(), 11u);
    expectCurveDrawn(s, bench.keys.shot(10), 200);
}

TEST(InterpretationRun, HugeValuesAreClippedByThePlot) {
    RunBench bench;
    bench.loadProfile({{0, -1000}, {100, 1000}});
    // h = 0.000001 right under the arrow: about -2.5E21 mV at the origin.
    bench.type(R"(Right*20 "P" "99999999" Enter ".000001" Enter "90" Enter "y" Esc)");
    const Framebuffer before = bench.screen();
    runInterpretation(bench.s());
    const Session& s = bench.s();
    EXPECT_LT(*std::min_element(s.curve.sampleV.begin(), s.curve.sampleV.end()), -1e20f);
    for (const float v : s.curve.sampleV) ASSERT_TRUE(std::isfinite(v));
    const Framebuffer& drawn = bench.keys.shot(bench.keys.requests() - 1);
    expectCurveDrawn(s, drawn, 400);
    // Nothing reached beyond the plot area: right of it and below its label row.
    EXPECT_TRUE(sameArea(drawn, before, 636, 0, 639, 454));
    EXPECT_TRUE(sameArea(drawn, before, 172, 435, 639, 454));
}

TEST(InterpretationRun, MenuEntryBeforeAnyFileShowsTheMessageAndReturns) {
    RunBench bench;
    bench.type("\"x\"");
    startInterpretation(bench.s());
    EXPECT_EQ(bench.keys.remaining(), 0u);
    EXPECT_EQ(bench.keys.requests(), 1u);
    EXPECT_TRUE(messageBoxShown(bench.keys.shot(0)));
    EXPECT_EQ(bench.s().state.interpretationState, 1);
    EXPECT_TRUE(allColour(bench.screen(), 190, 29, 635, 434, 0));
}

}  // namespace
}  // namespace korvelan

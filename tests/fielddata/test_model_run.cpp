// Model saving and Model input in whole runs of the program, with the interpretation run
// between them, from key scripts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

#include "bodies/superposition.h"
#include "formats/model_format.h"
#include "png/png.h"
#include "records/history.h"
#include "tests/support/harness.h"
#include "tests/support/heap.h"

namespace korvelan {
namespace {

using testing::ScriptedRun;
using testing::TempWorkDir;

TEST(ModelRun, SavingTwiceToOneNameLeavesOnlyTheSecondModel) {
    TempWorkDir dir;
    dir.write("D.DAT", "0 1\n10 -3\n20 -6\n30 -2\n40 1\n");
    ScriptedRun run(R"(
        Enter                                      # title
        Enter "D.DAT" Enter                        # File input, then the run
        "P" "50" Enter "10" Enter "30" Enter "y"   # a sphere where the arrow stands
        Esc
        Down Down Enter "M.MOD" Enter              # Model saving
        Enter "D.DAT" Enter                        # File input again: a new interpretation
        "C" "20" Enter "5" Enter "0" Enter "y"
        Esc
        Down Down Enter "M.MOD" Enter              # Model saving to the same name
        Esc "y")");
    ASSERT_EQ(run.run(), 0) << run.errors();
    const Session& s = run.session();
    const std::string saved = dir.read("M.MOD");
    EXPECT_EQ(saved, formatModelFile(s.table, s.profile, s.curve));
    EXPECT_EQ(saved.substr(0, 11), "     1.00\r\n");
    EXPECT_NE(saved.find("CYLINDER"), std::string::npos);
    EXPECT_EQ(saved.find("SPHERE"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".kvtmp"), std::string::npos);
    }
}

TEST(ModelRun, ABodyAfterModelInputFollowsTheLoadedRowsAndAddsToTheLoadedCurve) {
    TempWorkDir dir;
    ModelTable table;
    table.rows[0].originX = 50;
    table.rows[0].bodyName = FixedText<8>("SPHERE");
    table.rows[0].moment = 40;
    table.rows[0].depth = 8;
    table.rows[0].polAngle = 45;
    table.nextRow = 2.0f;
    const auto profileRecord = std::make_unique<ProfileData>();
    ProfileData& profile = *profileRecord;
    profile.pointCount = 11;
    const auto curveRecord = std::make_unique<ModelCurve>();
    ModelCurve& curve = *curveRecord;
    curve.sampleCount = 101;
    for (std::size_t i = 0; i < 101; ++i) {
        if (i < 11) {
            profile.x[i] = 10.0f * static_cast<float>(i);
            profile.v[i] = static_cast<float>(i % 3) - 1.0f;
        }
        curve.sampleX[i] = static_cast<float>(i);
        curve.sampleV[i] = 1.0f;
    }
    dir.write("M.MOD", formatModelFile(table, profile, curve));

    // Model input as the first action of the program, before any run has ended; the run
    // that follows adds a cylinder at the arrow's starting place, x = 0.
    ScriptedRun run(R"(
        Enter
        Down Down Down Enter "M.MOD" Enter
        "C" "100" Enter "5" Enter "0" Enter "y"
        Esc
        Esc "y")");
    ASSERT_EQ(run.run(), 0) << run.errors();
    const Session& s = run.session();
    EXPECT_EQ(s.state.dataFileName.trimmed(), "M.MOD");
    EXPECT_EQ(s.table.nextRow, 3.0f);
    EXPECT_EQ(s.table.rows[0].bodyName, FixedText<8>("SPHERE"));
    EXPECT_EQ(s.table.rows[0].moment, 40.0f);
    EXPECT_EQ(s.table.rows[1].bodyName, FixedText<8>("CYLINDER"));
    EXPECT_EQ(s.table.rows[1].originX, 0.0f);
    EXPECT_EQ(s.profile.startX, 0.0f);
    EXPECT_EQ(s.profile.endX, 100.0f);
    ASSERT_EQ(s.curve.sampleCount, 101);
    // The cylinder of M = 100, h = 5, angle 0 gives 100 d / (d^2 + 25): 0 at d = 0 and 10
    // at d = 5, on top of the loaded 1.0.
    EXPECT_FLOAT_EQ(s.curve.sampleV[0], 1.0f);
    EXPECT_FLOAT_EQ(s.curve.sampleV[5], 11.0f);
    EXPECT_FLOAT_EQ(s.curve.sampleV[100], 1.0f + 100.0f * 100.0f / 10025.0f);
}

// A survey line of 20 000 points, 1 m apart, with a sphere at 15 000 m (x0 = 15000, M =
// 4000, h = 25, angle 30) and a little noise: more points than the program once held, and
// the sphere beyond them.
std::string longLine() {
    const BodyFormula sphere = sphereFormula(4000, 25, 30);
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        const double v = sphere.valueAt(i - 15000.0) + 0.2 * std::sin(0.7 * i);
        text += std::to_string(i) + " " + std::to_string(v) + "\n";
    }
    return text;
}

// Read, plotted and fitted whole through the keys: every point is loaded (no notice), the
// plot's extremes are the whole line's, the body's curve runs to its end, F refines the sphere
// placed by eye onto the one the line was made from, and Model saving writes every point.
TEST(ModelRun, ALongLineIsReadPlottedAndFittedWhole) {
    TempWorkDir dir;
    dir.write("LINE.DAT", longLine());
    ScriptedRun run(R"(
        Enter
        Enter "LINE.DAT" Enter                      # no notice: every point held
        shot:line.png
        "G" "15040" Enter "P" "3500" Enter "30" Enter "36" Enter "y"
        "F" Space                                   # the refinement, and its notice
        Esc
        Down Down Enter "LINE.MOD" Enter
        Esc "y")");
    ASSERT_EQ(run.run(), 0) << run.errors();
    const Session& s = run.session();
    EXPECT_EQ(s.profile.pointCount, 20000);
    EXPECT_EQ(s.profile.xMax, 19999.0f);
    // The sphere's trough, far beyond the first 1500 m, is the plot's lowest point (row 409)
    // in its column.
    const auto lowest = std::min_element(s.profile.v.begin(), s.profile.v.begin() + 20000);
    const auto at = static_cast<std::size_t>(lowest - s.profile.v.begin());
    EXPECT_GT(at, 14900u);
    EXPECT_EQ(s.profile.vMin, *lowest);
    const std::optional<Framebuffer> plotted = readPng((dir.path() / "line.png").string());
    ASSERT_TRUE(plotted);
    const int column = 202 + static_cast<int>(432.0f * s.profile.x[at] / 19999.0f);
    EXPECT_GT(testing::countColour(*plotted, column - 1, 409, column + 1, 409, 14), 0);
    EXPECT_EQ(s.curve.sampleCount, 20000);
    EXPECT_EQ(s.curve.sampleX[19999], 19999.0f);
    const BodyRow& row = s.table.rows[0];
    EXPECT_NEAR(row.originX, 15000.0f, 0.5f);
    EXPECT_NEAR(row.moment, 4000.0f, 40.0f);
    EXPECT_NEAR(row.depth, 25.0f, 0.5f);
    EXPECT_NEAR(row.polAngle, 30.0f, 0.5f);
    const std::string saved = dir.read("LINE.MOD");
    EXPECT_EQ(saved, formatModelFile(s.table, s.profile, s.curve));
    EXPECT_NE(saved.find("\r\n" + countLine(20000) + "\r\n"), std::string::npos);
    EXPECT_NE(saved.find(pairLine(19999.0f, s.profile.v[19999])), std::string::npos);
}

// A model file of a profile whose points stand 0.4 m apart, with the curve on whole metres
// that a program of the 1-metre grid saved: the profile's grid is 0.1 m, the curve's 1 m.
// A body added to it computes the curve afresh on the profile's grid; with a sheet whose H
// the file does not give, which cannot be computed, the body is added at the loaded samples'
// own x.
struct OtherGridCase {
    const char* name;
    const char* row;  // the loaded row's model
};

class CurveOfAnotherGrid : public ::testing::TestWithParam<OtherGridCase> {};

TEST_P(CurveOfAnotherGrid, TakesABodyOnTheProfilesGridOrAtItsOwnSamples) {
    TempWorkDir dir;
    ModelTable table;
    // A sheet has no H in the file: recorded without one, it gets no #H line.
    recordBody(table, 2.0f, GetParam().row, 40, 0.5f, 30);
    testing::Heap heap;
    ProfileData& profile = heap.make<ProfileData>();
    profile.pointCount = 12;
    for (std::size_t i = 0; i < 12; ++i) {
        profile.x[i] = 0.4f * static_cast<float>(i);
        profile.v[i] = static_cast<float>(i % 4);
    }
    ModelCurve& loaded = heap.make<ModelCurve>();
    loaded.sampleCount = 5;
    for (std::size_t i = 0; i < 5; ++i) {
        loaded.sampleX[i] = static_cast<float>(i);
        loaded.sampleV[i] = 1.0f;
    }
    dir.write("OLD.MOD", formatModelFile(table, profile, loaded));

    // A cylinder at the arrow's starting place, x = 0.
    ScriptedRun run(R"(
        Enter
        Down Down Down Enter "OLD.MOD" Enter
        "C" "100" Enter "5" Enter "0" Enter "y"
        Esc
        Esc "y")");
    ASSERT_EQ(run.run(), 0) << run.errors();
    const Session& s = run.session();
    ASSERT_EQ(s.table.nextRow, 3.0f);
    const BodyFormula cylinder = cylinderFormula(100, 5, 0);
    if (rowsComputable(s.table)) {
        ModelCurve& fresh = heap.make<ModelCurve>();
        ASSERT_TRUE(computedCurve(pointSpan(s.profile), s.table, fresh));
        EXPECT_EQ(fresh.grid, 0.1);
        EXPECT_EQ(fresh.sampleCount, 45);
        EXPECT_TRUE(sameBits(s.curve, fresh));
    } else {
        EXPECT_EQ(s.curve.grid, 1.0);
        ASSERT_EQ(s.curve.sampleCount, 5);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(s.curve.sampleV[i],
                      static_cast<float>(1.0 + cylinder.valueAt(static_cast<double>(i))));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ModelRun, CurveOfAnotherGrid,
                         ::testing::Values(OtherGridCase{"ComputedAfresh", "SPHERE"},
                                           OtherGridCase{"SheetWithoutItsH", "SHEET"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace korvelan

// Model saving and Model input in whole runs of the program, with the interpretation run
// between them, from key scripts.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "formats/model_format.h"
#include "tests/support/harness.h"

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

}  // namespace
}  // namespace korvelan

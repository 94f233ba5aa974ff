// The keys of field data in the interpretation run, driven by keys: B (the regional), E (a
// masked point), T (the table of bodies) with Del, the saved model and Model input, the
// notices that say why a key does nothing, and the screens they leave.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "bodies/superposition.h"
#include "devices/keys.h"
#include "fielddata/plot.h"
#include "formats/model_format.h"
#include "interpretation/fitting_aids.h"
#include "interpretation/run.h"
#include "interpretation/table_view.h"
#include "tests/interpretation/run_bench.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::RunBench;
using testing::ScriptedRun;
using testing::TempWorkDir;

constexpr int Grey = 7, LightRed = 12;

bool messageBoxShown(const Framebuffer& fb) {
    return allColour(fb, 400, 104, 590, 108, Grey);
}

// Start-up, SURVEY.DAT, a sphere placed near the survey's own at 512560 m, the keys of
// `run`; then the model is saved to NAME, and Model input reads it back and saves it again
// to AGAIN (when given).
std::string surveyRun(const std::string& run, const std::string& name,
                      const std::string& again = "") {
    std::string script =
        "Enter\nEnter \"SURVEY.DAT\" Enter\n"
        "\"G\" \"512560\" Enter \"P\" \"2000\" Enter \"15\" Enter \"30\" "
        "Enter \"y\"\n" +
        run + "\nEsc\nDown Down Enter \"" + name + "\" Enter\n";
    if (!again.empty()) {
        // The menu opens on its first line; the name fields hold the names typed last.
        script += "Down*3 Enter Backspace*15 \"" + name + "\" Enter Esc\n" +
                  "Down*2 Enter Backspace*15 \"" + again + "\" Enter\n";
    }
    return script + "Esc \"y\"\n";
}

// The lines of a model file after its samples.
std::string taggedLines(const std::string& file) {
    std::string tagged;
    std::size_t at = 0;
    while ((at = file.find("\r\n#", at)) != std::string::npos) {
        const std::size_t end = file.find("\r\n", at + 2);
        tagged += file.substr(at + 2, end - at - 2) + "|";
        at = end;
    }
    return tagged;
}

// B and E change the saved model by their lines and, for B, the curve; Del takes each back
// byte for byte, as does B again or E again; a model with its regional and masks reads back
// by Model input and saves as the same bytes; E takes the first of two points as near.
TEST(FieldKeys, RegionalAndMasksSaveRestoreAndTakeBackByteForByte) {
    TempWorkDir dir;
    std::filesystem::copy_file(testing::runDir() / "SURVEY.DAT", dir.path() / "SURVEY.DAT");
    struct Case {
        const char* name;
        std::string keys;
        const char* again;
    };
    const Case cases[] = {
        {"BASE.MOD", "", ""},
        {"REG.MOD", R"("B")", "REG2.MOD"},
        {"REGDEL.MOD", R"("b" Del)", ""},
        {"REGOFF.MOD", R"("B" "B")", ""},
        {"REGFIT.MOD", R"("B" "F" Enter)", "REGFIT2.MOD"},
        {"REGFITDEL.MOD", R"("B" "F" Enter Del Del)", ""},
        {"MASK.MOD", R"("G" "512416.25" Enter "E" "G" "512800" Enter "e")", "MASK2.MOD"},
        {"MASKDEL.MOD", R"("G" "512415" Enter "E" Del)", ""},
        {"UNMASK.MOD", R"("G" "512415" Enter "E" "E")", ""},
        {"BOTH.MOD", R"("G" "512415" Enter "E" "B" "F" Enter)", "BOTH2.MOD"},
    };
    for (const Case& c : cases) {
        ScriptedRun run(surveyRun(c.keys, c.name, c.again));
        ASSERT_EQ(run.run(), 0) << c.name << run.errors();
    }
    const std::string base = dir.read("BASE.MOD");
    EXPECT_EQ(taggedLines(base), "");
    for (const char* same :
         {"REGDEL.MOD", "REGOFF.MOD", "REGFITDEL.MOD", "MASKDEL.MOD", "UNMASK.MOD"}) {
        EXPECT_EQ(dir.read(same), base) << same;
    }
    for (const char* name : {"REG", "REGFIT", "MASK", "BOTH"}) {
        EXPECT_EQ(dir.read(std::string(name) + "2.MOD"), dir.read(std::string(name) + ".MOD"))
            << name;
    }
    const std::string reg = dir.read("REG.MOD");
    EXPECT_TRUE(taggedLines(reg).starts_with("#R 512570.000000 ")) << taggedLines(reg);
    EXPECT_EQ(taggedLines(dir.read("MASK.MOD")), "#X 31|#X 185|");
    EXPECT_TRUE(taggedLines(dir.read("BOTH.MOD")).ends_with("|#X 31|"));

    // The curve with the regional is the rows' samples with the regional at each sample's x,
    // to the seven digits the file keeps.
    ModelTable table;
    const auto profileRecord = std::make_unique<ProfileData>();
    ProfileData& profile = *profileRecord;
    const auto curveRecord = std::make_unique<ModelCurve>();
    ModelCurve& curve = *curveRecord;
    applyModelFile(parseModelFile(reg), table, profile, curve);
    const auto rowsRecord = std::make_unique<ModelCurve>();
    ModelCurve& rows = *rowsRecord;
    profile.startX = profile.x[0];
    profile.endX = profile.x[static_cast<std::size_t>(profile.pointCount - 1)];
    const BodyRow& row = table.rows[0];
    accumulateBody(rows, profile, formulaOfRow(BodyModel::Sphere, row, 0.0f), row.originX);
    ASSERT_EQ(curve.sampleCount, rows.sampleCount);
    for (std::size_t i = 0; i < static_cast<std::size_t>(curve.sampleCount); ++i) {
        const double x = static_cast<double>(rows.sampleX[i]);
        const double g = static_cast<double>(table.regional.level) +
                         static_cast<double>(table.regional.gradient) *
                             (x - static_cast<double>(table.regional.centreX));
        ASSERT_EQ(formatFreeReal(curve.sampleV[i]),
                  formatFreeReal(static_cast<float>(static_cast<double>(rows.sampleV[i]) + g)))
            << i;
    }
}

// E draws a 5 x 5 cross in light red on the point's place on the field curve, which Del
// takes away with the mask; the misfit panel then counts one point fewer.
TEST(FieldKeys, AMaskedPointIsCrossedOnThePlotAndLeftOutOfTheMisfit) {
    RunBench bench;
    bench.loadProfile({{0, -20}, {50, -5}, {100, 10}, {150, 0}});
    bench.type(R"("M" "G" "55" Enter "E" Del Esc)");
    runInterpretation(bench.s());
    const Session& s = bench.s();
    const int x = PlotWindow::ViewportX1 + fieldColumn(s.profile, 50.0f);
    const int y = PlotWindow::ViewportY1 + plotRow(s.profile, -5.0f);
    const auto crossed = [&](const Framebuffer& fb) {
        for (int d = -2; d <= 2; ++d) {
            if (fb.get(x + d, y + d) != LightRed || fb.get(x + d, y - d) != LightRed) return false;
        }
        return fb.get(x - 2, y) != LightRed && fb.get(x, y - 2) != LightRed;
    };
    const auto& k = bench.keys;
    EXPECT_FALSE(crossed(k.shot(5)));  // before E
    EXPECT_TRUE(crossed(k.shot(6)));
    EXPECT_FALSE(crossed(k.shot(7)));  // Del took it back
    EXPECT_FALSE(s.table.masked[1]);
    EXPECT_EQ(s.history.takenBackStates().size(), 1u);
    EXPECT_TRUE(s.history.takenBackStates().back().table.masked[1]);
}

// The notices of B and E, each taking the key that closes it (Right here, which would move
// the arrow): B without a body, B while a sheet's H is unknown, E without a point; B on one
// point turns the regional on with its gradient 0 and held, and says so.
TEST(FieldKeys, NoticesSayWhyAndTakeTheirKey) {
    const auto run = [](RunBench& bench, const char* keys) {
        bench.type(keys);
        runInterpretation(bench.s());
        EXPECT_EQ(bench.keys.remaining(), 0u);
    };
    {
        RunBench bench;
        bench.loadProfile({{0, 1}, {100, 2}});
        run(bench, R"("B" Right Esc)");
        EXPECT_TRUE(messageBoxShown(bench.keys.shot(1)));
        EXPECT_EQ(bench.keys.shot(2), bench.keys.shot(0));  // the arrow did not move
        EXPECT_FALSE(bench.s().table.regional.on);
        EXPECT_FALSE(bench.s().history.canTakeBack());
    }
    {
        RunBench bench;
        bench.loadProfile({{0, 1}, {100, 2}});
        recordBody(bench.s().table, 50.0f, "SHEET", 10, 5, 45);  // H unknown
        bench.s().curve.sampleCount = 1;
        run(bench, R"("b" Right Esc)");
        EXPECT_TRUE(messageBoxShown(bench.keys.shot(1)));
        EXPECT_FALSE(bench.s().table.regional.on);
    }
    {
        RunBench bench;
        bench.loadProfile({{0, 1}, {100, 2}});
        bench.s().profile.pointCount = 0;
        run(bench, R"("E" Right Esc)");
        EXPECT_TRUE(messageBoxShown(bench.keys.shot(1)));
        EXPECT_FALSE(bench.s().history.canTakeBack());
    }
    {
        RunBench bench;
        bench.loadProfile({{40, 3}});
        run(bench, R"("P" "100" Enter "10" Enter "0" Enter "y" "B" Right Esc)");
        const Session& s = bench.s();
        EXPECT_TRUE(s.table.regional.on);
        EXPECT_EQ(s.table.regional.gradient, 0.0f);
        const std::size_t notice = bench.keys.requests() - 2;
        EXPECT_TRUE(messageBoxShown(bench.keys.shot(notice)));
    }
}

// With the regional on, the misfit panel adds a in mV and g in mV/km within its area.
TEST(FieldKeys, ThePanelShowsTheRegionalWithinItsArea) {
    RunBench bench;
    Session& s = bench.s();
    bench.loadProfile({{0, 1}, {100, 5}, {200, 3}});
    recordBody(s.table, 100.0f, "SPHERE", 1, 10, 0);
    accumulateBody(s.curve, s.profile, sphereFormula(1, 10, 0), 100.0f);
    s.table.regional = RegionalBackground{true, 100.0f, 3.5f, -0.0125f};
    const std::vector<std::string> lines = misfitPanelLines(s, 0.0f);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[6], "a      3.50 mV");
    EXPECT_EQ(lines[7], "g      -12.50 mV/km");
    for (const std::string& line : lines) EXPECT_LE(line.size() * 8 + 8, 160u) << line;
    s.gfx.setColour(0);
    s.gfx.drawRect(Filled, 0, 140, 200, 340);
    drawMisfitPanel(s, 0.0f);
    EXPECT_TRUE(allColour(bench.screen(), 0, 319, 200, 340, 0));  // nothing below the area
    EXPECT_TRUE(allColour(bench.screen(), 0, 140, 200, 184, 0));
}

// T: the table's pages, every row the model file's line behind its number and a sheet's H
// on the line under it on the same page, the regional and the masks on the last page.
TEST(BodyTable, PagesHoldEveryValueAsTheFileKeepsIt) {
    ModelTable t;
    const auto pRecord = std::make_unique<ProfileData>();
    ProfileData& p = *pRecord;
    p.pointCount = 12;
    for (int k = 1; k <= 35; ++k) {
        const bool sheet = k % 3 == 0;
        recordBody(t, 10.0f * static_cast<float>(k), sheet ? "SHEET" : "SPHERE", -12.5f, 3.25f,
                   120.0f, sheet && k != 9 ? std::optional<float>(95.76698f) : std::nullopt);
    }
    t.masked[2] = t.masked[11] = true;
    t.masked[12] = true;  // beyond the profile's points
    t.regional = RegionalBackground{true, 512570.0f, 14.01667f, 0.03900765f};
    const auto pages = bodyTablePages(t, p);
    ASSERT_EQ(pages.size(), 3u);
    int rows = 0;
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const std::vector<std::string>& page = pages[n];
        EXPECT_EQ(page[0], "TABLE OF BODIES, as the model file keeps it");
        EXPECT_EQ(page.back(),
                  "Page " + std::to_string(n + 1) + " of 3: PgDn, PgUp; other keys end");
        for (std::size_t i = 2; i < page.size(); ++i) {
            EXPECT_LE(page[i].size(), 56u) << page[i];
            if (page[i].size() < 4 || page[i][2] < '0' || page[i][2] > '9') continue;
            ++rows;
            const int k = std::stoi(page[i].substr(0, 3));
            EXPECT_EQ(page[i], (k < 10 ? "  " : " ") + std::to_string(k) + " " +
                                   bodyLine(t.rows[static_cast<std::size_t>(k - 1)]));
            if (k % 3 == 0) {
                ASSERT_LT(i + 1, page.size() - 1);
                EXPECT_EQ(page[i + 1], k == 9 ? "      H not known" : "      H 95.766980");
            }
        }
    }
    EXPECT_EQ(rows, 35);
    const std::vector<std::string>& last = pages.back();
    EXPECT_NE(std::find(last.begin(), last.end(), "Regional: level 14.016670 mV"), last.end());
    EXPECT_NE(std::find(last.begin(), last.end(), "  gradient 3.900765E-02 mV per metre"),
              last.end());
    EXPECT_NE(std::find(last.begin(), last.end(), "Masked points: 2 of 12"), last.end());
    const auto off = bodyTablePages(ModelTable{}, p);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_NE(std::find(off[0].begin(), off[0].end(), "Regional: off"), off[0].end());
}

// T over the plot: PgDn and PgUp turn the pages (not beyond the first or last), Esc ends it
// and is taken, and the screen is then exactly as before.
TEST(BodyTable, PagesTurnAndThePlotComesBackAsItWas) {
    RunBench bench;
    bench.loadProfile({{0, 1}, {100, 2}});
    for (int k = 0; k < 25; ++k) recordBody(bench.s().table, 5.0f * k, "CYLINDER", 1, 1, 1);
    bench.type(R"("T" PgUp PgDn PgDn PgUp Esc Esc)");
    runInterpretation(bench.s());
    const auto& k = bench.keys;
    EXPECT_EQ(k.remaining(), 0u);  // the second Esc ended the run
    EXPECT_TRUE(allColour(k.shot(1), 600, 200, 625, 300, Grey));
    EXPECT_EQ(k.shot(2), k.shot(1));  // PgUp on the first page
    EXPECT_NE(k.shot(3), k.shot(1));  // the second page
    EXPECT_EQ(k.shot(4), k.shot(3));  // PgDn on the last page
    EXPECT_EQ(k.shot(5), k.shot(1));
    EXPECT_EQ(k.shot(6), k.shot(0));  // Esc: the plot as before T
}

}  // namespace
}  // namespace korvelan

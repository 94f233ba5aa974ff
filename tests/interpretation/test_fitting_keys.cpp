// The fitting aids of the interpretation run, driven by keys: Del and Ins, F, A, M, R and G, the
// notice after a body that gives no curve, and what stays exactly as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/menu.h"
#include "devices/keys.h"
#include "fielddata/plot.h"
#include "fitting/misfit.h"
#include "formats/model_format.h"
#include "interpretation/arrow.h"
#include "interpretation/fitting_aids.h"
#include "interpretation/parameter_entry.h"
#include "interpretation/run.h"
#include "raster/pixel.h"
#include "records/heap_record.h"
#include "records/history.h"
#include "screen/text.h"
#include "tests/fitting/sample_models.h"
#include "tests/interpretation/run_bench.h"
#include "widgets/dialogs.h"

namespace korvelan {
namespace {

using testing::allColour;
using testing::RunBench;
using testing::ScriptedRun;
using testing::TempWorkDir;

constexpr int Grey = 7;

void copySample(const TempWorkDir& dir, const std::string& name) {
    std::filesystem::copy_file(testing::runDir() / name, dir.path() / name);
}

// The pixels where a and b differ, counted inside (x1, y1)-(x2, y2) or outside it.
int differences(const Framebuffer& a, const Framebuffer& b, int x1, int y1, int x2, int y2,
                bool inside) {
    int n = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const bool in = x >= x1 && x <= x2 && y >= y1 && y <= y2;
            if (in == inside && a.get(x, y) != b.get(x, y)) ++n;
        }
    }
    return n;
}

bool messageBoxShown(const Framebuffer& fb) {
    return allColour(fb, 400, 104, 590, 108, Grey);
}

// Start-up, SPHERE.DAT, the arrow 100 m right (speed 10, 500 m over 443 pixels: 20 presses
// of about 11.3 m), and the keys of `run`; then the run ends and the model is saved to NAME.
std::string sphereRun(const std::string& run, const std::string& name) {
    return "Enter\n"
           "Enter \"SPHERE.DAT\" Enter\n" +
           run +
           "\nEsc\n"
           "Down Down Enter \"" +
           name +
           "\" Enter\n"
           "Esc \"y\"\n";
}

constexpr const char* FirstBody = R"("0" Right*20 "P" "4000" Enter "25" Enter "30" Enter "y" )";
constexpr const char* SecondBody = R"(Right*5 "C" "900" Enter "10" Enter "60" Enter "y" )";

// A body taken back with Del (or Backspace) leaves the model as if it had never been added,
// byte for byte in the saved file; so does a refinement taken back; Ins puts back what Del
// took; Del with nothing kept does nothing.
TEST(UndoRedo, TakingBackAndPuttingBackGiveTheSavedModelsByteForByte) {
    TempWorkDir dir;
    copySample(dir, "SPHERE.DAT");
    struct Case {
        const char* name;
        std::string keys;
    };
    const Case cases[] = {
        {"ONE.MOD", FirstBody},
        {"DEL.MOD", std::string(FirstBody) + SecondBody + "Del"},
        {"BACK.MOD", std::string(FirstBody) + SecondBody + "Backspace"},
        {"UNREF.MOD", std::string(FirstBody) + "\"F\" Enter Del"},
        {"BOTTOM.MOD", std::string(FirstBody) + "Del Del Del Ins"},
        {"TWO.MOD", std::string(FirstBody) + SecondBody},
        {"REDO.MOD", std::string(FirstBody) + SecondBody + "Del Ins Ins"},
        {"REF.MOD", std::string(FirstBody) + "\"f\" Enter"},
        {"REREF.MOD", std::string(FirstBody) + "\"f\" Enter Del Ins"},
    };
    for (const Case& c : cases) {
        ScriptedRun run(sphereRun(c.keys, c.name));
        ASSERT_EQ(run.run(), 0) << c.name << run.errors();
    }
    const std::string one = dir.read("ONE.MOD");
    EXPECT_EQ(dir.read("DEL.MOD"), one);
    EXPECT_EQ(dir.read("BACK.MOD"), one);
    EXPECT_EQ(dir.read("UNREF.MOD"), one);
    EXPECT_EQ(dir.read("BOTTOM.MOD"), one);  // Del at the bottom did nothing, Ins put it back
    EXPECT_EQ(dir.read("REDO.MOD"), dir.read("TWO.MOD"));  // the second Ins had nothing
    EXPECT_EQ(dir.read("REREF.MOD"), dir.read("REF.MOD"));
    EXPECT_NE(dir.read("REF.MOD"), one);
}

// The kept states in memory: bit for bit, at most 64, the oldest dropped; a new change forgets
// what Del took; starting afresh keeps the loaded state as the bottom.
TEST(UndoRedo, TheHistoryKeepsAtMost64StatesBitForBit) {
    ModelHistory history;
    ModelTable table;
    const auto curveRecord = std::make_unique<ModelCurve>();
    ModelCurve& curve = *curveRecord;
    for (int k = 1; k <= 70; ++k) {
        history.keep(table, curve);
        table.nextRow = static_cast<float>(k + 1);
        curve.sampleV[static_cast<std::size_t>(k)] = static_cast<float>(k) / 3.0f;
        curve.sampleCount = k;
    }
    EXPECT_EQ(history.keptStates().size(), 64u);
    const auto lastRecord = std::make_unique<ModelState>(ModelState{table, curve});
    const ModelState& last = *lastRecord;
    int taken = 0;
    while (history.takeBack(table, curve)) ++taken;
    EXPECT_EQ(taken, 64);
    EXPECT_EQ(table.nextRow, 7.0f);  // the state kept before the 7th change
    EXPECT_EQ(curve.sampleCount, 6);
    for (int k = 0; k < 64; ++k) ASSERT_TRUE(history.putBack(table, curve));
    EXPECT_TRUE(sameBits(ModelState{table, curve}, last));
    EXPECT_FALSE(history.putBack(table, curve));

    ASSERT_TRUE(history.takeBack(table, curve));
    history.keep(table, curve);  // a new change
    EXPECT_FALSE(history.canPutBack());
    history.startAfresh(table, curve);
    EXPECT_FALSE(history.canTakeBack());
    EXPECT_TRUE(sameBits(history.bottom(), ModelState{table, curve}));
}

// A loaded file starts afresh: after Model input Del does nothing to the loaded model, and the
// H of a sheet saved without its #H line is estimated from the file's curve by F.
TEST(UndoRedo, ModelInputStartsAfreshAndItsSheetGetsItsHBack) {
    TempWorkDir dir;
    copySample(dir, "SHEET.DAT");
    ScriptedRun make(
        "Enter Enter \"SHEET.DAT\" Enter Right*20 "
        "\"S\" \"30\" Enter \"10\" Enter \"60\" Enter \"50\" Enter \"y\" Esc "
        "Down Down Enter \"S.MOD\" Enter Esc \"y\"");
    ASSERT_EQ(make.run(), 0);
    std::string model = dir.read("S.MOD");
    ASSERT_NE(model.find("#H 1 60.000000\r\n"), std::string::npos);
    model.erase(model.find("#H"));
    dir.write("NOH.MOD", model);

    ScriptedRun run(
        "Enter Down*3 Enter \"NOH.MOD\" Enter Del \"F\" Enter Esc "
        "Down Down Enter \"OUT.MOD\" Enter Esc \"y\"");
    ASSERT_EQ(run.run(), 0) << run.errors();
    const std::string out = dir.read("OUT.MOD");
    const std::size_t h = out.find("#H 1 ");
    ASSERT_NE(h, std::string::npos);
    EXPECT_NEAR(std::stod(out.substr(h + 5)), 60.0, 3.0);
    EXPECT_TRUE(run.session().table.lowerDepthKnown[0]);
}

// M twice and R twice give back the identical screen; M draws only inside the parameter area
// and R only inside the plot; the panel shows the misfit of the model the run holds, at every
// point of the profile.
TEST(FittingKeys, PanelAndResidualToggleBackAndDrawOnlyWhereTheyBelong) {
    RunBench bench;
    drawMainScreen(bench.s());
    bench.loadProfile({{0, -10}, {20, -4}, {40, 6}, {60, 12}, {80, 3}, {100, -2}});
    bench.type(R"(Right*9 "P" "20" Enter "10" Enter "30" Enter "y" "M" "M" "r" "R" Esc)");
    runInterpretation(bench.s());
    const auto& k = bench.keys;
    // Requests 0..8 are the Rights, 9 "P", 10..19 the dialog, 20 the run's key after the
    // body (M), 21 the second M, 22 "r", 23 "R", 24 Esc.
    const Framebuffer& before = k.shot(20);
    const Framebuffer& panel = k.shot(21);
    const Framebuffer& residual = k.shot(23);
    EXPECT_TRUE(k.shot(22) == before);
    EXPECT_TRUE(k.shot(24) == before);
    EXPECT_EQ(differences(panel, before, 6, 185, 160, 318, false), 0);
    EXPECT_GT(differences(panel, before, 6, 185, 160, 318, true), 0);
    EXPECT_EQ(differences(residual, before, 172, 29, 635, 411, false), 0);
    EXPECT_GT(testing::countColour(residual, 172, 29, 635, 411, 13), 0);
    EXPECT_EQ(testing::countColour(before, 172, 29, 635, 411, 13), 0);

    // The panel's lines, drawn as glyph text on grey.
    RunBench reference;
    reference.s().profile = bench.s().profile;
    reference.s().table = bench.s().table;
    reference.s().curve = bench.s().curve;
    drawMisfitPanel(reference.s(), bench.s().table.rows[0].originX);
    EXPECT_EQ(differences(panel, reference.screen(), 6, 185, 160, 318, true), 0);
    const auto lines = misfitPanelLines(bench.s(), bench.s().table.rows[0].originX);
    char x[32];
    std::snprintf(x, sizeof x, "%.2f", static_cast<double>(bench.s().table.rows[0].originX));
    EXPECT_EQ(lines[0], "x (m)  " + std::string(x));
    EXPECT_EQ(lines[1], "misfit (mV):");
    EXPECT_EQ(lines[5], " N      6");  // 100 m too, beyond the grid's last sample at 99 m
    // After the run the parameter area is grey.
    EXPECT_TRUE(allColour(bench.screen(), 6, 185, 160, 318, Grey));
}

// A profile all below zero (or all above it) has its zero line above (below) the plot: the
// arrow stands on the plot's top row 17 (bottom row 380), and R draws each residual r at row
// 190 + row(r) - row(0) about a dashed line in colour 8 at row 190, where the residuals of
// such a profile would otherwise lie outside the plot with the zero line. The profile is a
// sphere polarised downwards (upwards), all of one sign, 0.3 mV off it at every point.
struct OneSignCase {
    const char* name;
    const char* angle;  // of the sphere, as typed
    int arrowRow;       // viewport row the arrow stands on
};

class OneSignProfile : public ::testing::TestWithParam<OneSignCase> {};

TEST_P(OneSignProfile, KeepsTheArrowAndTheResidualsInThePlot) {
    const OneSignCase& c = GetParam();
    const BodyFormula sphere = sphereFormula(500, 10, std::stof(c.angle));
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i <= 10; ++i) {
        const double x = 10.0 * i;
        points.emplace_back(static_cast<float>(x),
                            static_cast<float>(sphere.valueAt(x - 50) + (i % 2 ? 0.3 : -0.3)));
    }
    RunBench bench;
    bench.loadProfile(points);
    EXPECT_EQ(bench.s().arrow.arrowRow, c.arrowRow);
    EXPECT_NE(bench.s().arrow.baseRow, c.arrowRow) << "the zero line stays where it was";
    bench.type(std::string(R"("G" "50" Enter "P" "500" Enter "10" Enter ")") + c.angle +
               R"(" Enter "y" "R" Esc)");
    runInterpretation(bench.s());
    const Session& s = bench.s();
    ASSERT_EQ(s.table.bodyCount(), 1);
    const std::size_t requests = bench.keys.requests();
    const Framebuffer& before = bench.keys.shot(requests - 2);  // the R asked for
    const Framebuffer& residuals = bench.keys.shot(requests - 1);

    // Everything but the arrow drawn again, and the arrow put at its column on its row.
    RunBench reference;
    reference.loadProfile(points);
    reference.s().table = s.table;
    reference.s().curve = s.curve;
    drawModelCurve(reference.s());
    drawResidualCurve(reference.s());
    ArrowCursor at;
    ArrowTravel travel = prepareArrow(at, s.resources.arrowImage, s.profile);
    placeArrowAt(at, travel, 50.0f);
    reference.gfx.putImage(toPixel(at.pixelX), c.arrowRow + 12, s.resources.arrowImage, Xor);
    for (int y = 29; y <= 450; ++y) {
        for (int x = 172; x <= 635; ++x) {
            ASSERT_EQ(residuals.get(x, y), reference.screen().get(x, y)) << x << "," << y;
        }
    }

    // The dashed middle line at screen row 219, and each residual where the rule puts it.
    const ProfileData& p = s.profile;
    EXPECT_EQ(testing::countColour(before, 202, 219, 634, 219, 8), 0);
    EXPECT_GT(testing::countColour(residuals, 202, 219, 634, 219, 8),
              40);  // where no residual crosses
    const std::vector<PointFit> fits = fitAtPoints(p, s.table, s.curve);
    const int zero = toPixel(mapToPlot(p.vMax, p.vMin, 0.0f, 380, 1));
    for (std::size_t i = 0; i < fits.size(); ++i) {
        ASSERT_TRUE(fits[i].counts());
        const auto r = static_cast<float>(fits[i].residual);
        const int row = 190 + toPixel(mapToPlot(p.vMax, p.vMin, r, 380, 1)) - zero;
        const int column = toPixel(mapToPlot(p.xMax, p.xMin, p.x[i], 30, 462));
        EXPECT_EQ(residuals.get(172 + column, 29 + row), 13) << "point " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(FittingKeys, OneSignProfile,
                         ::testing::Values(OneSignCase{"AllBelowZero", "90", 17},
                                           OneSignCase{"AllAboveZero", "270", 380}),
                         [](const auto& p) { return std::string(p.param.name); });

// The panel's rules: its area is grey before the parameter dialog and the G prompt open (the
// screen at the dialog's first key is the one without the panel), drawn again when they
// close, after each arrow move, and grey when the run ends; "-" for NRMS on a flat profile;
// a curve without points on it says so.
TEST(FittingKeys, ThePanelGivesWayToTheDialogsAndComesBack) {
    RunBench on, off;
    for (RunBench* b : {&on, &off}) {
        drawMainScreen(b->s());
        b->loadProfile({{0, 5}, {50, 5}, {100, 5}});
        b->type(std::string(b == &on ? "\"m\" " : "") +
                R"("C" Esc Right "G" Esc "G" "40" Enter Esc)");
        runInterpretation(b->s());
    }
    // on: 0 "m", 1 "C", 2 the M field's Esc, 3 Right, 4 "G", 5 the field's Esc, 6 "G", ...
    EXPECT_EQ(differences(on.keys.shot(2), off.keys.shot(1), 0, 0, 639, 479, true), 0);
    EXPECT_EQ(differences(on.keys.shot(5), off.keys.shot(4), 0, 0, 639, 479, true), 0);
    const auto panelAfter = [&](int request, float x) {
        RunBench reference;
        drawMainScreen(reference.s());
        reference.s().profile = on.s().profile;
        drawMisfitPanel(reference.s(), x);
        return differences(on.keys.shot(static_cast<std::size_t>(request)), reference.screen(), 6,
                           185, 160, 318, true);
    };
    // One step of 10 pixels at 100 / 443 metres per pixel, as the arrow forms it.
    const auto step =
        static_cast<float>(10.0 * static_cast<double>(static_cast<float>(100.0 / 443.0)));
    EXPECT_EQ(panelAfter(1, 0.0f), 0);
    EXPECT_EQ(panelAfter(3, 0.0f), 0);    // the dialog closed
    EXPECT_EQ(panelAfter(4, step), 0);    // the arrow moved
    EXPECT_EQ(panelAfter(6, step), 0);    // the G prompt closed with Esc
    EXPECT_EQ(panelAfter(10, 40.0f), 0);  // and with Enter
    EXPECT_TRUE(allColour(on.screen(), 6, 185, 160, 318, Grey));
    const auto noCurve = misfitPanelLines(on.s(), 0.0f);
    EXPECT_EQ(noCurve[1], "No model curve.");

    Session& s = on.s();
    s.curve.sampleCount = 2;
    s.curve.sampleX[0] = 0.0f;
    s.curve.sampleX[1] = 100.0f;
    EXPECT_EQ(misfitPanelLines(s, 0.0f)[3], " NRMS   -");  // vMax = vMin
    s.curve.sampleX[0] = 200.0f;
    s.curve.sampleX[1] = 300.0f;
    EXPECT_EQ(misfitPanelLines(s, 0.0f)[1], "No point lies on");
}

// Graphic output prints the same bytes whether the panel and the residual curve were on.
TEST(FittingKeys, GraphicOutputIsTheSameWithThePanelAndResidualOn) {
    TempWorkDir dir;
    copySample(dir, "BODIES.DAT");
    const auto printed = [](const std::string& keys) {
        ScriptedRun run(
            "Enter Enter \"BODIES.DAT\" Enter Right*40 "
            "\"P\" \"20000\" Enter \"40\" Enter \"20\" Enter \"y\" " +
            keys + " Esc Right Enter \"plot\" Enter Esc \"y\"");
        EXPECT_EQ(run.run(), 0) << run.errors();
        return run.printer().bytes();
    };
    const std::vector<std::uint8_t> plain = printed("");
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(printed("\"M\" \"R\""), plain);
    EXPECT_EQ(printed("\"R\" Left \"M\" Right"), plain);
}

// G puts the arrow at a typed x: the origin is the typed x in single precision, held at the
// profile's ends (the high limit first), and the column the nearest pixel to it, limited to
// 200..632, and 200 where metres per pixel is 0 or the profile runs backwards.
struct GoCase {
    const char* name;
    float startX, endX;  // the profile's first and last x
    float typed;
    float originX;
    float column;
};

class GoToX : public ::testing::TestWithParam<GoCase> {};

TEST_P(GoToX, PlacesTheOriginAndTheColumn) {
    const GoCase& c = GetParam();
    const auto pRecord = std::make_unique<ProfileData>();
    ProfileData& p = *pRecord;
    p.startX = c.startX;
    p.endX = c.endX;
    ArrowCursor arrow;
    ArrowTravel travel = prepareArrow(arrow, {}, p);
    stepArrowRight(arrow, travel);  // from wherever the arrow stood
    placeArrowAt(arrow, travel, c.typed);
    EXPECT_EQ(travel.originX, c.originX);
    EXPECT_EQ(arrow.pixelX, c.column);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoToX,
    ::testing::Values(GoCase{"OnTheProfile", 0, 443, 123.456f, 123.456f, 323},
                      GoCase{"NearestPixel", 0, 886, 101.0f, 101.0f, 251},  // 250.5 rounds up
                      GoCase{"BeyondTheEnd", 0, 443, 1e9f, 443, 632},
                      GoCase{"BeforeTheStart", -50, 393, -4000, -50, 200},
                      GoCase{"UtmCoordinates", 512000, 513500, 512345.6f, 512345.6f, 302},
                      GoCase{"OnePoint", 25, 25, 30, 25, 200},
                      GoCase{"Backwards", 400, 0, 100, 400, 200}),
    [](const auto& p) { return std::string(p.param.name); });

// Keys: the typed x with a leading minus becomes the next body's origin, which the saved row
// shows; Esc in the field changes nothing; the field takes one leading minus only.
TEST(FittingKeys, GoToXWithKeys) {
    RunBench bench;
    bench.loadProfile({{-20, -3}, {80, 4}, {180, 1}});
    bench.type(R"("G" "-1-2.5" Enter "P" "1" Enter "1" Enter "0" Enter "y" )"
               R"("G" "77" Esc "c" "1" Enter "1" Enter "0" Enter "y" Esc)");
    runInterpretation(bench.s());
    const ModelTable& t = bench.s().table;
    EXPECT_EQ(t.rows[0].originX, -12.5f);
    EXPECT_EQ(bodyLine(t.rows[0]).substr(0, 9), "   -12.50");
    EXPECT_EQ(t.rows[1].originX, -12.5f);  // Esc left the arrow where it was

    NumberText text;
    EXPECT_EQ(applyNumberKey(text, '-', 12), NumberKey::Refused);  // the dialog takes none
    EXPECT_EQ(applyNumberKey(text, '-', 12, true), NumberKey::Edited);
    EXPECT_EQ(applyNumberKey(text, '-', 12, true), NumberKey::Refused);
    EXPECT_EQ(applyNumberKey(text, key::Enter, 12, true), NumberKey::Confirmed);
    EXPECT_EQ(numberFieldValue(text), 0.0f);  // "-." alone
}

// F: the notice over the plot gives the result and waits for a key, then the plot is redrawn
// as after a body; without a body or a curve the notice says why and nothing changes.
TEST(FittingKeys, RefineShowsItsNoticeAndRedrawsThePlot) {
    RunBench bench;
    bench.loadProfile({{0, -10}, {20, -4}, {40, 6}, {60, 12}, {80, 3}, {100, -2}});
    bench.type(R"("F" Right "P" "20" Enter "10" Enter "30" Enter "y" "F" Left Esc)");
    runInterpretation(bench.s());
    const auto& k = bench.keys;
    EXPECT_TRUE(messageBoxShown(k.shot(1)));  // no body: the notice took Right
    EXPECT_FALSE(messageBoxShown(k.shot(2)));
    EXPECT_TRUE(k.shot(2) == k.shot(0));       // and nothing changed on the screen
    EXPECT_TRUE(messageBoxShown(k.shot(14)));  // the notice after F took Left
    EXPECT_FALSE(messageBoxShown(k.shot(15)));
    EXPECT_EQ(k.remaining(), 0u);
    const Session& s = bench.s();
    EXPECT_EQ(s.history.keptStates().size(), 2u);  // the body, the refinement
    EXPECT_NE(s.table.rows[0].moment, 20.0f);

    const RefineResult none =
        refineModel(HeapRecord<ProfileData>(), ModelTable{}, HeapRecord<ModelCurve>());
    for (const std::string& line :
         refineNotice(none, HeapRecord<ProfileData>(), HeapRecord<ModelCurve>())) {
        EXPECT_LE(line.size(), MessageLineLength);
    }
}

// Every notice line fits its box, the longest that each outcome can be; a result on a bound
// names the first parameter on one.
TEST(FittingKeys, NoticeLinesFitTheMessageBox) {
    RefineResult r;
    r.problemRow = 35;
    r.problemParameter = FitParameter::Angle;
    r.parameters.resize(2);
    r.parameters[1].row = 35;
    r.parameters[1].parameter = FitParameter::Angle;
    r.parameters[1].atBound = true;
    r.steps = 100;
    r.points = 1500;
    r.freeParameters = 175;
    r.before.rms = 1.0e21;
    r.after.rms = 123456.78;
    r.after.count = 1500;
    r.estimatedRows = {33};
    const auto backwardsRecord = std::make_unique<ProfileData>();
    ProfileData& backwards = *backwardsRecord;
    backwards.pointCount = 2;
    backwards.x[0] = 10.0f;
    for (int o = 0; o <= static_cast<int>(RefineOutcome::NotLower); ++o) {
        r.outcome = static_cast<RefineOutcome>(o);
        for (const std::string& line : refineNotice(r, backwards, HeapRecord<ModelCurve>())) {
            EXPECT_LE(line.size(), MessageLineLength) << o << ": " << line;
        }
    }
    for (const std::string& line : noCurveNotice()) EXPECT_LE(line.size(), MessageLineLength);
    r.outcome = RefineOutcome::StepLimitReached;
    const std::array<std::string, 3> limit = refineNotice(r, backwards, HeapRecord<ModelCurve>());
    EXPECT_EQ(limit[0], "Refined in 100 steps (the limit), N = 1500:");
    EXPECT_EQ(limit[2], "Row 35: angle at its bound; H estimated.");
}

// A body on a profile whose x decreases gives no curve: the notice says so over the plot and
// waits for a key, then the plot is as it was; the body stays in the table.
TEST(FittingKeys, ABodyOnAProfileRunningBackwardsGetsANotice) {
    RunBench bench;
    bench.loadProfile({{400, 3}, {200, -6}, {0, 2}});
    bench.type(R"("P" "10" Enter "5" Enter "30" Enter "y" Right Esc)");
    runInterpretation(bench.s());
    const auto& k = bench.keys;
    EXPECT_TRUE(messageBoxShown(k.shot(10)));  // the notice takes the Right
    EXPECT_FALSE(messageBoxShown(k.shot(11)));
    EXPECT_EQ(differences(k.shot(11), k.shot(0), 172, 29, 635, 450, true), 0);
    EXPECT_EQ(bench.s().table.nextRow, 2.0f);
    EXPECT_EQ(bench.s().curve.sampleCount, 0);
    EXPECT_EQ(bench.s().state.interpretationState, 2);
}

// A searches for the table's sphere anew and finds the one SPHERE.DAT was made from; Del takes
// the search back to the table and curve before it bit for bit, and Ins puts the search's
// back.
TEST(SearchKey, FindsTheSphereAndDelTakesItBackBitForBit) {
    const auto run = [](const std::string& keys) {
        auto bench = std::make_unique<RunBench>();
        testing::loadSample(bench->s(), "SPHERE.DAT");
        plotProfile(bench->s());
        bench->type(std::string(FirstBody) + keys + " Esc");
        runInterpretation(bench->s());
        return bench;
    };
    const auto placed = run("");
    const auto searched = run(R"("A" Enter)");
    const auto back = run(R"("a" Enter Del)");
    const auto again = run(R"("A" Enter Del Ins)");
    const BodyRow& found = searched->s().table.rows[0];
    EXPECT_NEAR(found.originX, 250.0f, 0.5f);
    EXPECT_NEAR(found.depth, 25.0f, 0.5f);
    const Misfit fit =
        computeMisfit(searched->s().profile, searched->s().table, searched->s().curve);
    EXPECT_LT(fit.rms, 1.0);
    EXPECT_TRUE(sameBits(ModelState{back->s().table, back->s().curve},
                         ModelState{placed->s().table, placed->s().curve}));
    EXPECT_TRUE(sameBits(ModelState{again->s().table, again->s().curve},
                         ModelState{searched->s().table, searched->s().curve}));
    EXPECT_FALSE(sameBits(placed->s().table, searched->s().table));
}

// The A key's notice: F's with the search named, what stopped it early, and its own words for
// a search that found nothing lower or had no body; every line fits the message box.
TEST(SearchKey, NoticeSaysWhatTheSearchDidWithinTheBox) {
    ModelSearchResult s;
    s.result.outcome = RefineOutcome::Refined;
    s.result.steps = 100;
    s.result.before.rms = 12.5;
    s.result.before.count = s.result.after.count = 1500;
    s.result.after.rms = 0.851;
    s.stopped = true;
    const auto profileRecord = std::make_unique<ProfileData>();
    const ProfileData& profile = *profileRecord;
    const auto curveRecord = std::make_unique<ModelCurve>();
    const ModelCurve& curve = *curveRecord;
    std::array<std::string, 3> notice = searchNotice(s, profile, curve);
    EXPECT_EQ(notice[0], "Searched, refined in 100 steps, N = 1500:");
    EXPECT_EQ(notice[1], "RMS 12.50 mV before, 0.85 mV after.");
    EXPECT_EQ(notice[2], "Stopped at 5 s with the best found.");
    s.stopped = false;
    s.result.outcome = RefineOutcome::NotLower;
    notice = searchNotice(s, profile, curve);
    EXPECT_EQ(notice[0], "Nothing was changed: the search found no");
    for (const auto& outcome : {RefineOutcome::NoBodies, RefineOutcome::TooFewPoints,
                                RefineOutcome::StepLimitReached, RefineOutcome::NotLower}) {
        s.result.outcome = outcome;
        for (const std::string& line : searchNotice(s, profile, curve)) {
            EXPECT_LE(line.size(), MessageLineLength) << line;
        }
    }
}

// SPHERE.DAT's points with spikes planted at points 31 and 62, and a sphere near its own
// placed at 250 m.
std::vector<std::pair<float, float>> spikedSpherePoints() {
    auto w = std::make_unique<Workspace>();
    testing::loadSample(*w, "SPHERE.DAT");
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < w->profile.pointCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        points.emplace_back(w->profile.x[k], w->profile.v[k]);
    }
    points[30].second += 80.0f;
    points[61].second -= 60.0f;
    return points;
}
constexpr const char* SpikedSphere =
    R"("G" "250" Enter "P" "4200" Enter "24" Enter "32" Enter "y" )";

// O masks the points a robust fit finds suspect, the rows left as they are, with a notice;
// Del takes the masks back at once and the plot is as before; O with no body says so and
// changes nothing.
TEST(FittingKeys, OMasksTheSuspectPointsAndDelTakesThemBack) {
    const std::vector<std::pair<float, float>> points = spikedSpherePoints();
    const auto benchHeld = std::make_unique<RunBench>();
    RunBench& bench = *benchHeld;
    drawMainScreen(bench.s());
    bench.loadProfile(points);
    const std::size_t placed = testing::scriptKeys(SpikedSphere).size();
    bench.type(std::string(SpikedSphere) + R"("O" Enter "O" Enter Del Esc)");
    runInterpretation(bench.s());
    const auto& k = bench.keys;
    const Framebuffer& before = k.shot(placed);
    EXPECT_TRUE(messageBoxShown(k.shot(placed + 1)));
    const Framebuffer& masked = k.shot(placed + 2);
    EXPECT_GT(differences(before, masked, 0, 0, ScreenWidth - 1, ScreenHeight - 1, true), 0)
        << "the masked points are crossed on the plot";
    // O again finds no more: the notice, and nothing changes.
    EXPECT_TRUE(messageBoxShown(k.shot(placed + 3)));
    EXPECT_EQ(k.shot(placed + 4), masked);
    // Del: the masks taken back, the rows as they were.
    EXPECT_EQ(k.shot(placed + 5), before);
    const Session& s = bench.s();
    EXPECT_FALSE(s.table.masked[30] || s.table.masked[61]);
    EXPECT_EQ(s.table.rows[0].moment, 4200.0f) << "the rows are left as they are";

    // What O masked, in the table before Del.
    const auto againHeld = std::make_unique<RunBench>();
    RunBench& again = *againHeld;
    drawMainScreen(again.s());
    again.loadProfile(points);
    again.type(std::string(SpikedSphere) + R"("O" Enter Esc)");
    runInterpretation(again.s());
    const ModelTable& t = again.s().table;
    std::vector<int> maskedPoints;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (t.masked[i]) maskedPoints.push_back(static_cast<int>(i + 1));
    }
    EXPECT_EQ(maskedPoints, (std::vector<int>{31, 62}));
    EXPECT_EQ(t.rows[0].moment, 4200.0f);

    const auto emptyHeld = std::make_unique<RunBench>();
    RunBench& empty = *emptyHeld;
    drawMainScreen(empty.s());
    empty.loadProfile(points);
    empty.type(R"("O" Enter Esc)");
    runInterpretation(empty.s());
    EXPECT_TRUE(messageBoxShown(empty.keys.shot(1)));
    EXPECT_EQ(empty.keys.shot(2), empty.keys.shot(0));
    EXPECT_EQ(empty.s().table.masked, PointFlags{});
}

// The O notice names up to 8 points within the lines of a message, then how many more.
TEST(FittingAids, TheSuspectNoticeNamesEightPointsThenHowManyMore) {
    EXPECT_EQ(suspectNotice({}),
              (std::array<std::string, 3>{"No point is suspect: no residual of the",
                                          "robust fit exceeds 4 times its scale.",
                                          "Nothing was masked."}));
    EXPECT_EQ(suspectNotice({7}),
              (std::array<std::string, 3>{"Masked 1 suspect point (|r| > 4 s):", "7.", ""}));
    const std::array<std::string, 3> many = suspectNotice(
        {100001, 100002, 100003, 100004, 100005, 100006, 100007, 100008, 100009, 100010});
    EXPECT_EQ(many[0], "Masked 10 suspect points (|r| > 4 s):");
    EXPECT_EQ(many[1] + " " + many[2],
              "100001, 100002, 100003, 100004, 100005, 100006, 100007, 100008 and 2 more.");
    for (const std::string& line : many) EXPECT_LE(line.size(), MessageLineLength);
}

}  // namespace
}  // namespace korvelan

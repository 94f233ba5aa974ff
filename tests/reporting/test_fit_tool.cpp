// korvelan-fit as a whole process, its refinement: the sample files' bodies recovered, its
// JSON (parsed by Python's json module) against the refinement run in this process, held
// parameters, the refined model file against the F key's and against Model input and Model
// saving, and what the report says beside the values. Its bad input and outputs are in
// test_fit_tool_inputs.cpp, its searches, batches and posterior in test_fit_search.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fitting/refine.h"
#include "formats/model_format.h"
#include "reporting/model_source.h"
#include "tests/fitting/sample_models.h"
#include "tests/reporting/fit_tool.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

using testing::asSingle;
using testing::bodyKey;
using testing::bodyPath;
using testing::fitTool;
using testing::flatJson;
using testing::modelFile;
using testing::offModel;
using testing::ProcessResult;
using testing::sameBits;
using testing::ScriptedRun;
using testing::TempWorkDir;
using testing::TrueBody;

// The refinement as the tool runs it, in this process, on the model file `name`.
struct InProcess {
    std::unique_ptr<Workspace> w = std::make_unique<Workspace>();
    std::unique_ptr<ModelState> loaded;
    RefineResult r;

    explicit InProcess(const std::string& name, const RefineOptions& given = {}) {
        EXPECT_TRUE(reporting::readModel(name, *w).read);
        loaded = std::make_unique<ModelState>(ModelState{w->table, w->curve});
        RefineOptions options = given;
        options.loaded = loaded.get();
        r = refineModel(w->profile, w->table, w->curve, options);
    }
};

struct Recovery {
    const char* name;
    const char* file;
    double noise;   // mV, as the sample was made
    bool withoutH;  // the sheets saved without their #H lines
};

class FitRecovers : public ::testing::TestWithParam<Recovery> {};

// Each sample file from its bodies placed 20 % off: every parameter within four standard
// errors of the truth (and the half hundredth of the file's rounding), the RMS down to about
// the noise, nothing on a bound. The JSON has exactly the keys it should, and its numbers
// are exactly those of the same refinement run here.
TEST_P(FitRecovers, TheSampleFilesBodiesWithExactJson) {
    const Recovery& c = GetParam();
    TempWorkDir dir(false);
    dir.write("START.MOD", offModel(c.file, c.withoutH));
    const ProcessResult p = fitTool({"START.MOD", "--json"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(std::count(p.out.begin(), p.out.end(), '\n'), 1);
    const bool estimated = p.err.find("estimated from its curve") != std::string::npos;
    EXPECT_EQ(estimated, c.withoutH) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    ASSERT_FALSE(json.empty()) << p.out;

    const InProcess here("START.MOD");
    const RefineResult& r = here.r;
    ASSERT_TRUE(r.changed());
    EXPECT_EQ(json.at("{}"), "stations,steps,rms_before,rms_after,bodies,warnings");
    EXPECT_EQ(json.at("stations"), std::to_string(r.after.count));
    EXPECT_EQ(json.at("steps"), std::to_string(r.steps));
    EXPECT_EQ(std::stod(json.at("rms_before")), r.before.rms);
    EXPECT_EQ(std::stod(json.at("rms_after")), r.after.rms);
    EXPECT_LT(r.after.rms, r.before.rms);
    EXPECT_LT(r.after.rms, 1.15 * c.noise);

    const std::vector<TrueBody> truth = testing::sampleBodies(c.file);
    ASSERT_EQ(json.at("bodies[]"), std::to_string(truth.size()));
    for (int row = 1; row <= static_cast<int>(truth.size()); ++row) {
        const TrueBody& t = truth[static_cast<std::size_t>(row - 1)];
        const bool sheet = t.model == BodyModel::Sheet;
        EXPECT_EQ(json.at(bodyPath(row) + "{}"), "row,model,x0,M,h,H,angle,sd,at_bound");
        EXPECT_EQ(json.at(bodyKey(row, "at_bound") + "[]"), "0");
        EXPECT_EQ(json.at(bodyKey(row, "row")), std::to_string(row));
        EXPECT_EQ(json.at(bodyKey(row, "model")), "'" + std::string(bodyName(t.model)) + "'");
        EXPECT_EQ(json.at(bodyKey(row, "sd") + "{}"), sheet ? "x0,M,h,H,angle" : "x0,M,h,angle");
        if (!sheet) {
            EXPECT_EQ(json.at(bodyKey(row, "H")), "null");
        }
    }
    for (const ParameterResult& q : r.parameters) {
        const std::string name(fitParameterName(q.parameter));
        const std::string value = json.at(bodyKey(q.row, name));
        const std::string sd = json.at(bodyKey(q.row, "sd." + name));
        EXPECT_TRUE(sameBits(asSingle(value), q.refined)) << name << " " << value;
        ASSERT_TRUE(q.standardError.has_value());
        EXPECT_EQ(std::stod(sd), *q.standardError) << name;

        const TrueBody& t = truth[static_cast<std::size_t>(q.row - 1)];
        const float expected = q.parameter == FitParameter::OriginX  ? t.originX
                               : q.parameter == FitParameter::Moment ? t.moment
                               : q.parameter == FitParameter::Depth  ? t.depth
                               : q.parameter == FitParameter::Angle  ? t.polAngle
                                                                     : t.lowerDepth;
        EXPECT_NEAR(std::stod(value), static_cast<double>(expected), 4.0 * *q.standardError + 0.005)
            << c.file << " row " << q.row << " " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, FitRecovers,
                         ::testing::Values(Recovery{"SPHERE", "SPHERE.DAT", 1.0, false},
                                           Recovery{"CYLINDER", "CYLINDER.DAT", 1.0, false},
                                           Recovery{"SHEET", "SHEET.DAT", 1.5, false},
                                           Recovery{"BODIES", "BODIES.DAT", 1.5, false},
                                           Recovery{"BODIES_WITHOUT_H", "BODIES.DAT", 1.5, true},
                                           Recovery{"LONG", "LONG.DAT", 1.0, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The body fields of a model file's row (48 columns after the count line), and its #H lines.
std::string bodyLineOf(const std::string& file, int row) {
    std::size_t at = 0;
    for (int k = 0; k < row; ++k) at = file.find("\r\n", at) + 2;
    return file.substr(at, 48);
}

// Held parameters keep their values bit for bit, in the JSON, in the table and in the
// written file, and have no standard error; the others are refined with one.
TEST(FitTool, HeldParametersKeepTheirValuesAndHaveNoStandardError) {
    TempWorkDir dir(false);
    const std::string start = offModel("BODIES.DAT");
    dir.write("START.MOD", start);
    const std::vector<std::string> fix{"--fix", "angle,1:M", "--fix=3:H"};
    std::vector<std::string> args{"START.MOD", "--json", "-o", "OUT.MOD"};
    args.insert(args.end(), fix.begin(), fix.end());
    const ProcessResult p = fitTool(args);
    ASSERT_EQ(p.status, 0) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    ASSERT_FALSE(json.empty()) << p.out;

    const auto readRecord = std::make_unique<Workspace>();
    Workspace& read = *readRecord;
    ASSERT_TRUE(reporting::readModel("START.MOD", read).read);
    const auto held = [](int row, FitParameter q) {
        return q == FitParameter::Angle || (row == 1 && q == FitParameter::Moment) ||
               (row == 3 && q == FitParameter::LowerDepth);
    };
    for (int row = 1; row <= 3; ++row) {
        const BodyRow& b = read.table.rows[static_cast<std::size_t>(row - 1)];
        for (const FitParameter q :
             {FitParameter::OriginX, FitParameter::Moment, FitParameter::Depth,
              FitParameter::LowerDepth, FitParameter::Angle}) {
            if (q == FitParameter::LowerDepth && row != 3) continue;
            const std::string name(fitParameterName(q));
            const float value = asSingle(json.at(bodyKey(row, name)));
            const float startValue = q == FitParameter::OriginX  ? b.originX
                                     : q == FitParameter::Moment ? b.moment
                                     : q == FitParameter::Depth  ? b.depth
                                     : q == FitParameter::Angle  ? b.polAngle
                                                                 : read.table.lowerDepth[2];
            const bool hasSd = json.count(bodyKey(row, "sd." + name)) == 1;
            if (held(row, q)) {
                EXPECT_TRUE(sameBits(value, startValue)) << row << " " << name;
                EXPECT_FALSE(hasSd) << row << " " << name;
            } else {
                EXPECT_FALSE(sameBits(value, startValue)) << row << " " << name;
                EXPECT_TRUE(hasSd) << row << " " << name;
                EXPECT_NE(json.at(bodyKey(row, "sd." + name)), "null");
            }
        }
    }
    // The file: row 1's M field and every angle field as they were, the sheet's #H line
    // too; the refined rows' exact values follow on their #V lines, the held ones as given.
    const std::string out = dir.read("OUT.MOD");
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(bodyLineOf(out, row).substr(39), bodyLineOf(start, row).substr(39));
    }
    EXPECT_EQ(bodyLineOf(out, 1).substr(19, 9), bodyLineOf(start, 1).substr(19, 9));
    EXPECT_NE(bodyLineOf(out, 1).substr(0, 9), bodyLineOf(start, 1).substr(0, 9));
    const std::string lowerDepth = start.substr(start.find("#H"));
    EXPECT_EQ(out.substr(out.find("#H"), lowerDepth.size()), lowerDepth);
    EXPECT_NE(out.find("\r\n#V 1 "), std::string::npos) << out;

    // The table: "fixed" in the standard error's column of exactly the held lines, every
    // column aligned with its heading.
    const ProcessResult table = fitTool({"START.MOD", "--fix", "angle,1:M", "--fix", "3:H"});
    ASSERT_EQ(table.status, 0) << table.err;
    std::istringstream lines(table.out);
    std::string line;
    while (std::getline(lines, line) && !line.starts_with("row")) {
    }
    const std::size_t errorColumn = line.find("standard error");
    const std::size_t refinedEnd = line.find("refined") + 7;
    ASSERT_NE(errorColumn, std::string::npos) << table.out;
    int fixedLines = 0, rows = 0;
    while (std::getline(lines, line) && !line.empty()) {
        ++rows;
        EXPECT_EQ(line[refinedEnd - 1] != ' ' && line[refinedEnd] == ' ', true) << line;
        const std::string error = line.substr(errorColumn);
        if (error == "fixed") ++fixedLines;
        EXPECT_TRUE(error == "fixed" || error.starts_with("± ")) << line;
    }
    EXPECT_EQ(rows, 13);
    EXPECT_EQ(fixedLines, 5);
}

// One model refined by the F key in the program and by the tool: the same rows bit for bit,
// the same file from Model saving and from -o; and that file read by Model input and written
// again by Model saving is the same byte for byte. The sheet has no #H line, so both estimate
// its H from the file's curve first.
TEST(FitTool, RefinesAsTheFKeyAndWritesWhatModelSavingWrites) {
    TempWorkDir dir;
    dir.write("START.MOD", offModel("BODIES.DAT", true));
    ScriptedRun fKey(
        "Enter Down*3 Enter \"START.MOD\" Enter \"F\" Enter Esc "
        "Down Down Enter \"FKEY.MOD\" Enter Esc \"y\"");
    ASSERT_EQ(fKey.run(), 0) << fKey.errors();
    const ProcessResult p = fitTool({"START.MOD", "-o", "TOOL.MOD", "--json"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(dir.read("TOOL.MOD"), dir.read("FKEY.MOD"));
    EXPECT_NE(dir.read("TOOL.MOD"), dir.read("START.MOD"));

    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    ASSERT_FALSE(json.empty()) << p.out;
    const ModelTable& t = fKey.session().table;
    ASSERT_EQ(t.bodyCount(), 3);
    for (int row = 1; row <= 3; ++row) {
        const BodyRow& b = t.rows[static_cast<std::size_t>(row - 1)];
        EXPECT_TRUE(sameBits(asSingle(json.at(bodyKey(row, "x0"))), b.originX));
        EXPECT_TRUE(sameBits(asSingle(json.at(bodyKey(row, "M"))), b.moment));
        EXPECT_TRUE(sameBits(asSingle(json.at(bodyKey(row, "h"))), b.depth));
        EXPECT_TRUE(sameBits(asSingle(json.at(bodyKey(row, "angle"))), b.polAngle));
    }
    EXPECT_TRUE(t.lowerDepthKnown[2]);
    EXPECT_TRUE(sameBits(asSingle(json.at(bodyKey(3, "H"))), t.lowerDepth[2]));

    ScriptedRun again(
        "Enter Down*3 Enter \"TOOL.MOD\" Enter Esc Down Down Enter \"AGAIN.MOD\" Enter Esc \"y\"");
    ASSERT_EQ(again.run(), 0) << again.errors();
    EXPECT_EQ(dir.read("AGAIN.MOD"), dir.read("TOOL.MOD"));
}

// The regional: --regional adds it as B does and refines it with the bodies as F does (the
// same file as the keys save), the JSON reports it, --mask leaves points out and -o writes
// them, --fix level,gradient holds it bit for bit; the bad lists and entries are refused.
TEST(FitTool, RegionalAndMasksAsTheKeysGiveThem) {
    TempWorkDir dir;
    dir.write("START.MOD", offModel("SURVEY.DAT"));
    ScriptedRun keys(
        "Enter Down*3 Enter \"START.MOD\" Enter \"B\" \"F\" Enter Esc "
        "Down Down Enter \"FKEY.MOD\" Enter Esc \"y\"");
    ASSERT_EQ(keys.run(), 0) << keys.errors();
    const ProcessResult p = fitTool({"START.MOD", "--regional", "-o", "TOOL.MOD", "--json"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(dir.read("TOOL.MOD"), dir.read("FKEY.MOD"));
    const RegionalBackground& g = keys.session().table.regional;
    ASSERT_TRUE(g.on);
    std::map<std::string, std::string> json = flatJson(dir, p.out);
    EXPECT_EQ(json.at("regional{}"), "xc,level,gradient,sd,at_bound");
    EXPECT_TRUE(sameBits(asSingle(json.at("regional.xc")), g.centreX));
    EXPECT_TRUE(sameBits(asSingle(json.at("regional.level")), g.level));
    EXPECT_TRUE(sameBits(asSingle(json.at("regional.gradient")), g.gradient));
    EXPECT_EQ(json.at("regional.sd{}"), "level,gradient");
    EXPECT_EQ(json.at("regional.at_bound[]"), "0");
    EXPECT_EQ(json.at("stations"), "185");

    const ProcessResult masked =
        fitTool({"TOOL.MOD", "--mask", "31, 72", "--mask=98,141", "-o", "MASKED.MOD", "--json"});
    ASSERT_EQ(masked.status, 0) << masked.err;
    EXPECT_EQ(flatJson(dir, masked.out).at("stations"), "181");
    const std::string file = dir.read("MASKED.MOD");
    EXPECT_TRUE(file.ends_with("\r\n#X 31\r\n#X 72\r\n#X 98\r\n#X 141\r\n")) << file;

    const ProcessResult held = fitTool({"MASKED.MOD", "--fix", "level,gradient", "--json"});
    ASSERT_EQ(held.status, 0) << held.err;
    json = flatJson(dir, held.out);
    const ModelFileContents m = parseModelFile(file);
    EXPECT_TRUE(sameBits(asSingle(json.at("regional.level")), m.regional.level));
    EXPECT_TRUE(sameBits(asSingle(json.at("regional.gradient")), m.regional.gradient));
    EXPECT_EQ(json.at("regional.sd{}"), "");
    EXPECT_EQ(flatJson(dir, fitTool({"START.MOD", "--json"}).out).count("regional{}"), 0u);

    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"START.MOD", "--mask", "186"},
          {"START.MOD", "--mask", "0"},
          {"START.MOD", "--mask", "3,,4"},
          {"START.MOD", "--mask", "x"},
          {"START.MOD", "--fix", "level"},
          {"MASKED.MOD", "--fix", "1:gradient"}}) {
        const ProcessResult r = fitTool(bad);
        EXPECT_EQ(r.status, 2) << bad[2];
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// SURVEY.DAT's four faulty electrodes: --robust lists them as suspect and keeps the plain
// RMS; --mask auto masks them, fits again, and -o writes their #X lines, as masking them by
// hand would.
TEST(FitTool, RobustListsTheSpikesAndMaskAutoMasksThem) {
    TempWorkDir dir;
    dir.write("START.MOD", offModel("SURVEY.DAT"));
    const ProcessResult plain = fitTool({"START.MOD", "--regional", "--json"});
    const ProcessResult robust = fitTool({"START.MOD", "--regional", "--robust", "--json"});
    ASSERT_EQ(robust.status, 0) << robust.err;
    std::map<std::string, std::string> json = flatJson(dir, robust.out);
    EXPECT_EQ(json.at("suspect[]"), "4");
    EXPECT_EQ(
        json.at("suspect.0") + json.at("suspect.1") + json.at("suspect.2") + json.at("suspect.3"),
        "317298141");
    EXPECT_EQ(json.at("rms_before"), flatJson(dir, plain.out).at("rms_before"));
    EXPECT_EQ(json.at("stations"), "185");
    const ProcessResult text = fitTool({"START.MOD", "--regional", "--robust"});
    EXPECT_NE(text.out.find("suspect (|r| > 4 s): points 31, 72, 98, 141\n"), std::string::npos)
        << text.out;

    const ProcessResult automatic = fitTool(
        {"START.MOD", "--regional", "--robust", "--mask", "auto", "-o", "AUTO.MOD", "--json"});
    ASSERT_EQ(automatic.status, 0) << automatic.err;
    json = flatJson(dir, automatic.out);
    EXPECT_EQ(json.at("masked_auto[]"), "4");
    EXPECT_EQ(json.at("stations"), "181");
    EXPECT_EQ(json.at("suspect[]"), "0");
    const std::string file = dir.read("AUTO.MOD");
    EXPECT_TRUE(file.ends_with("\r\n#X 31\r\n#X 72\r\n#X 98\r\n#X 141\r\n")) << file;
    // By hand: the same points masked, the same robust fit.
    const ProcessResult byHand = fitTool(
        {"START.MOD", "--regional", "--robust", "--mask", "31,72,98,141", "-o", "HAND.MOD"});
    ASSERT_EQ(byHand.status, 0) << byHand.err;
    EXPECT_EQ(dir.read("HAND.MOD"), file);

    // A plan's robust column, with mask auto: the search of the data file finds them too.
    dir.write("SURVEY.DAT", dir.read(testing::runDir() / "SURVEY.DAT"));
    dir.write("PLAN.CSV", "file,bodies,regional,robust,mask\nSURVEY.DAT,sphere,yes,yes,auto\n");
    const ProcessResult plan = fitTool({"--plan", "PLAN.CSV", "--json"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    json = flatJson(dir, plan.out);
    EXPECT_EQ(json.at("masked_auto[]"), "4");
    EXPECT_EQ(json.at("stations"), "181");
}

// A start that no result can better (its curve's own samples as the profile, which it meets
// to the single-precision reals): status 0, the report says so in one sentence, and -o
// writes the model unchanged.
TEST(FitTool, AStartAlreadyBestIsSaidAndWrittenUnchanged) {
    TempWorkDir dir(false);
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    testing::sampleModel(w, "SPHERE.DAT", 0.0f);
    w.profile.pointCount = w.curve.sampleCount;
    std::copy(w.curve.sampleX.begin(), w.curve.sampleX.end(), w.profile.x.begin());
    std::copy(w.curve.sampleV.begin(), w.curve.sampleV.end(), w.profile.v.begin());
    dir.write("BEST.MOD", modelFile(w));
    const ProcessResult p = fitTool({"BEST.MOD", "-o", "OUT.MOD"});
    ASSERT_EQ(p.status, 0) << p.err;
    const InProcess here("BEST.MOD");
    ASSERT_EQ(here.r.outcome, RefineOutcome::NotLower);
    const std::string steps =
        std::to_string(here.r.steps) + (here.r.steps == 1 ? " step" : " steps");
    EXPECT_TRUE(p.out.starts_with("BEST.MOD: not changed: no result of the solver's " + steps +
                                  " lowered the RMS, N = 501 points\n"))
        << p.out;
    const std::size_t rms = p.out.find("\nRMS ");
    ASSERT_NE(rms, std::string::npos);
    const std::string line = p.out.substr(rms + 5, p.out.find('\n', rms + 1) - rms - 5);
    const std::string before = line.substr(0, line.find(" mV before"));
    EXPECT_EQ(line, before + " mV before, " + before + " mV after") << p.out;
    EXPECT_EQ(p.out.find("best"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("The model is written unchanged to OUT.MOD."), std::string::npos);
    EXPECT_EQ(dir.read("OUT.MOD"), dir.read("BEST.MOD"));
}

// A profile of 101 points every 4 m from the given bodies, with a noise of about 1 mV from a
// fixed sequence, and the bodies of `start` on it.
std::string syntheticModel(const std::vector<TrueBody>& truth, const std::vector<TrueBody>& start) {
    const auto w = std::make_unique<Workspace>();
    ProfileData& p = w->profile;
    p.pointCount = 101;
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < 101; ++i) {
        state = state * 1664525u + 1013904223u;
        const double x = 4.0 * static_cast<double>(i);
        double v = 3.4 * (static_cast<double>(state >> 8) / 16777216.0 - 0.5);
        for (const TrueBody& b : truth) {
            v += testing::formulaOf(b).valueAt(x - static_cast<double>(b.originX));
        }
        p.x[i] = static_cast<float>(x);
        p.v[i] = static_cast<float>(v);
    }
    p.startX = p.x[0];
    p.endX = p.x[100];
    for (const TrueBody& b : start) testing::addBody(*w, b);
    return modelFile(*w);
}

// Bodies at fractional origins: the values reported are the values of the saved rows, bit for
// bit, and the truth lies within a few standard errors of them. With the fractional origin
// held, the better model that exists around it is found, and the origin keeps its bits.
TEST(FitTool, ReportsTheValuesTheSavedRowsHold) {
    TempWorkDir dir(false);
    const std::vector<TrueBody> truth{{BodyModel::Sphere, 183.5f, 5000, 22, 0, 35},
                                      {BodyModel::Cylinder, 302.25f, 800, 12, 0, 120}};
    std::vector<TrueBody> start{testing::offBy(truth[0], 0.2f), testing::offBy(truth[1], 0.2f)};
    dir.write("START.MOD", syntheticModel(truth, start));
    const ProcessResult p = fitTool({"START.MOD", "--json", "-o", "OUT.MOD"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    ASSERT_FALSE(json.empty()) << p.out;
    const auto savedRecord = std::make_unique<Workspace>();
    Workspace& saved = *savedRecord;
    ASSERT_TRUE(reporting::readModel("OUT.MOD", saved).read);
    for (int row = 1; row <= 2; ++row) {
        for (const FitParameter q : {FitParameter::OriginX, FitParameter::Moment,
                                     FitParameter::Depth, FitParameter::Angle}) {
            const std::string name(fitParameterName(q));
            EXPECT_TRUE(
                sameBits(asSingle(json.at(bodyKey(row, name))), rowParameter(saved.table, row, q)))
                << row << " " << name;
        }
    }
    EXPECT_NEAR(std::stod(json.at(bodyKey(1, "x0"))), 183.5,
                3.0 * std::stod(json.at(bodyKey(1, "sd.x0"))));
    EXPECT_NEAR(std::stod(json.at(bodyKey(2, "x0"))), 302.25,
                3.0 * std::stod(json.at(bodyKey(2, "sd.x0"))));

    start[0].originX = 183.5f;
    dir.write("HELD.MOD", syntheticModel(truth, start));
    const ProcessResult held = fitTool({"HELD.MOD", "--fix", "1:x0", "--json"});
    ASSERT_EQ(held.status, 0) << held.err;
    const std::map<std::string, std::string> h = flatJson(dir, held.out);
    ASSERT_FALSE(h.empty()) << held.out;
    EXPECT_LT(std::stod(h.at("rms_after")), std::stod(h.at("rms_before")));
    EXPECT_LT(std::stod(h.at("rms_after")), 1.2);
    EXPECT_EQ(h.at(bodyKey(1, "x0")), "183.5");
    EXPECT_EQ(h.count(bodyKey(1, "sd.x0")), 0u);
}

// A parameter on its bound (an anomaly whose body lies beyond where x0 may go): "at bound" in
// place of its standard error, the note naming it, and in the JSON its name in "at_bound"
// and no "sd" entry.
TEST(FitTool, AParameterOnItsBoundIsSaid) {
    TempWorkDir dir(false);
    dir.write("FAR.MOD", syntheticModel({{BodyModel::Cylinder, 1040, 80000, 80, 0, 10}},
                                        {{BodyModel::Cylinder, 600, 16000, 80, 0, 10}}));
    const ProcessResult table = fitTool({"FAR.MOD"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("\nFAR.MOD: row 1: x0 at its bound\n"), std::string::npos)
        << table.out;
    const std::size_t x0 = table.out.find("\n  1  CYLINDER  x0 ");
    ASSERT_NE(x0, std::string::npos) << table.out;
    const std::string line = table.out.substr(x0 + 1, table.out.find('\n', x0 + 1) - x0 - 1);
    // Within a ten-thousandth of its interval of [-400, 800] m from the end.
    EXPECT_TRUE(line.ends_with("  at bound")) << line;
    EXPECT_NEAR(std::stod(line.substr(line.find("600") + 3)), 800.0, 0.12) << line;
    const ProcessResult json = fitTool({"FAR.MOD", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.err.find("korvelan-fit: FAR.MOD: row 1: x0 at its bound\n"), std::string::npos);
    const std::map<std::string, std::string> flat = flatJson(dir, json.out);
    ASSERT_FALSE(flat.empty()) << json.out;
    EXPECT_NEAR(std::stod(flat.at(bodyKey(1, "x0"))), 800.0, 0.12);
    EXPECT_EQ(flat.at(bodyKey(1, "at_bound") + "[]"), "1");
    EXPECT_EQ(flat.at(bodyKey(1, "at_bound.0")), "'x0'");
    EXPECT_EQ(flat.at(bodyKey(1, "sd") + "{}"), "M,h,angle");
}

// What the report says beside the values, against the same refinement run here: "n/a" (null
// in the JSON) where the Jacobian leaves a parameter undetermined, a warning line for each
// strongly correlated pair (on stderr with --json, whose stdout stays one object, and in its
// "warnings"), and the step limit; each line headed by the model file's name.
TEST(FitTool, UndeterminedErrorsCorrelationsAndTheStepLimitAreSaid) {
    TempWorkDir dir(false);
    {
        // A second sphere whose M is held at 0 adds nothing: its x0, h and angle are
        // undetermined.
        const auto wRecord = std::make_unique<Workspace>();
        Workspace& w = *wRecord;
        testing::sampleModel(w, "SPHERE.DAT", 0.2f);
        testing::addBody(w, {BodyModel::Sphere, 100, 0, 10, 0, 30});
        dir.write("NULL.MOD", modelFile(w));
        // Only the sphere's right flank: its depth and angle trade off.
        const auto fRecord = std::make_unique<Workspace>();
        Workspace& f = *fRecord;
        testing::loadSample(f, "SPHERE.DAT");
        int n = 0;
        for (int i = 0; i < f.profile.pointCount; ++i) {
            if (f.profile.x[static_cast<std::size_t>(i)] < 320) continue;
            f.profile.x[static_cast<std::size_t>(n)] = f.profile.x[static_cast<std::size_t>(i)];
            f.profile.v[static_cast<std::size_t>(n++)] = f.profile.v[static_cast<std::size_t>(i)];
        }
        f.profile.pointCount = n;
        f.profile.startX = f.profile.x[0];
        f.profile.endX = f.profile.x[static_cast<std::size_t>(n - 1)];
        testing::addBody(f, {BodyModel::Sphere, 250, 4800, 20, 0, 36});
        dir.write("FLANK.MOD", modelFile(f));
        // Two spheres sharing one anomaly: the solver wanders to its step limit.
        const auto tRecord = std::make_unique<Workspace>();
        Workspace& t = *tRecord;
        testing::loadSample(t, "SPHERE.DAT");
        testing::addBody(t, {BodyModel::Sphere, 240, 2000, 22, 0, 30});
        testing::addBody(t, {BodyModel::Sphere, 262, 2000, 22, 0, 30});
        dir.write("TWIN.MOD", modelFile(t));
    }

    RefineOptions held;
    held.fixed.hold(2, FitParameter::Moment);
    const InProcess undetermined("NULL.MOD", held);
    const ProcessResult table = fitTool({"NULL.MOD", "--fix", "2:M"});
    const ProcessResult json = fitTool({"NULL.MOD", "--fix", "2:M", "--json"});
    ASSERT_EQ(table.status, 0) << table.err;
    ASSERT_EQ(json.status, 0) << json.err;
    const std::map<std::string, std::string> flat = flatJson(dir, json.out);
    ASSERT_FALSE(flat.empty()) << json.out;
    // The table's line of each parameter of row 2: "n/a" for those, "fixed" for M.
    std::map<std::string, std::string> errorOf;
    std::istringstream tableLines(table.out);
    for (std::string line; std::getline(tableLines, line);) {
        if (!line.starts_with("  2  SPHERE  ")) continue;
        const std::string name = line.substr(13, line.find(' ', 13) - 13);
        errorOf[name] = line.substr(line.find_last_of(' ') + 1);
    }
    EXPECT_EQ(errorOf, (std::map<std::string, std::string>{
                           {"x0", "n/a"}, {"M", "fixed"}, {"h", "n/a"}, {"angle", "n/a"}}))
        << table.out;
    for (const ParameterResult& q : undetermined.r.parameters) {
        if (q.row == 2) {
            EXPECT_FALSE(q.standardError.has_value());
        }
    }
    EXPECT_EQ(flat.at(bodyKey(2, "sd") + "{}"), "x0,h,angle");
    for (const char* name : {"x0", "h", "angle"}) {
        EXPECT_EQ(flat.at(bodyKey(2, std::string("sd.") + name)), "null") << name;
    }
    EXPECT_NE(flat.at(bodyKey(1, "sd.M")), "null");

    const InProcess flank("FLANK.MOD");
    const std::size_t pairs = flank.r.strongCorrelations().size();
    ASSERT_GT(pairs, 0u);
    const ProcessResult flankTable = fitTool({"FLANK.MOD"});
    const ProcessResult flankJson = fitTool({"FLANK.MOD", "--json"});
    ASSERT_EQ(flankTable.status, 0) << flankTable.err;
    ASSERT_EQ(flankJson.status, 0) << flankJson.err;
    const auto warnings = [](const std::string& text, const std::string& prefix) {
        std::size_t count = 0;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with(prefix + "warning: row ") &&
                line.find(" are strongly correlated (") != std::string::npos) {
                ++count;
            }
        }
        return count;
    };
    EXPECT_EQ(warnings(flankTable.out, "FLANK.MOD: "), pairs) << flankTable.out;
    EXPECT_EQ(warnings(flankJson.err, "korvelan-fit: FLANK.MOD: "), pairs) << flankJson.err;
    const std::map<std::string, std::string> flankFlat = flatJson(dir, flankJson.out);
    EXPECT_EQ(flankFlat.at("warnings[]"), std::to_string(pairs)) << flankJson.out;
    EXPECT_TRUE(flankFlat.at("warnings.0").starts_with("'warning: row ")) << flankJson.out;

    const InProcess twin("TWIN.MOD");
    ASSERT_EQ(twin.r.outcome, RefineOutcome::StepLimitReached);
    const ProcessResult limit = fitTool({"TWIN.MOD"});
    EXPECT_EQ(limit.status, 0) << limit.err;
    EXPECT_TRUE(
        limit.out.starts_with("TWIN.MOD: refined in " + std::to_string(twin.r.steps) + " steps"))
        << limit.out;
    EXPECT_NE(limit.out.find("\nTWIN.MOD: the step limit was reached: the best of the solver's "
                             "steps that lowered the RMS"),
              std::string::npos)
        << limit.out;
}

TEST(FitTool, HelpAndVersion) {
    const ProcessResult help = fitTool({"--help"});
    EXPECT_EQ(help.status, 0);
    // Laid out for help2man, which makes the manual page from it.
    EXPECT_TRUE(help.out.starts_with("Usage: korvelan-fit [OPTION]... MODEL.MOD...\n"));
    for (const char* section : {"Options:", "Search:", "Compare:", "Posterior:", "Report:", "JSON:",
                                "Exit status:", "Examples:"}) {
        EXPECT_NE(help.out.find(std::string("\n\n") + section + "\n"), std::string::npos)
            << section;
    }
    const ProcessResult version = fitTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "korvelan-fit 1.0.0\n");
}

}  // namespace
}  // namespace korvelan

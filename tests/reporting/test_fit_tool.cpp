// korvelan-fit as a whole process: the sample files' bodies recovered, its JSON (parsed by
// Python's json module) against the refinement run in this process, held parameters, the
// refined model file against the F key's and against Model input and Model saving, and
// what it does with bad input (its exit status, one line on stderr, nothing written).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fitting/refine.h"
#include "formats/model_format.h"
#include "reporting/model_source.h"
#include "tests/fitting/sample_models.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::ScriptedRun;
using testing::TempWorkDir;
using testing::TrueBody;

ProcessResult fitTool(const std::vector<std::string>& args) {
    return testing::runProgram(KORVELAN_FIT_PATH, args);
}

std::string modelFile(const Workspace& w) {
    return formatModelFile(w.table, w.profile, w.curve);
}

// A sample file with its bodies placed 20 % off, as a model file; with `withoutH` its sheets
// are saved without their #H lines.
std::string offModel(const std::string& sample, bool withoutH = false) {
    const auto w = std::make_unique<Workspace>();
    testing::sampleModel(*w, sample, 0.2f);
    if (withoutH) w->table.lowerDepthKnown = {};
    return modelFile(*w);
}

// The JSON text flattened by Python's json module, which takes nothing but one whole JSON
// value (NaN and Infinity refused): "path=value" with Python's repr of the value (the
// shortest text that reads back as the same double; an int without a point) or null, and
// for each object "path{}=" its keys in order, for each array "path[]=" its length.
std::map<std::string, std::string> flatJson(const TempWorkDir& dir, const std::string& json) {
    dir.write("flat.py",
              "import json, sys\n"
              "def refuse(c): sys.exit('not JSON: ' + c)\n"
              "d = json.load(open(sys.argv[1]), parse_constant=refuse)\n"
              "def walk(p, v):\n"
              "    if isinstance(v, dict):\n"
              "        print(p + '{}=' + ','.join(v.keys()))\n"
              "        for k, x in v.items(): walk(p + '.' + k if p else k, x)\n"
              "    elif isinstance(v, list):\n"
              "        print(p + '[]=' + str(len(v)))\n"
              "        for i, x in enumerate(v): walk(p + '.' + str(i), x)\n"
              "    else:\n"
              "        print(p + '=' + ('null' if v is None else repr(v)))\n"
              "walk('', d)\n");
    dir.write("out.json", json);
    std::map<std::string, std::string> flat;
    if (std::system("python3 flat.py out.json > flat.txt") != 0) return flat;
    std::istringstream lines(dir.read("flat.txt"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t eq = line.find('=');
        flat[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return flat;
}

// The bits of a JSON number read as a double and then stored as the program stores a body
// value.
float asSingle(const std::string& text) {
    return static_cast<float>(std::stod(text));
}
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The flattened JSON's name of body `row`, and of one of its keys.
std::string bodyPath(int row) {
    return "bodies." + std::to_string(row - 1);
}
std::string bodyKey(int row, const std::string& key) {
    return bodyPath(row) + "." + key;
}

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
    EXPECT_EQ(json.at("{}"), "stations,steps,rms_before,rms_after,bodies");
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

    Workspace read;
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
    // The file: row 1's M field and every angle field as they were, the sheet's #H line too.
    const std::string out = dir.read("OUT.MOD");
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(bodyLineOf(out, row).substr(39), bodyLineOf(start, row).substr(39));
    }
    EXPECT_EQ(bodyLineOf(out, 1).substr(19, 9), bodyLineOf(start, 1).substr(19, 9));
    EXPECT_NE(bodyLineOf(out, 1).substr(0, 9), bodyLineOf(start, 1).substr(0, 9));
    EXPECT_EQ(out.substr(out.find("#H")), start.substr(start.find("#H")));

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

    const ProcessResult masked = fitTool({"TOOL.MOD", "--mask", "31, 72", "--mask=98,141",
                                          "-o", "MASKED.MOD", "--json"});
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

// A start that no result can better (its curve's own samples as the profile, which it meets
// to the single-precision reals): status 0, the report says so in one sentence, and -o
// writes the model unchanged.
TEST(FitTool, AStartAlreadyBestIsSaidAndWrittenUnchanged) {
    TempWorkDir dir(false);
    Workspace w;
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
    Workspace saved;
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
    EXPECT_NE(table.out.find("\nrow 1: x0 at its bound\n"), std::string::npos) << table.out;
    const std::size_t x0 = table.out.find("\n  1  CYLINDER  x0 ");
    ASSERT_NE(x0, std::string::npos) << table.out;
    const std::string line = table.out.substr(x0 + 1, table.out.find('\n', x0 + 1) - x0 - 1);
    EXPECT_TRUE(line.ends_with(" 800  at bound")) << line;
    const ProcessResult json = fitTool({"FAR.MOD", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.err.find("korvelan-fit: row 1: x0 at its bound\n"), std::string::npos);
    const std::map<std::string, std::string> flat = flatJson(dir, json.out);
    ASSERT_FALSE(flat.empty()) << json.out;
    EXPECT_EQ(flat.at(bodyKey(1, "x0")), "800");
    EXPECT_EQ(flat.at(bodyKey(1, "at_bound") + "[]"), "1");
    EXPECT_EQ(flat.at(bodyKey(1, "at_bound.0")), "'x0'");
    EXPECT_EQ(flat.at(bodyKey(1, "sd") + "{}"), "M,h,angle");
}

// What the report says beside the values, against the same refinement run here: "n/a" (null
// in the JSON) where the Jacobian leaves a parameter undetermined, a warning line for each
// strongly correlated pair (on stderr with --json, whose stdout stays one object), and the
// step limit.
TEST(FitTool, UndeterminedErrorsCorrelationsAndTheStepLimitAreSaid) {
    TempWorkDir dir(false);
    {
        // A second sphere whose M is held at 0 adds nothing: its x0, h and angle are
        // undetermined.
        Workspace w;
        testing::sampleModel(w, "SPHERE.DAT", 0.2f);
        testing::addBody(w, {BodyModel::Sphere, 100, 0, 10, 0, 30});
        dir.write("NULL.MOD", modelFile(w));
        // Only the sphere's right flank: its depth and angle trade off.
        Workspace f;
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
        Workspace t;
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
    EXPECT_EQ(warnings(flankTable.out, ""), pairs) << flankTable.out;
    EXPECT_EQ(warnings(flankJson.err, "korvelan-fit: "), pairs) << flankJson.err;
    EXPECT_FALSE(flatJson(dir, flankJson.out).empty()) << flankJson.out;

    const InProcess twin("TWIN.MOD");
    ASSERT_EQ(twin.r.outcome, RefineOutcome::StepLimitReached);
    const ProcessResult limit = fitTool({"TWIN.MOD"});
    EXPECT_EQ(limit.status, 0) << limit.err;
    EXPECT_TRUE(
        limit.out.starts_with("TWIN.MOD: refined in " + std::to_string(twin.r.steps) + " steps"))
        << limit.out;
    EXPECT_NE(limit.out.find("\nthe step limit was reached: the best of the solver's steps that "
                             "lowered the RMS"),
              std::string::npos)
        << limit.out;
}

TEST(FitTool, HelpAndVersion) {
    const ProcessResult help = fitTool({"--help"});
    EXPECT_EQ(help.status, 0);
    // Laid out for help2man, which makes the manual page from it.
    EXPECT_TRUE(help.out.starts_with("Usage: korvelan-fit [OPTION]... MODEL.MOD...\n"));
    for (const char* section : {"Options:", "Search:", "Compare:", "Posterior:", "Report:",
                                "JSON:", "Exit status:", "Examples:"}) {
        EXPECT_NE(help.out.find(std::string("\n\n") + section + "\n"), std::string::npos)
            << section;
    }
    const ProcessResult version = fitTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "korvelan-fit 1.0.0\n");
}

// The names in the working directory, and each file's content.
std::set<std::string> listing(const TempWorkDir& dir) {
    std::set<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        entries.insert(fs::relative(e.path(), dir.path()).string() + "=" +
                       (e.is_regular_file() ? dir.read(fs::relative(e.path(), dir.path())) : ""));
    }
    return entries;
}

// The refined model is put in place only once the whole report has been written: with the
// standard output on a full device the run fails and writes nothing, neither a new file nor
// over an old one, and leaves no staged file.
TEST(FitTool, AReportThatCannotBeWrittenWritesNoModel) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to write the report to";
    TempWorkDir dir(false);
    dir.write("GOOD.MOD", offModel("SPHERE.DAT"));
    dir.write("old.mod", "old");
    const std::set<std::string> before = listing(dir);
    for (const char* args : {"-o NEW.MOD", "-o old.mod --json"}) {
        const std::string command = std::string("'") + KORVELAN_FIT_PATH + "' GOOD.MOD " + args +
                                    " >/dev/full 2>err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << args;
        EXPECT_EQ(WEXITSTATUS(status), 1) << args;
        EXPECT_EQ(dir.read("err.txt"), "korvelan-fit: cannot write the standard output\n");
        dir.remove("err.txt");
        EXPECT_EQ(listing(dir), before) << args;
    }
}

// An output named by a dangling symbolic link is written as the file the link names, in
// its folder; the link stays.
TEST(FitTool, AnOutputNamedByADanglingLinkIsWrittenThrough) {
    TempWorkDir dir(false);
    dir.write("GOOD.MOD", offModel("SPHERE.DAT"));
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink("sub/REFINED.MOD", dir.path() / "link.mod");
    ASSERT_EQ(fitTool({"GOOD.MOD", "-o", "PLAIN.MOD"}).status, 0);
    const ProcessResult r = fitTool({"GOOD.MOD", "-o", "link.mod"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("sub/REFINED.MOD"), dir.read("PLAIN.MOD"));
    EXPECT_EQ(fs::read_symlink(dir.path() / "link.mod"), "sub/REFINED.MOD");
}

// The models of the bad-input cases, beside a good one (SPHERE.DAT with its sphere 20 %
// off).
void writeModels(const TempWorkDir& dir) {
    dir.write("GOOD.MOD", offModel("SPHERE.DAT"));
    dir.write("BAD.MOD", "     1.00\r\n   120.00 SPHERE       5x.00     10.00     30.00\r\n");
    Workspace empty;  // the profile and no body
    testing::loadSample(empty, "SPHERE.DAT");
    dir.write("EMPTY.MOD", modelFile(empty));
    Workspace zero;  // a sphere whose depth is 0
    testing::loadSample(zero, "SPHERE.DAT");
    testing::addBody(zero, {BodyModel::Sphere, 250, 4000, 0, 0, 30});
    dir.write("ZERO.MOD", modelFile(zero));
    Workspace noCurve = empty;  // a body, but no curve
    recordBody(noCurve.table, 250, "SPHERE", 4000, 25, 30);
    dir.write("NOCURVE.MOD", modelFile(noCurve));
    Workspace few;  // three points for a sphere's four parameters
    few.profile.pointCount = 3;
    few.profile.x = {0, 10, 20};
    few.profile.v = {1, 2, 1};
    few.profile.startX = 0;
    few.profile.endX = 20;
    testing::addBody(few, {BodyModel::Sphere, 10, 50, 5, 0, 30});
    dir.write("FEW.MOD", modelFile(few));
    // A sheet without its #H line whose anomaly is 0 whatever its H: the curve does not give H.
    Workspace flat = empty;
    testing::addBody(flat, {BodyModel::Sheet, 250, 0, 10, 60, 50});
    flat.table.lowerDepthKnown = {};
    dir.write("NOH.MOD", modelFile(flat));
    // Data files: a good one, one the program refuses, one of three points.
    dir.write("GOOD.DAT", dir.read(testing::runDir() / "SPHERE.DAT"));
    dir.write("TEXT.DAT", "0 1\nten 2\n");
    dir.write("FEW.DAT", "0 1\n10 2\n20 1\n");
    dir.write("ZIGZAG.DAT", "0 1\n10 2\n20 1\n5 0\n");
}

std::string thirtySixBodies() {
    std::string list = "sphere";
    for (int i = 0; i < 35; ++i) list += ",sheet";
    return list;
}

struct BadInput {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;  // how the one line on stderr begins, after "korvelan-fit: "
};

const BadInput BadInputs[] = {
    {"missing_model", {"NONE.MOD"}, 2, "cannot open NONE.MOD: No such file or directory\n"},
    {"damaged_model",
     {"BAD.MOD", "-o", "out.mod"},
     2,
     "BAD.MOD: The format of the file is not true for KORVELAN (line 2: a body field"},
    {"model_is_a_directory", {"adir", "--json"}, 2, "cannot open adir: Is a directory\n"},
    {"model_is_a_fifo", {"fifo.mod"}, 2, "cannot open fifo.mod: It is not a plain file\n"},
    {"no_model", {"--json"}, 2, "no model file given"},
    {"unknown_option", {"GOOD.MOD", "--csv", "x"}, 2, "unknown option '--csv'"},
    {"missing_value", {"GOOD.MOD", "-o"}, 2, "option '-o' needs a value"},
    {"empty_file_name", {"GOOD.MOD", "--output="}, 2, "option '--output' needs a file name"},
    {"output_twice", {"GOOD.MOD", "-o", "a.mod", "-ob.mod"}, 2, "option '-o' given twice"},
    {"output_is_the_model_file",
     {"GOOD.MOD", "-o", "./GOOD.MOD"},
     2,
     "./GOOD.MOD is the model file"},
    {"fix_unknown_parameter", {"GOOD.MOD", "--fix", "m"}, 2, "--fix: 'm' is not a parameter"},
    {"fix_empty_entry", {"GOOD.MOD", "--fix=x0,,h"}, 2, "--fix 'x0,,h' has an empty entry"},
    {"fix_row_not_a_number",
     {"GOOD.MOD", "--fix", "one:M"},
     2,
     "--fix: 'one:M' does not begin with a row number"},
    {"fix_row_zero", {"GOOD.MOD", "--fix", "0:M"}, 2, "--fix: '0:M' names row 0"},
    {"fix_missing_row", {"GOOD.MOD", "--fix", "h,2:M"}, 2, "--fix 2:M: the model has no row 2"},
    {"fix_H_of_a_sphere", {"GOOD.MOD", "--fix", "1:H"}, 2, "--fix 1:H: row 1 is a SPHERE"},
    {"no_bodies",
     {"EMPTY.MOD", "-o", "old.mod"},
     1,
     "EMPTY.MOD: cannot refine: the model holds no body"},
    {"empty_curve",
     {"NOCURVE.MOD"},
     1,
     "NOCURVE.MOD: cannot refine: the model has no computed curve"},
    {"too_few_points",
     {"FEW.MOD", "--json", "-o", "out.mod"},
     1,
     "FEW.MOD: cannot refine: 3 points are too few for 4 free parameters"},
    {"h_cannot_be_estimated",
     {"NOH.MOD", "-o", "out.mod"},
     1,
     "NOH.MOD: cannot refine: the H of sheet row 1 is not in the file, and the file's curve"},
    {"held_value_outside_its_bounds",
     {"ZERO.MOD", "--fix", "h"},
     1,
     "ZERO.MOD: cannot refine: row 1: the held h = 0 lies outside its bounds, h within "
     "[0.05, 5000]\n"},
    {"everything_held",
     {"GOOD.MOD", "--fix", "x0,M,h,H,angle", "-o", "out.mod"},
     1,
     "GOOD.MOD: cannot refine: every parameter is held"},
    {"output_in_a_missing_directory",
     {"GOOD.MOD", "-o", "nodir/x.mod"},
     1,
     "cannot write nodir/x.mod: No such file or directory"},
    {"output_under_a_plain_file",
     {"GOOD.MOD", "--output", "plain.txt/x.mod"},
     1,
     "cannot write plain.txt/x.mod: Not a directory"},
    {"output_is_a_directory", {"GOOD.MOD", "-o", "adir"}, 1, "cannot write adir: Is a directory"},
    {"bodies_empty", {"--data", "--bodies", " ,", "GOOD.DAT"}, 2, "--bodies needs a list of bodies"},
    {"bodies_unknown",
     {"--data", "--bodies=sphere,cube", "GOOD.DAT"},
     2,
     "--bodies: 'cube' is not a body (sphere, cylinder or sheet)"},
    {"bodies_more_than_35",
     {"--data", "--bodies", thirtySixBodies(), "GOOD.DAT"},
     2,
     "--bodies: 36 bodies are more than the table holds (35)"},
    {"bodies_without_data", {"--bodies", "sphere", "GOOD.MOD"}, 2, "--bodies needs --data"},
    {"data_without_bodies", {"--data", "GOOD.DAT"}, 2, "--data needs --bodies LIST or --compare"},
    {"compare_with_bodies",
     {"--data", "--compare", "--bodies", "sphere", "GOOD.DAT"},
     2,
     "--compare finds one body of each model itself: not with --bodies"},
    {"compare_without_data", {"--compare", "GOOD.MOD"}, 2, "--compare needs --data"},
    {"mcmc_zero", {"GOOD.MOD", "--mcmc", "0"}, 2, "--mcmc needs a number of samples from 1 to"},
    {"mcmc_not_a_number", {"GOOD.MOD", "--mcmc=1e5"}, 2, "--mcmc needs a number of samples"},
    {"output_with_two_files",
     {"GOOD.MOD", "FEW.MOD", "-o", "out.mod"},
     2,
     "-o names the output of one file: with several, use --out-dir"},
    {"out_dir_a_plain_file",
     {"GOOD.MOD", "--out-dir", "plain.txt"},
     2,
     "--out-dir plain.txt: not a folder that may be written"},
    {"out_dir_missing", {"GOOD.MOD", "--out-dir", "nodir"}, 2, "--out-dir nodir: not a folder"},
    {"data_file_refused",
     {"--data", "--bodies", "sphere", "TEXT.DAT", "-o", "out.mod"},
     2,
     "TEXT.DAT: the data file could not be read: line 2 does not hold numbers\n"},
    {"data_too_few_points",
     {"--data", "--bodies", "sphere", "FEW.DAT", "--json", "-o", "out.mod"},
     1,
     "FEW.DAT: cannot search: 3 points are too few for 4 free parameters\n"},
    {"data_turning_back",
     {"--data", "--bodies", "sphere", "ZIGZAG.DAT", "-o", "out.mod"},
     1,
     "ZIGZAG.DAT: x turns back at point 4 (read one survey line with --line)\n"},
    {"search_with_fix", {"GOOD.MOD", "--search", "--fix", "h"}, 2, "--fix holds values a search"},
    {"dangling_link_into_a_missing_directory",
     {"GOOD.MOD", "-o", "gone.mod"},
     1,
     "cannot write gone.mod: No such file or directory"},
};

class FitBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(FitBadInput, OneLineTheStatusAndNothingWritten) {
    const BadInput& c = GetParam();
    TempWorkDir dir(false);
    writeModels(dir);
    dir.write("plain.txt", "text");
    dir.write("old.mod", "old");  // an existing output, which must stay as it was
    fs::create_directory(dir.path() / "adir");
    fs::create_symlink("nodir/x.mod", dir.path() / "gone.mod");
    ASSERT_EQ(mkfifo("fifo.mod", 0600), 0);
    const std::set<std::string> before = listing(dir);

    const ProcessResult r = fitTool(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.err.starts_with(std::string("korvelan-fit: ") + c.message)) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listing(dir), before);  // no output, no temporary file, old.mod unchanged
}

INSTANTIATE_TEST_SUITE_P(Cases, FitBadInput, ::testing::ValuesIn(BadInputs),
                         [](const auto& p) { return std::string(p.param.name); });

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A data file searched with no start: the report has no start values, and -o writes a model
// file (with the regional's #R line and the masks' #X lines) that Model input's reader takes
// back as the rows the JSON reports.
TEST(FitTool, DataSearchWritesTheModelFoundForModelInput) {
    TempWorkDir dir(false);
    writeModels(dir);
    const ProcessResult text = fitTool({"--data", "--bodies", "sphere", "GOOD.DAT"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(text.out.starts_with("GOOD.DAT: found by a search of ")) << text.out;
    EXPECT_NE(text.out.find("  1  SPHERE  x0             -   250.09"), std::string::npos)
        << text.out;

    const ProcessResult p = fitTool({"--data", "--bodies=SPHERE", "--regional", "--mask", "3",
                                     "GOOD.DAT", "-o", "FOUND.MOD", "--json"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    EXPECT_EQ(json.at("{}"), "stations,steps,rms_before,rms_after,bodies,regional,search");
    EXPECT_EQ(json.at("stations"), "100");
    EXPECT_EQ(json.at("search.seed"), "1");
    const auto records = std::make_unique<Workspace>();
    ASSERT_TRUE(reporting::readModel("FOUND.MOD", *records).read);
    const ModelTable& t = records->table;
    ASSERT_EQ(t.bodyCount(), 1);
    const auto single = [&json](const std::string& key) {
        return static_cast<float>(std::stod(json.at(key)));
    };
    EXPECT_EQ(single("bodies.0.x0"), t.rows[0].originX);
    EXPECT_EQ(single("bodies.0.M"), t.rows[0].moment);
    EXPECT_EQ(single("bodies.0.angle"), t.rows[0].polAngle);
    EXPECT_EQ(single("regional.level"), t.regional.level);
    EXPECT_EQ(single("regional.gradient"), t.regional.gradient);
    EXPECT_TRUE(t.regional.on && t.masked[2]);
    EXPECT_NE(dir.read("FOUND.MOD").find("\r\n#X 3\r\n"), std::string::npos);
}

// A data file is read as File input reads it: a German export of SPHERE.DAT walked backwards
// is the same profile, and the report says which columns the header chose and that x were
// read in reverse; stations given by their coordinates are measured along their line, which
// the model file keeps.
TEST(FitTool, DataFilesAsFileInputReadsThem) {
    TempWorkDir dir(false);
    const std::string sphere = dir.read(testing::runDir() / "SPHERE.DAT");
    dir.write("SPHERE.DAT", sphere);
    std::vector<std::pair<std::string, std::string>> points;
    std::istringstream in(sphere);
    for (std::string x, v; in >> x >> v;) points.emplace_back(x, v);
    const auto comma = [](std::string number) {
        std::replace(number.begin(), number.end(), '.', ',');
        return number;
    };
    std::string german = "Punkt;Abstand (m);SP (mV)\r\n", line = "Easting,Northing,SP\n";
    for (std::size_t i = points.size(); i-- > 0;) {
        german += std::to_string(i + 1) + ";" + comma(points[i].first) + ";" +
                  comma(points[i].second) + "\r\n";
    }
    for (const auto& [x, v] : points) {
        const double along = std::stod(x);
        line += std::to_string(512000 + 0.6 * along) + "," + std::to_string(5800000 + 0.8 * along) +
                "," + v + "\n";
    }
    dir.write("GERMAN.CSV", german);
    dir.write("LINE.CSV", line);

    const ProcessResult plain = fitTool({"--data", "--bodies", "sphere", "--json", "SPHERE.DAT"});
    const ProcessResult back = fitTool({"--data", "--bodies", "sphere", "--json", "GERMAN.CSV"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, plain.out);
    EXPECT_EQ(back.err,
              "korvelan-fit: GERMAN.CSV: the header names the columns taken: x from column 2 "
              "(Abstand (m)), V from column 3 (SP (mV))\n"
              "korvelan-fit: GERMAN.CSV: x decrease along the file: the points are read in "
              "reverse, and point numbers count in that order\n");

    const ProcessResult along =
        fitTool({"--data", "--bodies", "sphere", "LINE.CSV", "-o", "LINE.MOD"});
    ASSERT_EQ(along.status, 0) << along.err;
    EXPECT_EQ(along.err,
              "korvelan-fit: LINE.CSV: the header names the columns taken: x along the line of "
              "column 1 (Easting) and column 2 (Northing), V from column 3 (SP)\n");
    const std::string model = dir.read("LINE.MOD");
    const std::size_t tag = model.find("\r\n#L ");
    ASSERT_NE(tag, std::string::npos) << model;
    std::istringstream words(model.substr(tag + 5));
    double e0 = 0, n0 = 0, azimuth = 0;
    words >> e0 >> n0 >> azimuth;
    EXPECT_NEAR(e0, 512000, 1e-3);
    EXPECT_NEAR(n0, 5800000, 1e-3);
    EXPECT_NEAR(azimuth, 36.8699, 1e-3);
}

// Several files: each reported in the order named, with -j as without it; a file that fails
// is reported and the others are still done; --out-dir takes each result under the file's
// name with .MOD; the exit status is the highest.
TEST(FitTool, BatchReportsEveryFileInOrderWithTheHighestStatus) {
    TempWorkDir dir(false);
    writeModels(dir);
    dir.write("CYL.DAT", dir.read(testing::runDir() / "CYLINDER.DAT"));
    fs::create_directory(dir.path() / "out");
    const std::vector<std::string> files{"GOOD.DAT", "TEXT.DAT", "CYL.DAT"};
    const auto run = [&](std::vector<std::string> options) {
        options.insert(options.end(), files.begin(), files.end());
        return fitTool(options);
    };
    const ProcessResult jobs = run({"--data", "--bodies", "sphere", "--json", "-j", "3",
                                    "--out-dir", "out"});
    EXPECT_EQ(jobs.status, 2);
    const std::vector<std::string> lines = linesOf(jobs.out);
    ASSERT_EQ(lines.size(), 3u) << jobs.out;
    EXPECT_TRUE(lines[0].starts_with("{\"file\": \"GOOD.DAT\", \"stations\": 101, "));
    EXPECT_EQ(lines[1], "{\"file\": \"TEXT.DAT\", \"status\": 2, \"error\": \"TEXT.DAT: the "
                        "data file could not be read: line 2 does not hold numbers\"}");
    EXPECT_TRUE(lines[2].starts_with("{\"file\": \"CYL.DAT\", \"stations\": 121, "));
    EXPECT_EQ(jobs.err, "korvelan-fit: TEXT.DAT: the data file could not be read: line 2 does "
                        "not hold numbers\n");
    EXPECT_TRUE(fs::exists(dir.path() / "out/GOOD.MOD"));
    EXPECT_TRUE(fs::exists(dir.path() / "out/CYL.MOD"));
    EXPECT_FALSE(fs::exists(dir.path() / "out/TEXT.MOD"));
    for (const std::string& line : lines) flatJson(dir, line);  // each line JSON on its own

    fs::remove_all(dir.path() / "out");
    fs::create_directory(dir.path() / "out");
    const ProcessResult one = run({"--data", "--bodies", "sphere", "--json", "-j", "1",
                                   "--out-dir", "out"});
    EXPECT_EQ(one.out, jobs.out);
    EXPECT_EQ(one.status, 2);

    const ProcessResult text = run({"--data", "--bodies", "sphere"});
    EXPECT_EQ(text.status, 2);
    EXPECT_TRUE(text.out.starts_with("GOOD.DAT: found by a search of ")) << text.out;
    EXPECT_NE(text.out.find("\n\nCYL.DAT: found by a search of "), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("TEXT.DAT"), std::string::npos);
}

// --search on a model's rows finds a lower RMS from a start 20 % off and keeps the rows'
// models; searching its result again finds nothing lower than a hair below it.
TEST(FitTool, SearchOnAModelTakesOnlyALowerRms) {
    TempWorkDir dir(false);
    writeModels(dir);
    const ProcessResult p = fitTool({"GOOD.MOD", "--search", "-o", "FOUND.MOD", "--json"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    EXPECT_LT(std::stod(json.at("rms_after")), std::stod(json.at("rms_before")));
    EXPECT_EQ(json.at("bodies.0.model"), "'SPHERE'");
    const ProcessResult again = fitTool({"FOUND.MOD", "--search", "--json"});
    ASSERT_EQ(again.status, 0) << again.err;
    const std::map<std::string, std::string> next = flatJson(dir, again.out);
    EXPECT_EQ(next.at("rms_before"), json.at("rms_after"));
    EXPECT_NEAR(std::stod(next.at("rms_after")), std::stod(json.at("rms_after")), 1e-4);
}

// --compare ranks one body of each model by BIC, the generating cylinder first.
TEST(FitTool, CompareRanksOneBodyOfEachModelByBic) {
    TempWorkDir dir(false);
    dir.write("CYL.DAT", dir.read(testing::runDir() / "CYLINDER.DAT"));
    const ProcessResult p = fitTool({"--data", "--compare", "CYL.DAT", "--json"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    ASSERT_EQ(json.at("compare[]"), "3");
    EXPECT_EQ(json.at("compare.0{}"), "model,rms,p,aic,bic,delta_bic,bodies");
    EXPECT_EQ(json.at("compare.0.model"), "'CYLINDER'");
    EXPECT_EQ(json.at("compare.0.delta_bic"), "0");
    EXPECT_EQ(json.at("bodies.0.model"), "'CYLINDER'");  // the best is the result
    EXPECT_LE(std::stod(json.at("compare.1.delta_bic")), std::stod(json.at("compare.2.delta_bic")));
    EXPECT_GT(std::stod(json.at("compare.1.delta_bic")), 2.0);
}

// --mcmc: the same seed repeats every number and sample, another seed gives others; the
// percentiles come in order; --samples writes the chain with its header.
TEST(FitTool, PosteriorRepeatsForItsSeedAndWritesItsSamples) {
    TempWorkDir dir(false);
    writeModels(dir);
    const std::vector<std::string> args{"GOOD.MOD", "--mcmc", "3000", "--json",
                                        "--samples", "s.csv"};
    const ProcessResult a = fitTool(args);
    ASSERT_EQ(a.status, 0) << a.err;
    const std::string samples = dir.read("s.csv");
    const ProcessResult b = fitTool(args);
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(dir.read("s.csv"), samples);
    std::vector<std::string> seeded = args;
    seeded.insert(seeded.end(), {"--seed", "2"});
    EXPECT_NE(fitTool(seeded).out, a.out);

    const std::map<std::string, std::string> json = flatJson(dir, a.out);
    EXPECT_EQ(json.at("mcmc{}"), "samples,walkers,burn_in,acceptance,autocorrelation,rows");
    EXPECT_EQ(json.at("mcmc.samples"), "3000");
    EXPECT_EQ(json.at("mcmc.rows.0{}"), "row,x0,M,h,angle");
    for (const char* p : {"x0", "M", "h", "angle"}) {
        const std::string at = std::string("mcmc.rows.0.") + p + ".";
        double last = -1e300;
        for (const char* q : {"p2.5", "p16", "median", "p84", "p97.5"}) {
            const double v = std::stod(json.at(at + q));
            EXPECT_LE(last, v) << at << q;
            last = v;
        }
    }
    const std::vector<std::string> lines = linesOf(samples);
    ASSERT_EQ(lines.size(), 3001u);
    EXPECT_EQ(lines[0], "x0_1,M_1,h_1,angle_1");
    EXPECT_EQ(std::count(lines[3000].begin(), lines[3000].end(), ','), 3);
}

}  // namespace
}  // namespace korvelan

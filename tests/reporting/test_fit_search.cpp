// korvelan-fit as a whole process, beyond one refinement: a data file searched with no
// start, several files in a batch, --search on a model's rows, --compare, and the posterior
// with its samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bodies/body_terms.h"
#include "bodies/forward_models.h"
#include "records/workspace.h"
#include "reporting/model_source.h"
#include "tests/reporting/fit_tool.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

namespace fs = std::filesystem;
using testing::fitTool;
using testing::flatJson;
using testing::ProcessResult;
using testing::TempWorkDir;
using testing::writeModels;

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
    EXPECT_NE(text.out.find("  1  SPHERE  x0             -  250.09149"), std::string::npos)
        << text.out;

    const ProcessResult p = fitTool({"--data", "--bodies=SPHERE", "--regional", "--mask", "3",
                                     "GOOD.DAT", "-o", "FOUND.MOD", "--json"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    EXPECT_EQ(json.at("{}"), "stations,steps,rms_before,rms_after,bodies,regional,search,warnings");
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

// A survey line of 20 000 points, 1 m apart, with a sphere at 15 000 m: searched whole (every
// station counts, the sphere found where the first 1500 m would not have had it), and -o
// writes every point.
TEST(FitTool, ALongLineIsSearchedAndWrittenWhole) {
    TempWorkDir dir(false);
    const BodyFormula sphere = sphereFormula(4000, 25, 30);
    std::string line;
    for (int i = 0; i < 20000; ++i) {
        line += std::to_string(i) + " " +
                std::to_string(sphere.valueAt(i - 15000.0) + 0.2 * std::sin(0.7 * i)) + "\n";
    }
    dir.write("LINE.DAT", line);
    const ProcessResult p =
        fitTool({"--data", "--bodies", "sphere", "LINE.DAT", "-o", "FOUND.MOD", "--json"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    EXPECT_EQ(json.at("stations"), "20000");
    EXPECT_NEAR(std::stod(json.at("bodies.0.x0")), 15000.0, 0.5);
    EXPECT_NEAR(std::stod(json.at("bodies.0.h")), 25.0, 0.5);
    const auto records = std::make_unique<Workspace>();
    ASSERT_TRUE(reporting::readModel("FOUND.MOD", *records).read);
    EXPECT_EQ(records->profile.pointCount, 20000);
    EXPECT_EQ(records->profile.x[19999], 19999.0f);
    EXPECT_EQ(records->curve.sampleCount, 20000);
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
    // The same object, but for the notes of the reading in its "warnings".
    const auto withoutWarnings = [](const std::string& json) {
        return json.substr(0, json.find(", \"warnings\": "));
    };
    EXPECT_EQ(withoutWarnings(back.out), withoutWarnings(plain.out));
    EXPECT_TRUE(plain.out.ends_with(", \"warnings\": []}\n")) << plain.out;
    EXPECT_EQ(flatJson(dir, back.out).at("warnings[]"), "2");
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
    const ProcessResult jobs =
        run({"--data", "--bodies", "sphere", "--json", "-j", "3", "--out-dir", "out"});
    EXPECT_EQ(jobs.status, 2);
    const std::vector<std::string> lines = linesOf(jobs.out);
    ASSERT_EQ(lines.size(), 3u) << jobs.out;
    EXPECT_TRUE(lines[0].starts_with("{\"file\": \"GOOD.DAT\", \"stations\": 101, "));
    EXPECT_EQ(lines[1],
              "{\"file\": \"TEXT.DAT\", \"status\": 2, \"error\": \"TEXT.DAT: the "
              "data file could not be read: line 2 does not hold numbers\", \"warnings\": []}");
    EXPECT_TRUE(lines[2].starts_with("{\"file\": \"CYL.DAT\", \"stations\": 121, "));
    EXPECT_EQ(jobs.err,
              "korvelan-fit: TEXT.DAT: the data file could not be read: line 2 does "
              "not hold numbers\n");
    EXPECT_TRUE(fs::exists(dir.path() / "out/GOOD.MOD"));
    EXPECT_TRUE(fs::exists(dir.path() / "out/CYL.MOD"));
    EXPECT_FALSE(fs::exists(dir.path() / "out/TEXT.MOD"));
    for (const std::string& line : lines) flatJson(dir, line);  // each line JSON on its own

    fs::remove_all(dir.path() / "out");
    fs::create_directory(dir.path() / "out");
    const ProcessResult one =
        run({"--data", "--bodies", "sphere", "--json", "-j", "1", "--out-dir", "out"});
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

// --compare ranks one body of each model and the model of no body by BIC, the generating
// cylinder first, with the verdict on the runner-up.
TEST(FitTool, CompareRanksOneBodyOfEachModelByBic) {
    TempWorkDir dir(false);
    dir.write("CYL.DAT", dir.read(testing::runDir() / "CYLINDER.DAT"));
    const ProcessResult p = fitTool({"--data", "--compare", "CYL.DAT", "--json"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    ASSERT_EQ(json.at("compare[]"), "4");
    EXPECT_EQ(json.at("compare.0{}"), "model,rms,p,aic,bic,delta_bic,bodies,at_bound,degenerate");
    EXPECT_EQ(json.at("compare.0.model"), "'CYLINDER'");
    EXPECT_EQ(json.at("compare.0.delta_bic"), "0");
    EXPECT_EQ(json.at("bodies.0.model"), "'CYLINDER'");  // the best is the result
    EXPECT_LE(std::stod(json.at("compare.1.delta_bic")), std::stod(json.at("compare.2.delta_bic")));
    EXPECT_GT(std::stod(json.at("compare.1.delta_bic")), 2.0);
    // No body at all fits worst, with no parameter.
    EXPECT_EQ(json.at("compare.3.model"), "'NONE'");
    EXPECT_EQ(json.at("compare.3.p"), "0");
    EXPECT_EQ(json.at("compare.3.bodies[]"), "0");
    EXPECT_EQ(json.at("verdict{}"), "best,runner_up,delta_bic,evidence");
    EXPECT_EQ(json.at("verdict.best"), "'CYLINDER'");
    EXPECT_EQ(json.at("verdict.runner_up"), json.at("compare.1.model"));
    EXPECT_EQ(json.at("verdict.delta_bic"), json.at("compare.1.delta_bic"));
    EXPECT_EQ(json.at("verdict.evidence"), "'positive'");
}

// --level is a regional of a level alone: found with the bodies of a data file (-o writes its
// #R line with a gradient of 0), or added to a model file at the mean residual and refined,
// its gradient held.
TEST(FitTool, LevelIsARegionalWhoseGradientIsHeldAtZero) {
    TempWorkDir dir(false);
    writeModels(dir);
    const ProcessResult found = fitTool(
        {"--data", "--bodies", "sphere", "--level", "GOOD.DAT", "-o", "LEVEL.MOD", "--json"});
    ASSERT_EQ(found.status, 0) << found.err;
    std::map<std::string, std::string> json = flatJson(dir, found.out);
    EXPECT_EQ(json.at("regional.gradient"), "0");
    EXPECT_EQ(json.at("regional.sd{}"), "level");
    const std::vector<std::string> lines = linesOf(dir.read("LEVEL.MOD"));
    const auto regional = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string& l) { return l.starts_with("#R "); });
    ASSERT_NE(regional, lines.end());
    EXPECT_EQ(std::stod(regional->substr(regional->rfind(' '))), 0.0) << *regional;

    const ProcessResult refined = fitTool({"GOOD.MOD", "--level", "--json"});
    ASSERT_EQ(refined.status, 0) << refined.err;
    json = flatJson(dir, refined.out);
    EXPECT_EQ(json.at("regional.gradient"), "0");
    EXPECT_EQ(json.at("regional.sd{}"), "level");
    // The model file's own regional is kept, its gradient held as it is.
    const ProcessResult again = fitTool({"LEVEL.MOD", "--level", "--json"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(flatJson(dir, again.out).at("regional.sd{}"), "level");
}

// On a flat noisy line with --level no body is needed: NONE ranks first, -o writes nothing
// (status 0) and the report says both; --mcmc samples nothing.
TEST(FitTool, CompareFindsThatNoBodyIsNeededOnAFlatLine) {
    TempWorkDir dir(false);
    std::string flat;
    for (int i = 0; i <= 100; ++i) {
        flat += std::to_string(5 * i) + " " + std::to_string(12.0 + 1.5 * std::sin(2.3 * i)) + "\n";
    }
    dir.write("FLAT.DAT", flat);
    const ProcessResult p = fitTool(
        {"--data", "--compare", "--level", "FLAT.DAT", "-o", "FLAT.MOD", "--mcmc", "1000"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_FALSE(fs::exists("FLAT.MOD"));
    const std::vector<std::string> lines = linesOf(p.out);
    ASSERT_GT(lines.size(), 4u);
    EXPECT_TRUE(lines[3].starts_with("   1  NONE ")) << p.out;
    EXPECT_NE(p.out.find("FLAT.DAT: verdict: NONE over "), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("FLAT.DAT: the best model has no body: nothing is written to FLAT.MOD"),
              std::string::npos)
        << p.out;
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) {
                               return line.starts_with("  -  regional  gradient ") &&
                                      line.ends_with(" 0  fixed");
                           }),
              lines.end())
        << p.out;
    EXPECT_EQ(p.out.find("Posterior:"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("FLAT.DAT: the best model has no body: no posterior is sampled"),
              std::string::npos)
        << p.out;
}

// --max-bodies 3 ranks the 19 sets of bodies and no body, and finds the two bodies of a line
// of two: a sphere and a sheet.
TEST(FitTool, CompareFindsHowManyBodiesALineHolds) {
    TempWorkDir dir(false);
    std::string two;
    for (int i = 0; i <= 150; ++i) {
        const double x = 4.0 * i;
        const double v = bodyValue(BodyModel::Sphere, 3000, 25, 0, BodyAngle(30), x - 180) +
                         bodyValue(BodyModel::Sheet, 40, 12, 60, BodyAngle(120), x - 420) +
                         0.4 * std::sin(1.9 * i);
        two += std::to_string(x) + " " + std::to_string(v) + "\n";
    }
    dir.write("TWO.DAT", two);
    const ProcessResult p =
        fitTool({"--data", "--compare", "--max-bodies", "3", "TWO.DAT", "--json"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    EXPECT_EQ(json.at("compare[]"), "20");
    EXPECT_EQ(json.at("verdict.best"), "'SPHERE+SHEET'");
    EXPECT_EQ(json.at("bodies[]"), "2");
    EXPECT_NEAR(std::stod(json.at("bodies.0.x0")), 180.0, 1.0);
    EXPECT_NEAR(std::stod(json.at("bodies.1.x0")), 420.0, 2.0);
}

// --compare adds the shape factor of the anomaly beside the table: CYLINDER.DAT's q within
// two standard errors of a horizontal cylinder's; with --mcmc its posterior, in order about
// it; the text says it under the table.
TEST(FitTool, CompareAddsTheShapeFactorAndItsPosterior) {
    TempWorkDir dir(false);
    dir.write("CYL.DAT", dir.read(testing::runDir() / "CYLINDER.DAT"));
    const ProcessResult p = fitTool({"--data", "--compare", "CYL.DAT", "--json", "--mcmc", "2000"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    EXPECT_EQ(json.at("shape{}"), "q,sd,K,x0,h,angle,at_bound,nearest");
    EXPECT_EQ(json.at("shape.nearest"), "'horizontal_cylinder'");
    EXPECT_EQ(json.at("shape.at_bound[]"), "0");
    const double q = std::stod(json.at("shape.q")), sd = std::stod(json.at("shape.sd"));
    EXPECT_LT(std::fabs(q - 1.0), 2.0 * sd);
    EXPECT_NEAR(std::stod(json.at("shape.x0")), 320.0, 2.0);
    EXPECT_NEAR(std::stod(json.at("shape.angle")), 60.0, 3.0);
    EXPECT_EQ(json.at("shape_mcmc.samples"), "2000");
    double last = -1e300;
    for (const char* at : {"p2.5", "p16", "median", "p84", "p97.5"}) {
        const double v = std::stod(json.at(std::string("shape_mcmc.q.") + at));
        EXPECT_LT(last, v) << at;
        last = v;
    }
    EXPECT_NEAR(std::stod(json.at("shape_mcmc.q.median")), q, 2.0 * sd);

    const ProcessResult text = fitTool({"--data", "--compare", "CYL.DAT"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(
        text.out.find("\n\nShape factor q = 0.985 ± 0.014 (nearest: horizontal cylinder)\n\n"),
        std::string::npos)
        << text.out;
}

// --mcmc: the same seed repeats every number and sample, another seed gives others; the
// percentiles come in order; --samples writes the chain with its header.
TEST(FitTool, PosteriorRepeatsForItsSeedAndWritesItsSamples) {
    TempWorkDir dir(false);
    writeModels(dir);
    const std::vector<std::string> args{"GOOD.MOD", "--mcmc",    "3000",
                                        "--json",   "--samples", "s.csv"};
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
    EXPECT_EQ(json.at("mcmc{}"),
              "samples,walkers,burn_in,steps,acceptance,autocorrelation,converged,rows,tau,ess");
    EXPECT_EQ(json.at("mcmc.samples"), "3000");
    EXPECT_EQ(json.at("mcmc.rows.0{}"), "row,x0,M,h,angle,at_bound");
    EXPECT_EQ(json.at("mcmc.tau.rows.0{}"), "row,x0,M,h,angle");
    EXPECT_EQ(json.at("mcmc.ess.rows.0{}"), "row,x0,M,h,angle");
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

    // 3000 samples are 94 steps of each of 32 walkers: far from converged, which the
    // object and its warnings say, naming the parameters.
    EXPECT_EQ(json.at("mcmc.converged"), "False");
    EXPECT_EQ(json.at("mcmc.steps"), "94");
    EXPECT_TRUE(json.at("warnings.0")
                    .starts_with("\"warning: the posterior has not converged: each walker's 94 "
                                 "steps are not more than 50 "
                                 "autocorrelation times of x0_1 (tau "))
        << json.at("warnings.0");
    EXPECT_NE(a.err.find("korvelan-fit: GOOD.MOD: warning: the posterior has not converged"),
              std::string::npos)
        << a.err;
}

// --mcmc auto draws until the chain is converged, and the report says so; --samples is
// tried before the work and written only with the whole chain.
TEST(FitTool, PosteriorDrawnUntilItConverges) {
    TempWorkDir dir(false);
    writeModels(dir);
    const ProcessResult text = fitTool({"GOOD.MOD", "--mcmc", "auto", "--samples", "s.csv"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\nDrawn until converged (--mcmc auto)\nConverged: each walker's "),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("warning"), std::string::npos) << text.out;
    const std::size_t heading = text.out.find("\nPosterior: ");
    ASSERT_NE(heading, std::string::npos);
    const std::size_t samples = std::stoul(text.out.substr(heading + 12));
    EXPECT_GE(samples, 10000u);
    EXPECT_EQ(linesOf(dir.read("s.csv")).size(), samples + 1);
    EXPECT_NE(text.out.find("  97.5 %   tau   ESS\n"), std::string::npos) << text.out;
}

}  // namespace
}  // namespace korvelan

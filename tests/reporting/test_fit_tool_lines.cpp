// korvelan-fit as a whole process on survey data as it comes: a file of several survey lines
// split into jobs of their own, plans of rows with their own options, where the bodies lie on
// the ground (a survey line's map coordinates, an offset's positions), and the batch ended by
// a lost standard output, and names that are not UTF-8.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "records/profile.h"
#include "records/workspace.h"
#include "reporting/model_source.h"
#include "tests/reporting/fit_tool.h"
#include "tests/support/harness.h"

namespace korvelan {
namespace {

namespace fs = std::filesystem;
using testing::fitTool;
using testing::flatJson;
using testing::GridLines;
using testing::ProcessResult;
using testing::TempWorkDir;
using testing::TrueBody;
using testing::writeModels;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The names in a folder.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

double number(const std::map<std::string, std::string>& json, const std::string& key) {
    return std::stod(json.at(key));
}

// A file of three survey lines is three jobs on the workers, reported in the order the lines
// first appear with "file" and "line", each heading and note naming its line, each written
// under its value; one line asked for is the same job alone.
TEST(FitLines, AGridFileIsSplitByItsLineColumn) {
    TempWorkDir dir(false);
    writeModels(dir);
    fs::create_directory(dir.path() / "out");
    const ProcessResult p = fitTool(
        {"--data", "--bodies", "sphere", "--json", "-j", "3", "--out-dir", "out", "GRID.CSV"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::vector<std::string> objects = linesOf(p.out);
    ASSERT_EQ(objects.size(), 3u) << p.out;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::map<std::string, std::string> json = flatJson(dir, objects[k]);
        ASSERT_FALSE(json.empty()) << objects[k];
        EXPECT_EQ(json.at("file"), "'GRID.CSV'");
        EXPECT_EQ(json.at("line"), "'" + GridLines[k].first + "'");
        EXPECT_EQ(json.at("stations"), "61");
        EXPECT_NEAR(number(json, "bodies.0.x0"), GridLines[k].second.originX,
                    4 * number(json, "bodies.0.sd.x0"));
    }
    EXPECT_EQ(namesIn(dir.path() / "out"),
              (std::vector<std::string>{"GRID_3_A.MOD", "GRID_L1.MOD", "GRID_L_2.MOD"}));
    // The line walked back is read in reverse, and says so under its own name.
    EXPECT_NE(p.err.find("korvelan-fit: GRID.CSV: line L 2: x decrease along the line: "),
              std::string::npos)
        << p.err;
    const auto secondRecords = std::make_unique<Workspace>();
    Workspace& second = *secondRecords;
    ASSERT_TRUE(reporting::readModel("out/GRID_L_2.MOD", second).read);
    EXPECT_EQ(second.profile.x[0], 0.0f);

    // The same jobs on one worker, and one line alone by its name or its column's number.
    const ProcessResult one =
        fitTool({"--data", "--bodies", "sphere", "--json", "-j", "1", "GRID.CSV"});
    EXPECT_EQ(one.out, p.out);
    const ProcessResult alone =
        fitTool({"--data", "--bodies", "sphere", "--json", "--line", "Line=L 2", "GRID.CSV"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, objects[1] + "\n");
    EXPECT_EQ(fitTool({"--data", "--bodies", "sphere", "--json", "--line=1 = L 2", "GRID.CSV"}).out,
              alone.out);

    const ProcessResult text = fitTool({"--data", "--bodies", "sphere", "GRID.CSV"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(text.out.starts_with("GRID.CSV: line L1: found by a search of ")) << text.out;
    EXPECT_NE(text.out.find("\n\nGRID.CSV: line L 2: found by "), std::string::npos);
    EXPECT_NE(text.out.find("\n\nGRID.CSV: line 3/A: found by "), std::string::npos);
}

// A plan: every row on the workers with its own options, reported in plan order with its
// row; a bad row is its own error and its neighbours run; a file that rows share is written
// under each row; a row of a file of several lines reports each; the files are found in the
// plan's folder. A row's job is the command line's for the same options.
TEST(FitPlan, RowsRunWithTheirOwnOptions) {
    TempWorkDir dir(false);
    writeModels(dir);
    fs::create_directory(dir.path() / "survey");
    fs::create_directory(dir.path() / "out");
    for (const char* name : {"GOOD.DAT", "GRID.CSV"})
        fs::rename(name, dir.path() / "survey" / name);
    dir.write("survey/CYL.DAT", dir.read(testing::runDir() / "CYLINDER.DAT"));
    dir.write("survey/plan.csv",
              "file,bodies,compare,regional,mask,line,columns,max_bodies\r\n"
              "GOOD.DAT,sphere,,,,,,\r\n"
              "CYL.DAT,,yes,,,,,2\r\n"
              "GOOD.DAT,Sphere,no,yes,\"3, 4\",,,\r\n"
              ",,,,,,,\r\n"
              "CYL.DAT,cube,,,,,,\r\n"
              "GRID.CSV,sphere,,,,Line=3/A,\"x,SP\",\r\n"
              "GRID.CSV,sphere,,,,,,\r\n");
    const ProcessResult p =
        fitTool({"--plan", "survey/plan.csv", "--json", "-j", "4", "--out-dir", "out"});
    EXPECT_EQ(p.status, 2);
    const std::vector<std::string> objects = linesOf(p.out);
    ASSERT_EQ(objects.size(), 8u) << p.out;
    std::vector<std::string> rows, lines;
    std::vector<std::map<std::string, std::string>> json;
    for (const std::string& object : objects) {
        json.push_back(flatJson(dir, object));
        ASSERT_FALSE(json.back().empty()) << object;
        rows.push_back(json.back().at("plan_row"));
        lines.push_back(json.back().count("line") ? json.back().at("line") : "-");
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "6", "6"}));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"-", "-", "-", "-", "'3/A'", "'L1'", "'L 2'", "'3/A'"}));
    EXPECT_EQ(json[0].at("file"), "'survey/GOOD.DAT'");
    EXPECT_EQ(json[1].at("compare[]"), "10");  // no body, and 9 sets of one or two bodies
    EXPECT_EQ(json[2].at("stations"), "99");  // two points masked
    EXPECT_EQ(json[2].count("regional{}"), 1u);
    EXPECT_EQ(json[3].at("status"), "2");
    EXPECT_EQ(json[3].at("error"),
              "\"survey/plan.csv: row 4: --bodies: 'cube' is not a body (sphere, cylinder or "
              "sheet)\"");
    // The line asked for with the columns asked for is the same line's fit.
    const auto fit = [](const std::string& object) {
        const std::size_t from = object.find("\"stations\"");
        return object.substr(from, object.find(", \"warnings\"") - from);
    };
    EXPECT_EQ(fit(objects[4]), fit(objects[7]));
    EXPECT_EQ(
        namesIn(dir.path() / "out"),
        (std::vector<std::string>{"CYL_r2.MOD", "GOOD_r1.MOD", "GOOD_r3.MOD", "GRID_r5_3_A.MOD",
                                  "GRID_r6_3_A.MOD", "GRID_r6_L1.MOD", "GRID_r6_L_2.MOD"}));
    EXPECT_NE(p.err.find("korvelan-fit: survey/plan.csv: row 4: --bodies: 'cube'"),
              std::string::npos)
        << p.err;

    const ProcessResult alone =
        fitTool({"--data", "--bodies", "sphere", "--json", "survey/GOOD.DAT"});
    EXPECT_EQ("{\"plan_row\": 1, \"file\": \"survey/GOOD.DAT\", " + alone.out.substr(1),
              objects[0] + "\n");
}

// A traverse across the map at an azimuth of 30 degrees, its stations up to 0.2 m aside of
// their line: x is the distance along it, the bodies' coordinates come back in the table and
// the JSON as the line gives them, with how far the farthest station lies; a line bent by 25
// m is not straight, which a warning headed by the file says. A northing as x is measured
// from its first value, which the JSON gives with each body's position.
TEST(FitPlaces, CoordinatesAndOffsetsOfTheBodies) {
    TempWorkDir dir(false);
    const TrueBody body{BodyModel::Sphere, 140, 3000, 15, 0, 40};
    const double e0 = 500000, n0 = 6000000, azimuth = 30 * std::numbers::pi / 180;
    const auto traverse = [&](double bend) {
        std::string text = "Station,Easting,Northing,SP_mV\n";
        std::uint32_t state = 5;
        for (int i = 0; i <= 60; ++i) {
            const double along = 5.0 * i;
            const double aside = (i % 2 == 0 ? 0.2 : -0.2) + (i > 50 ? bend * (i - 50) / 10 : 0);
            const double e = e0 + along * std::sin(azimuth) + aside * std::cos(azimuth);
            const double n = n0 + along * std::cos(azimuth) - aside * std::sin(azimuth);
            text += std::to_string(i + 1) + "," + std::to_string(e) + "," + std::to_string(n) +
                    "," + std::to_string(testing::noisyValue(body, along, 0.5, state)) + "\n";
        }
        return text;
    };
    dir.write("OBLIQUE.CSV", traverse(0));
    dir.write("BENT.CSV", traverse(25));

    const ProcessResult p = fitTool({"--data", "--bodies", "sphere", "--json", "OBLIQUE.CSV"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    ASSERT_FALSE(json.empty()) << p.out;
    EXPECT_NEAR(number(json, "survey_line.azimuth"), 30, 0.01);
    EXPECT_NEAR(number(json, "survey_line.length"), 300, 0.01);
    EXPECT_NEAR(number(json, "survey_line.farthest_from_line"), 0.2, 0.01);
    EXPECT_EQ(json.at("warnings[]"), "1");  // the columns the header names
    const double x0 = number(json, "bodies.0.x0"), sd = number(json, "bodies.0.sd.x0");
    EXPECT_NEAR(x0, 140, 4 * sd);
    // Where the line says x0 (the single-precision real the row holds) lies, and where the
    // body was put on the map.
    const double a = number(json, "survey_line.azimuth") * std::numbers::pi / 180;
    const double held = static_cast<float>(x0);
    EXPECT_NEAR(number(json, "bodies.0.easting"),
                number(json, "survey_line.easting") + held * std::sin(a), 1e-6);
    EXPECT_NEAR(number(json, "bodies.0.northing"),
                number(json, "survey_line.northing") + held * std::cos(a), 1e-6);
    EXPECT_NEAR(number(json, "bodies.0.easting"), e0 + 140 * std::sin(azimuth), 4 * sd);
    EXPECT_NEAR(number(json, "bodies.0.northing"), n0 + 140 * std::cos(azimuth), 4 * sd);

    const ProcessResult table = fitTool({"--data", "--bodies", "sphere", "OBLIQUE.CSV"});
    EXPECT_NE(table.out.find("\nSurvey line: E 500000.00, N 6000000.00 at x = 0, azimuth 30.00 "
                             "degrees\nThe farthest station lies 0.20 m from the line.\n\n"
                             "row  body            x    easting    northing\n"),
              std::string::npos)
        << table.out;

    const ProcessResult bent = fitTool({"--data", "--bodies", "sphere", "--json", "BENT.CSV"});
    ASSERT_EQ(bent.status, 0) << bent.err;
    const std::map<std::string, std::string> b = flatJson(dir, bent.out);
    ASSERT_FALSE(b.empty()) << bent.out;
    EXPECT_TRUE(b.at("warnings.1").starts_with("'warning: the line is not straight: ")) << bent.out;
    EXPECT_NE(bent.err.find("\nkorvelan-fit: BENT.CSV: warning: the line is not straight: "),
              std::string::npos)
        << bent.err;

    std::string north;
    std::uint32_t state = 9;
    for (int i = 0; i <= 60; ++i) {
        north += std::to_string(5800000.25 + 5 * i) + " " +
                 std::to_string(testing::noisyValue(body, 5 * i, 0.5, state)) + "\n";
    }
    dir.write("NORTH.DAT", north);
    const ProcessResult off = fitTool({"--data", "--bodies", "sphere", "--json", "NORTH.DAT"});
    ASSERT_EQ(off.status, 0) << off.err;
    const std::map<std::string, std::string> o = flatJson(dir, off.out);
    ASSERT_FALSE(o.empty()) << off.out;
    EXPECT_EQ(o.at("x_offset"), "5800000.25");
    EXPECT_EQ(number(o, "bodies.0.x0_abs"),
              static_cast<double>(static_cast<float>(number(o, "bodies.0.x0"))) + 5800000.25);
}

// Beyond the records' capacity the points left out are counted in the JSON and said.
TEST(FitPlaces, PointsBeyondTheCapacityAreCounted) {
    TempWorkDir dir(false);
    const TrueBody body{BodyModel::Sphere, 500, 3000, 15, 0, 40};
    std::string text;
    std::uint32_t state = 1;
    for (int i = 0; i < MaxPoints + 3; ++i) {
        text += std::to_string(i) + " " + std::to_string(testing::noisyValue(body, i, 0.5, state)) +
                "\n";
    }
    dir.write("MANY.DAT", text);
    const ProcessResult p = fitTool({"--data", "--bodies", "sphere", "--json", "MANY.DAT"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::map<std::string, std::string> json = flatJson(dir, p.out);
    ASSERT_FALSE(json.empty()) << p.out;
    EXPECT_EQ(json.at("points_dropped"), "3");
    EXPECT_EQ(json.at("stations"), std::to_string(MaxPoints));
    EXPECT_NE(p.err.find("korvelan-fit: MANY.DAT: the file holds more than "), std::string::npos);
}

// A batch whose standard output is lost (a full device, a closed stream) with more files
// than workers ends at once with status 1 and leaves no staged file behind: its out folder
// holds whole model files or nothing.
TEST(FitBatch, ALostStandardOutputEndsTheBatch) {
    TempWorkDir dir(false);
    const std::string sphere = dir.read(testing::runDir() / "SPHERE.DAT");
    std::string files;
    for (int k = 0; k < 12; ++k) {
        dir.write("P" + std::to_string(k) + ".DAT", sphere);
        files += " P" + std::to_string(k) + ".DAT";
    }
    const bool full = fs::exists("/dev/full");
    for (const char* lost : {">/dev/full", ">&-"}) {
        if (!full && std::string(lost) == ">/dev/full") continue;
        fs::create_directory(dir.path() / "out");
        // The time limit only keeps a batch that hangs from hanging the test.
        const std::string command = std::string("timeout 60 '") + KORVELAN_FIT_PATH +
                                    "' --data --bodies sphere --json -j 2 --out-dir out" + files +
                                    " " + lost + " 2>err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << lost;
        EXPECT_EQ(WEXITSTATUS(status), 1) << lost;
        EXPECT_EQ(dir.read("err.txt"), "korvelan-fit: cannot write the standard output\n");
        for (const std::string& name : namesIn(dir.path() / "out")) {
            const auto records = std::make_unique<Workspace>();
            Workspace& w = *records;
            EXPECT_TRUE(reporting::readModel("out/" + name, w).read) << name;
        }
        fs::remove_all(dir.path() / "out");
    }
}

// Names as JSON holds them: UTF-8 as it is; a name with a byte outside well-formed UTF-8
// with U+FFFD for it, and its bytes in hexadecimal beside.
TEST(FitBatch, NamesThatAreNotUtf8AreGivenInHexadecimal) {
    TempWorkDir dir(false);
    const std::string sphere = dir.read(testing::runDir() / "SPHERE.DAT");
    dir.write("\xc3\x84rger.DAT", sphere);
    dir.write("\xc4rger.DAT", sphere);
    const ProcessResult p =
        fitTool({"--data", "--bodies", "sphere", "--json", "\xc3\x84rger.DAT", "\xc4rger.DAT"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::vector<std::string> objects = linesOf(p.out);
    ASSERT_EQ(objects.size(), 2u);
    const std::map<std::string, std::string> utf8 = flatJson(dir, objects[0]);
    const std::map<std::string, std::string> latin1 = flatJson(dir, objects[1]);
    EXPECT_EQ(utf8.at("file"), "'\xc3\x84rger.DAT'");
    EXPECT_EQ(utf8.count("file_hex"), 0u);
    EXPECT_EQ(latin1.at("file"), "'\xef\xbf\xbdrger.DAT'");
    EXPECT_EQ(latin1.at("file_hex"), "'c4726765722e444154'");
    EXPECT_TRUE(objects[1].starts_with("{\"file\": \"\xef\xbf\xbdrger.DAT\", \"file_hex\": "));
}

}  // namespace
}  // namespace korvelan

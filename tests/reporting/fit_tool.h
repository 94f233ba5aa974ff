#pragma once
// What the tests of korvelan-fit as a whole process share: the tool run in the working
// directory, model files written from workspaces and the sample files, a file of survey
// lines, the files of the bad-input cases, and its JSON flattened by Python's json module.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formats/model_format.h"
#include "records/workspace.h"
#include "tests/fitting/sample_models.h"
#include "tests/support/harness.h"
#include "tests/support/heap.h"

namespace korvelan::testing {

inline ProcessResult fitTool(const std::vector<std::string>& args) {
    return testing::runProgram(KORVELAN_FIT_PATH, args);
}

inline std::string modelFile(const Workspace& w) {
    return formatModelFile(w.table, w.profile, w.curve);
}

// A sample file with its bodies placed 20 % off, as a model file; with `withoutH` its sheets
// are saved without their #H lines.
inline std::string offModel(const std::string& sample, bool withoutH = false) {
    const auto w = std::make_unique<Workspace>();
    testing::sampleModel(*w, sample, 0.2f);
    if (withoutH) w->table.lowerDepthKnown = {};
    return modelFile(*w);
}

// The JSON text flattened by Python's json module, which takes nothing but one whole JSON
// value (NaN and Infinity refused): "path=value" with Python's repr of the value (the
// shortest text that reads back as the same double; an int without a point) or null, and
// for each object "path{}=" its keys in order, for each array "path[]=" its length.
inline std::map<std::string, std::string> flatJson(const TempWorkDir& dir,
                                                   const std::string& json) {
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
inline float asSingle(const std::string& text) {
    return static_cast<float>(std::stod(text));
}
inline bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The flattened JSON's name of body `row`, and of one of its keys.
inline std::string bodyPath(int row) {
    return "bodies." + std::to_string(row - 1);
}
inline std::string bodyKey(int row, const std::string& key) {
    return bodyPath(row) + "." + key;
}

// The potential of `body` at `along` metres, with a noise of about `noise` mV from the fixed
// sequence `state`.
inline double noisyValue(const TrueBody& body, double along, double noise, std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    const double u = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    return formulaOf(body).valueAt(along - static_cast<double>(body.originX)) + noise * 3.4 * u;
}

// Three survey lines in one file, its line column named like one: "L1" over a sphere at
// 100 m, "L 2" walked back over one at 150 m, "3/A" over one at 200 m, each from 0 to 300 m
// every 5 m, with a noise of about 0.5 mV.
inline const std::vector<std::pair<std::string, TrueBody>> GridLines{
    {"L1", {BodyModel::Sphere, 100, 3000, 15, 0, 40}},
    {"L 2", {BodyModel::Sphere, 150, 3000, 15, 0, 40}},
    {"3/A", {BodyModel::Sphere, 200, 3000, 15, 0, 40}}};
inline std::string gridFile() {
    std::string text = "Line,x,SP\n";
    std::uint32_t state = 3;
    for (const auto& [name, body] : GridLines) {
        for (int i = 0; i <= 60; ++i) {
            const int x = name == "L 2" ? 300 - 5 * i : 5 * i;
            text += name + "," + std::to_string(x) + "," +
                    std::to_string(noisyValue(body, x, 0.5, state)) + "\n";
        }
    }
    return text;
}

// The models of the bad-input cases, beside a good one (SPHERE.DAT with its sphere 20 %
// off).
inline void writeModels(const TempWorkDir& dir) {
    dir.write("GOOD.MOD", offModel("SPHERE.DAT"));
    dir.write("BAD.MOD", "     1.00\r\n   120.00 SPHERE       5x.00     10.00     30.00\r\n");
    const auto emptyRecord = std::make_unique<Workspace>();  // the profile and no body
    Workspace& empty = *emptyRecord;
    testing::loadSample(empty, "SPHERE.DAT");
    dir.write("EMPTY.MOD", modelFile(empty));
    const auto zeroRecord = std::make_unique<Workspace>();  // a sphere whose depth is 0
    Workspace& zero = *zeroRecord;
    testing::loadSample(zero, "SPHERE.DAT");
    testing::addBody(zero, {BodyModel::Sphere, 250, 4000, 0, 0, 30});
    dir.write("ZERO.MOD", modelFile(zero));
    const auto noCurveRecord = std::make_unique<Workspace>(empty);  // a body, but no curve
    Workspace& noCurve = *noCurveRecord;
    recordBody(noCurve.table, 250, "SPHERE", 4000, 25, 30);
    dir.write("NOCURVE.MOD", modelFile(noCurve));
    const auto fewRecord =
        std::make_unique<Workspace>();  // three points for a sphere's four parameters
    Workspace& few = *fewRecord;
    few.profile.pointCount = 3;
    testing::setEntries(few.profile.x, {0, 10, 20});
    testing::setEntries(few.profile.v, {1, 2, 1});
    few.profile.startX = 0;
    few.profile.endX = 20;
    testing::addBody(few, {BodyModel::Sphere, 10, 50, 5, 0, 30});
    dir.write("FEW.MOD", modelFile(few));
    // A sheet without its #H line whose anomaly is 0 whatever its H: the curve does not give H.
    const auto flatRecord = std::make_unique<Workspace>(empty);
    Workspace& flat = *flatRecord;
    testing::addBody(flat, {BodyModel::Sheet, 250, 0, 10, 60, 50});
    flat.table.lowerDepthKnown = {};
    dir.write("NOH.MOD", modelFile(flat));
    // Data files: a good one, one the program refuses, one of three points.
    dir.write("GOOD.DAT", dir.read(testing::runDir() / "SPHERE.DAT"));
    dir.write("TEXT.DAT", "0 1\nten 2\n");
    dir.write("FEW.DAT", "0 1\n10 2\n20 1\n");
    dir.write("ZIGZAG.DAT", "0 1\n10 2\n20 1\n5 0\n");
    // Survey lines: a grid of three, and two lines whose values give one file name.
    dir.write("GRID.CSV", gridFile());
    dir.write("CLASH.CSV", "Line,x,SP\na b,0,1\na b,5,2\na_b,0,1\na_b,5,2\n");
    dir.write("PLAN.CSV", "file,bodies\nGOOD.DAT,sphere\n");
    dir.write("NOFILE.CSV", "bodies\nsphere\n");
}

}  // namespace korvelan::testing

// A survey line of 100 000 points, the most a profile holds: its File input with the plot, an
// arrow move with 35 bodies on it and the misfit panel on, the peak memory of a whole run
// that keeps 64 states of it, korvelan-fit's search for one sphere on it, and the projection
// of 100 000 stations' coordinates onto their line.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "devices/keys.h"
#include "fielddata/file_input.h"
#include "formats/data_file.h"
#include "interpretation/run.h"

namespace korvelan::bench {
namespace {

using testing::TrueBody;

constexpr int LinePoints = MaxPoints;
constexpr const char* LineFile = "LINE.DAT";
// The line's length: the longest whose curve has a sample every metre, 99 998 of them.
constexpr int LineLength = 99997;

// 100 000 points 1 m apart (the last three repeating the last station) with a sphere, a
// cylinder and a sheet on them, and a little noise: the most points a profile holds, on the
// longest line whose bodies each take 99 998 samples, as a data file of "x v" lines.
bool writeLine() {
    const std::vector<TrueBody> bodies{{BodyModel::Sphere, 20000, 20000, 40, 0, 160},
                                       {BodyModel::Cylinder, 52000, 1200, 30, 0, 100},
                                       {BodyModel::Sheet, 80000, 25, 15, 90, 120}};
    std::ofstream out(LineFile, std::ios::binary);
    for (int i = 0; i < LinePoints; ++i) {
        const double x = std::min(i, LineLength);
        double v = 0.5 * std::sin(0.37 * i);
        for (const TrueBody& b : bodies) {
            v += testing::formulaOf(b).valueAt(x - static_cast<double>(b.originX));
        }
        out << x << ' ' << v << '\n';
    }
    return static_cast<bool>(out);
}
constexpr int LineSamples = LineLength + 1;

// 35 bodies spread along the line, spheres, cylinders and sheets in turn, added as the run
// adds them: what the longest profile with the fullest table asks of the run.
void addThirtyFiveBodies(Session& s) {
    for (int k = 0; k < MaxBodies; ++k) {
        const auto x = static_cast<float>(1400 + 2800 * k);
        const auto model = static_cast<BodyModel>(k % 3);
        s.history.keep(s.table, s.curve);
        testing::addBody(s, model == BodyModel::Sheet ? TrueBody{model, x, 50, 10, 5, 45}
                                                      : TrueBody{model, x, 40, 10, 0, 30});
    }
}

// File input of the line as the user gives it (the name typed, the file read, its points
// held and plotted), in this process.
void BM_FileInputLongLine(benchmark::State& state) {
    WorkDir dir;
    if (!writeLine()) {
        state.SkipWithError("the data file could not be made");
        return;
    }
    HeadlessSession h;
    Session& s = h.s();
    for (auto _ : state) {
        if (!readDataFile(s, LineFile)) {
            state.SkipWithError("the data file was not read");
            break;
        }
        benchmark::ClobberMemory();
    }
    if (s.profile.pointCount != LinePoints) state.SkipWithError("not every point was held");
    state.counters["points"] = s.profile.pointCount;
}
BENCHMARK(BM_FileInputLongLine)->Unit(benchmark::kMillisecond);

// Right and Left in turn in the run, with 35 bodies on the line and the misfit panel on:
// each press erases the arrow, moves it, draws it and the panel again. The time is that of
// one press.
void BM_ArrowMoveLongLine(benchmark::State& state) {
    WorkDir dir;
    if (!writeLine()) {
        state.SkipWithError("the data file could not be made");
        return;
    }
    constexpr int Moves = 100;
    std::vector<int> keys;
    for (int i = 0; i < Moves / 2; ++i) keys.insert(keys.end(), {key::Right, key::Left});
    keys.push_back(key::Esc);
    HeadlessSession h{CyclingKeys(keys)};
    Session& s = h.s();
    loadDataFile(s, LineFile);
    addThirtyFiveBodies(s);
    s.misfitPanelOn = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runInterpretation(s);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count() / Moves);
    }
    if (s.curve.sampleCount != LineSamples) state.SkipWithError("the curve is not the line's");
    state.counters["samples"] = s.curve.sampleCount;
}
BENCHMARK(BM_ArrowMoveLongLine)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peak resident memory of the real program over a whole run on the line: 35 bodies and
// then 30 masks turned on and off, so that it keeps its most states (64), each with a curve of
// 99 998 samples; then Model saving and the end. As BM_HeadlessSessionPeakMemory measures.
void BM_LongRunPeakMemory(benchmark::State& state) {
    WorkDir dir;
    std::string script = "Enter Enter \"LINE.DAT\" Enter\n";
    for (int k = 0; k < MaxBodies; ++k) {
        script += "Right ";
        switch (k % 3) {
            case 0:
                script += "\"P\" \"40\" Enter \"10\" Enter \"30\" Enter \"y\"\n";
                break;
            case 1:
                script += "\"C\" \"40\" Enter \"10\" Enter \"30\" Enter \"y\"\n";
                break;
            default:
                script += "\"S\" \"50\" Enter \"10\" Enter \"5\" Enter \"45\" Enter \"y\"\n";
        }
    }
    script += "\"M\" \"E\"*30 Esc Down*2 Enter \"LINE.MOD\" Enter Esc \"y\"\n";
    {
        std::ofstream keys("line.keys");
        keys << script;
    }
    if (!writeLine()) {
        state.SkipWithError("the data file could not be made");
        return;
    }
    measurePeakRuns(state, {"--headless", "--keys", "line.keys"}, "run");
    std::ifstream saved("LINE.MOD");
    if (!saved) state.SkipWithError("the run saved no model");
}
BENCHMARK(BM_LongRunPeakMemory)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// korvelan-fit --data for one sphere on 100 000 points, as a whole process.
void BM_SearchOneBodyLongLineProcess(benchmark::State& state) {
    WorkDir dir;
    if (!writeProfile(LineFile, {{BodyModel::Sphere, 61000, 20000, 40, 0, 160}}, LinePoints, 1.0,
                      1.0, 17)) {
        state.SkipWithError("the data file could not be made");
        return;
    }
    const Command search{"korvelan-fit --data",
                         {KORVELAN_FIT_PATH, "--data", "--bodies", "sphere", LineFile}};
    std::string error;
    for (auto _ : state) {
        const double seconds = timeProcess(search, error);
        if (seconds < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_SearchOneBodyLongLineProcess)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The stations of a GPS traverse in UTM coordinates, 100 000 of them about 1 m apart along a
// line bending a little, projected onto the straight line that fits them best.
void BM_ProjectLongLine(benchmark::State& state) {
    std::vector<double> easting(LinePoints), northing(LinePoints);
    for (int i = 0; i < LinePoints; ++i) {
        const double t = i;
        easting[static_cast<std::size_t>(i)] = 512340.25 + 0.8 * t + 3.0 * std::sin(t * 1e-4);
        northing[static_cast<std::size_t>(i)] = 5800000.5 - 0.6 * t;
    }
    LineProjection line;
    for (auto _ : state) {
        line = projectOntoLine(easting, northing);
        benchmark::DoNotOptimize(line.along.data());
    }
    state.counters["length_km"] = line.length / 1000.0;
}
BENCHMARK(BM_ProjectLongLine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelan::bench

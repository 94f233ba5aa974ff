// korvelan-fit as a whole process, as a user runs it: the three bodies of a model of a
// 1500-point profile refined from a start 20 % off and the table printed. The model is the
// one the paired run gives the tool and its peer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "bench/paired.h"
#include "formats/model_format.h"
#include "tests/fitting/sample_models.h"

namespace korvelan::bench {

bool writeFitModel(const std::string& name) {
    // A sphere, a cylinder and a sheet along 0 to 1499 m, one point a metre, with a noise of
    // about 1.5 mV from a fixed sequence, so that every run fits the same numbers.
    const testing::TrueBody truth[] = {{BodyModel::Sphere, 300, 20000, 40, 0, 20},
                                       {BodyModel::Cylinder, 780, 1200, 30, 0, 80},
                                       {BodyModel::Sheet, 1200, 25, 15, 90, 120}};
    constexpr std::size_t Points = 1500;
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    w.profile.pointCount = Points;
    std::uint32_t state = 12345;
    const auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    };
    for (std::size_t i = 0; i < Points; ++i) {
        const double x = static_cast<double>(i);
        double v = 0.0;
        for (const testing::TrueBody& b : truth) {
            v += testing::formulaOf(b).valueAt(x - static_cast<double>(b.originX));
        }
        // Four uniform deviates of width 1 sum to a standard deviation of 1/sqrt(3).
        v += 1.5 * 1.7320508 * (uniform() + uniform() + uniform() + uniform());
        w.profile.x[i] = static_cast<float>(x);
        w.profile.v[i] = static_cast<float>(v);
    }
    w.profile.startX = w.profile.x[0];
    w.profile.endX = w.profile.x[Points - 1];
    for (const testing::TrueBody& b : truth) testing::addBody(w, testing::offBy(b, 0.2f));
    std::ofstream out(name, std::ios::binary);
    out << formatModelFile(w.table, w.profile, w.curve);
    return static_cast<bool>(out);
}

namespace {

// Started without a shell as the paired runs start it, its output discarded.
void BM_FitProcess(benchmark::State& state) {
    WorkDir dir;
    if (!writeFitModel(FitModelFile)) {
        state.SkipWithError("the model file could not be made");
        return;
    }
    const Command fit{"korvelan-fit", {KORVELAN_FIT_PATH, FitModelFile}};
    std::string error;
    for (auto _ : state) {
        const double seconds = timeProcess(fit, error);
        if (seconds < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_FitProcess)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelan::bench

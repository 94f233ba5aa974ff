// The shape factor q of one anomaly as --compare fits it: the grid of trials and the polishes
// of the general body on 101 points of a horizontal cylinder's anomaly with 1 mV of noise.

#include <benchmark/benchmark.h>

#include <cmath>

#include "inference/shape_factor.h"
#include "records/interpretation.h"
#include "tests/inference/synthetic_profiles.h"

namespace korvelan::bench {
namespace {

void BM_ShapeFactor(benchmark::State& state) {
    testing::SyntheticProfile s;
    s.bodies = {{BodyModel::Cylinder, 100, 1500, 20, 0, 60}};
    s.noise = 1.0;
    const auto profile = testing::makeProfile(s);
    const ModelTable table;
    ShapeFactorFit fit;
    for (auto _ : state) {
        fit = fitShapeFactor(*profile, table);
        benchmark::DoNotOptimize(fit.q);
    }
    if (!fit.fitted() || !fit.sd || std::fabs(fit.q - 1.0) > 3.0 * *fit.sd) {
        state.SkipWithError("q was not recovered");
    }
    state.counters["q"] = fit.q;
    state.counters["trials"] = static_cast<double>(fit.trials);
    state.counters["steps"] = fit.steps;
}
BENCHMARK(BM_ShapeFactor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelan::bench

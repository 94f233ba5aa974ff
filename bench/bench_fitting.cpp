// The fitting aids: the misfit of 1500 points, taking a change back with the redraw, and the
// refinement of the three bodies of BODIES.DAT and of a full table of 35 bodies on LONG.DAT.

#include <benchmark/benchmark.h>
#include <memory>

#include <chrono>

#include "bench/bench_support.h"
#include "fitting/misfit.h"
#include "fitting/refine.h"
#include "inference/search.h"
#include "interpretation/run.h"
#include "tests/fitting/sample_models.h"
#include "tests/inference/synthetic_profiles.h"

namespace korvelan::bench {
namespace {

// LONG.DAT with the two bodies it was made from: all 1500 points lie on the curve.
void BM_Misfit(benchmark::State& state) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    testing::sampleModel(w, "LONG.DAT", 0.0f);
    Misfit m;
    for (auto _ : state) {
        m = computeMisfit(w.profile, w.table, w.curve);
        benchmark::DoNotOptimize(m);
    }
    if (m.count != 1500) state.SkipWithError("not every point counted");
    state.counters["points"] = m.count;
}
BENCHMARK(BM_Misfit)->Unit(benchmark::kMicrosecond);

// Del and Ins in turn in the run, on LONG.DAT with two bodies and the misfit panel and the
// residual curve on: each key puts a kept state back and redraws the plot with the curve,
// the residuals and the panel. The time is that of one key.
void BM_UndoWithRedraw(benchmark::State& state) {
    WorkDir dir;
    constexpr int Changes = 100;
    std::vector<int> keys;
    for (int i = 0; i < Changes / 2; ++i) keys.insert(keys.end(), {key::Del, key::Ins});
    keys.push_back(key::Esc);
    HeadlessSession h{CyclingKeys(keys)};
    Session& s = h.s();
    loadDataFile(s, "LONG.DAT");
    for (const testing::TrueBody& b : testing::sampleBodies("LONG.DAT")) {
        s.history.keep(s.table, s.curve);
        testing::addBody(s, b);
    }
    s.misfitPanelOn = s.residualCurveOn = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runInterpretation(s);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count() / Changes);
    }
    if (s.history.keptStates().size() != 2) state.SkipWithError("the changes did not alternate");
}
BENCHMARK(BM_UndoWithRedraw)->UseManualTime()->Unit(benchmark::kMicrosecond);

void refine(benchmark::State& state, const Workspace& w) {
    RefineResult r;
    for (auto _ : state) {
        r = refineModel(w.profile, w.table, w.curve);
        benchmark::DoNotOptimize(&r);
        benchmark::ClobberMemory();
    }
    if (!r.changed()) state.SkipWithError("the refinement changed nothing");
    state.counters["steps"] = r.steps;
    state.counters["parameters"] = r.freeParameters;
    state.counters["rms_before"] = r.before.rms;
    state.counters["rms_after"] = r.after.rms;
}

// The three bodies of BODIES.DAT placed 20 % off.
void BM_RefineBodies(benchmark::State& state) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    testing::sampleModel(w, "BODIES.DAT", 0.2f);
    refine(state, w);
}
BENCHMARK(BM_RefineBodies)->Unit(benchmark::kMillisecond);

// The same three bodies refined robustly (Huber's loss, the scale refitted until it settles),
// timed beside the plain refinement of the same model: "of_plain" is the robust time over
// the plain one.
void BM_RobustRefineBodies(benchmark::State& state) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    testing::sampleModel(w, "BODIES.DAT", 0.2f);
    RefineOptions robust;
    robust.robust = true;
    RefineResult r;
    using Clock = std::chrono::steady_clock;
    std::chrono::duration<double> robustTime{}, plainTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        r = refineModel(w.profile, w.table, w.curve, robust);
        benchmark::DoNotOptimize(&r);
        const auto middle = Clock::now();
        RefineResult plain = refineModel(w.profile, w.table, w.curve);
        benchmark::DoNotOptimize(&plain);
        plainTime += Clock::now() - middle;
        robustTime += middle - start;
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    if (!r.changed()) state.SkipWithError("the robust refinement changed nothing");
    state.counters["steps"] = r.steps;
    state.counters["of_plain"] = robustTime.count() / plainTime.count();
}
BENCHMARK(BM_RobustRefineBodies)->UseManualTime()->Unit(benchmark::kMillisecond);

// A robust search from no start for a sphere, a cylinder and a sheet on a line of 2500
// points (noise 0.5 mV) with five spikes of faulty electrodes.
void BM_RobustSearchThreeBodies(benchmark::State& state) {
    testing::SyntheticProfile p;
    p.bodies = {{BodyModel::Sphere, 600, 8000, 30, 0, 25},
                {BodyModel::Cylinder, 1200, 900, 25, 0, 70},
                {BodyModel::Sheet, 1800, 40, 15, 60, 120}};
    p.step = 1.0;
    p.points = 2500;
    p.noise = 0.5;
    HeapRecord<ProfileData> profile = testing::makeProfile(p);
    for (const auto& [point, spike] :
         {std::pair{300, 250.0}, std::pair{700, -180.0}, std::pair{1234, 300.0},
          std::pair{1650, -220.0}, std::pair{2300, 200.0}}) {
        float& v = profile->v[static_cast<std::size_t>(point - 1)];
        v = static_cast<float>(static_cast<double>(v) + spike);
    }
    const std::vector<BodyModel> models{BodyModel::Sphere, BodyModel::Cylinder, BodyModel::Sheet};
    ModelSearchOptions options;
    options.robust = true;
    ModelSearchResult s;
    for (auto _ : state) {
        s = searchModel(*profile, ModelTable{}, models, options);
        benchmark::DoNotOptimize(&s);
    }
    if (!s.result.changed()) state.SkipWithError("the search found nothing");
    // The plain search of the same line, once, for scale: "plain_ms".
    const auto start = std::chrono::steady_clock::now();
    const ModelSearchResult plain = searchModel(*profile, ModelTable{}, models, {});
    benchmark::DoNotOptimize(&plain);
    state.counters["plain_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["suspect"] = static_cast<double>(s.result.suspect.size());
    state.counters["rms_after"] = s.result.after.rms;
}
BENCHMARK(BM_RobustSearchThreeBodies)->Unit(benchmark::kMillisecond);

// A full table on a long profile: the 35 bodies of the benchmarked session (spheres,
// cylinders and sheets in turn, one arrow step apart) on LONG.DAT, which holds two. The
// solver runs to its step limit: the slowest refinement a user can ask for.
void BM_RefineFullTable(benchmark::State& state) {
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    testing::loadSample(w, "LONG.DAT");
    const auto step =
        static_cast<float>(10.0 * static_cast<double>(static_cast<float>(1499.0 / 443.0)));
    for (int k = 0; k < MaxBodies; ++k) {
        const float x = step * static_cast<float>(k + 2);
        const auto model = static_cast<BodyModel>(k % 3);
        testing::addBody(w, model == BodyModel::Sheet ? testing::TrueBody{model, x, 50, 10, 5, 45}
                                                      : testing::TrueBody{model, x, 40, 10, 0, 30});
    }
    refine(state, w);
}
BENCHMARK(BM_RefineFullTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelan::bench

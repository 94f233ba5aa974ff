// One body: its sampling over 1500 samples for each model, the redraw of the plot with the
// model curve after it, and the whole addition of a body through the parameter dialog's keys;
// and the section of a full table (D).

#include <benchmark/benchmark.h>

#include <optional>

#include "bench/bench_support.h"
#include "bodies/forward_models.h"
#include "bodies/superposition.h"
#include "fielddata/plot.h"
#include "interpretation/arrow.h"
#include "interpretation/run.h"
#include "interpretation/section_view.h"

namespace korvelan::bench {
namespace {

BodyFormula formulaFor(BodyModel model) {
    switch (model) {
        case BodyModel::Sphere:
            return sphereFormula(40.0f, 10.0f, 30.0f);
        case BodyModel::Cylinder:
            return cylinderFormula(40.0f, 10.0f, 30.0f);
        case BodyModel::Sheet:
            break;
    }
    return sheetFormula(50.0f, 10.0f, 5.0f, 45.0f);
}

// LONG.DAT runs from 0 to 1499 m, so a body anywhere on it needs 1500 samples.
constexpr std::int32_t LongSamples = 1500;

void BM_SampleBody(benchmark::State& state, BodyModel model) {
    WorkDir dir;
    HeadlessSession h;
    loadDataFile(h.s(), "LONG.DAT");
    const BodyFormula formula = formulaFor(model);
    ModelCurve& curve = h.s().curve;
    for (auto _ : state) {
        accumulateBody(curve, h.s().profile, formula, 750.0f);
        benchmark::DoNotOptimize(curve.sampleV.data());
        benchmark::ClobberMemory();
    }
    if (curve.sampleCount != LongSamples) state.SkipWithError("the body did not take 1500 samples");
    state.counters["samples"] = curve.sampleCount;
}
BENCHMARK_CAPTURE(BM_SampleBody, sphere, BodyModel::Sphere)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SampleBody, cylinder, BodyModel::Cylinder)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SampleBody, sheet, BodyModel::Sheet)->Unit(benchmark::kMicrosecond);

// What the screen goes through after each body: the plot of the 1500 points drawn anew and
// the 1500-sample curve over it.
void BM_RedrawAfterBody(benchmark::State& state) {
    WorkDir dir;
    HeadlessSession h;
    Session& s = h.s();
    loadDataFile(s, "LONG.DAT");
    prepareArrow(s.arrow, s.resources.arrowImage, s.profile);
    accumulateBody(s.curve, s.profile, formulaFor(BodyModel::Sphere), 750.0f);
    for (auto _ : state) {
        plotProfile(s);
        drawModelCurve(s);
        benchmark::ClobberMemory();
    }
    if (s.curve.sampleCount != LongSamples) state.SkipWithError("the curve has no 1500 samples");
}
BENCHMARK(BM_RedrawAfterBody)->Unit(benchmark::kMicrosecond);

// Adding one sphere as the user does in an interpretation run: the title and marker, the
// three values typed into the dialog and confirmed, the row, the sampling and the redraw.
void BM_AddBody(benchmark::State& state) {
    WorkDir dir;
    HeadlessSession h(CyclingKeys(testing::scriptKeys(R"("40" Enter "10" Enter "30" Enter "y")")));
    Session& s = h.s();
    loadDataFile(s, "LONG.DAT");
    prepareArrow(s.arrow, s.resources.arrowImage, s.profile);
    h.gfx.loadFontFile("kvtimes.fnt");  // as the interpretation run does when it starts
    for (auto _ : state) {
        s.table.nextRow = 1.0f;  // the table never fills up
        addSphere(s, 750.0f);
        benchmark::ClobberMemory();
    }
    if (s.table.nextRow != 2.0f || s.curve.sampleCount != LongSamples) {
        state.SkipWithError("the dialog did not add the body");
    }
}
BENCHMARK(BM_AddBody)->Unit(benchmark::kMicrosecond);

// D on a full table: 35 bodies along LONG.DAT (spheres, cylinders and sheets, two of the
// sheets without their H), each crossed by the standard errors of a fit that left this table.
// One iteration is one D: the layout, the area kept, the section drawn, its key, the plot
// put back.
void BM_ShowSection(benchmark::State& state) {
    WorkDir dir;
    HeadlessSession h{CyclingKeys({key::Esc})};
    Session& s = h.s();
    loadDataFile(s, "LONG.DAT");
    prepareArrow(s.arrow, s.resources.arrowImage, s.profile);
    constexpr const char* Names[] = {"SPHERE", "CYLINDER", "SHEET"};
    for (int k = 0; k < MaxBodies; ++k) {
        const auto depth = static_cast<float>(10 + 3 * k);
        const std::optional<float> lower =
            k % 15 == 14 ? std::nullopt : std::optional<float>(depth + 40.0f);
        recordBody(s.table, 20.0f + 42.0f * static_cast<float>(k), Names[k % 3], 100, depth,
                   static_cast<float>(30 + 5 * k), lower);
    }
    FitStandardErrors& e = s.lastFitErrors;
    e.kept = true;
    e.table = s.table;
    const auto count = static_cast<std::ptrdiff_t>(s.profile.pointCount);
    e.x.assign(s.profile.x.begin(), s.profile.x.begin() + count);
    e.v.assign(s.profile.v.begin(), s.profile.v.begin() + count);
    e.originX.fill(6.0f);
    e.depth.fill(4.0f);
    e.hasOriginX.fill(true);
    e.hasDepth.fill(true);
    const SectionLayout layout = sectionLayout(s.profile, s.table, e);
    if (layout.crosses.size() != MaxBodies) state.SkipWithError("the crosses are not shown");
    for (auto _ : state) {
        showSection(s);
        benchmark::ClobberMemory();
    }
    state.counters["bodies"] = s.table.bodyCount();
}
BENCHMARK(BM_ShowSection)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvelan::bench

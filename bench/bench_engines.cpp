// The engines of the global search and of the posterior, on functions so cheap that what is
// timed is the engines' own work: differential evolution to convergence on a 3-parameter
// Rastrigin function (the size of a one-body search), the ensemble sampler drawing 100 000
// samples of a 4-parameter Gaussian, and the statistics of such a chain (every parameter's
// autocorrelation time and five percentiles). Each reports its time per evaluation.

#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <vector>

#include "inference/chain_statistics.h"
#include "inference/differential_evolution.h"
#include "inference/ensemble_sampler.h"

namespace korvelan::bench {
namespace {

double rastrigin(std::span<const double> x) {
    double sum = 10.0 * static_cast<double>(x.size());
    for (const double v : x) sum += v * v - 10.0 * std::cos(2.0 * 3.141592653589793 * v);
    return sum;
}

// Unit variances, neighbours correlated by 0.5 through the precision matrix's band.
double gaussian(std::span<const double> x) {
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sum += x[i] * x[i];
        if (i > 0) sum -= x[i] * x[i - 1];
    }
    return -0.5 * sum;
}

constexpr std::size_t Walkers = 32, Dimensions = 4, Steps = 100'000 / Walkers;

void BM_DifferentialEvolution(benchmark::State& state) {
    std::size_t evaluations = 0;
    SearchResult r;
    for (auto _ : state) {
        DifferentialEvolution search(rastrigin, std::vector<SearchBound>(3, {-5.12, 5.12}));
        r = search.solve();
        evaluations += r.evaluations;
        benchmark::DoNotOptimize(r.best.energy);
    }
    if (r.outcome != SearchOutcome::Converged) state.SkipWithError("the search did not converge");
    state.counters["evaluations"] = static_cast<double>(r.evaluations);
    state.counters["per_evaluation"] =
        benchmark::Counter(static_cast<double>(evaluations),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DifferentialEvolution)->Unit(benchmark::kMillisecond);

std::vector<double> startBall() {
    SeededRandom random(1);
    std::vector<double> start(Walkers * Dimensions);
    for (double& v : start) v = 0.1 * random.normal();
    return start;
}

void BM_EnsembleSampler(benchmark::State& state) {
    const std::vector<double> start = startBall();
    EnsembleChain chain;
    for (auto _ : state) {
        chain = sampleEnsemble(gaussian, Dimensions, start, {Walkers, Steps, 1});
        benchmark::DoNotOptimize(chain.positions.data());
    }
    if (!chain.refusal.empty()) state.SkipWithError("the sampler refused its start");
    state.counters["acceptance"] = chain.acceptanceFraction();
    state.counters["per_sample"] =
        benchmark::Counter(static_cast<double>(Walkers * Steps) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnsembleSampler)->Unit(benchmark::kMillisecond);

void BM_ChainStatistics(benchmark::State& state) {
    const EnsembleChain chain =
        sampleEnsemble(gaussian, Dimensions, startBall(), {Walkers, Steps, 1});
    const double qs[] = {2.5, 16, 50, 84, 97.5};
    double tau = 0.0;
    for (auto _ : state) {
        const std::vector<AutocorrelationTime> t =
            integratedAutocorrelationTimes(chain.after(0), Walkers, Dimensions);
        for (std::size_t d = 0; d < Dimensions; ++d) {
            benchmark::DoNotOptimize(percentiles(chain.samplesOf(d, 0), qs).data());
        }
        tau = t.empty() ? 0.0 : t[0].tau;
    }
    state.counters["tau"] = tau;
}
BENCHMARK(BM_ChainStatistics)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelan::bench

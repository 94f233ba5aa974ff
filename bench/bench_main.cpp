// The benchmarks' main: Google Benchmark's own report, then each figure beside its goal.
// With --paired it also times whole processes against each other in paired runs: the
// headless session against its peer written with numpy and matplotlib, korvelan-fit against
// its peer written with numpy and scipy, its posterior sampling against emcee's (with how far
// the posteriors' percentiles stand apart), a headless start that ends on the title screen
// against /bin/true, and its search on the project set of random profiles against a fair
// peer written with scipy (search_set.h), which takes minutes; and the Python module's
// forward, search and Dask map against numpy, scipy and one worker (bench/bench_python.py).
// --search-set runs the search's benchmarks and the project set alone. Exit status 1 when a figure misses its goal or could
// not be measured.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"
#include "bench/paired.h"
#include "bench/search_set.h"

namespace {

using korvelan::bench::Command;
using korvelan::bench::numberAfter;
using korvelan::bench::PairedTimes;
using korvelan::bench::timePaired;

// A goal is a bound that the measured figure must not pass: at most the limit (times,
// memory), or at least it (how many times faster than the peer).
enum class Bound { AtMost, AtLeast };

struct Goal {
    std::string_view benchmark;  // the start of the benchmark's name; empty for a paired run
    std::string_view counter;    // a counter's value is measured; empty for the real time
    Bound bound;
    double limit;
    std::string_view unit;  // "us", "ms" (times), "x" (ratios) or the counter's unit
    std::string_view label;
};

constexpr Goal Goals[] = {
    {"BM_SampleBody/sphere", "", Bound::AtMost, 50, "us", "sampling a sphere (1500 samples)"},
    {"BM_SampleBody/cylinder", "", Bound::AtMost, 50, "us", "sampling a cylinder (1500 samples)"},
    {"BM_SampleBody/sheet", "", Bound::AtMost, 50, "us", "sampling a sheet (1500 samples)"},
    {"BM_RedrawAfterBody", "", Bound::AtMost, 1000, "us",
     "redraw after a body (1500 points and samples)"},
    {"BM_AddBody", "", Bound::AtMost, 300, "us", "adding a body: dialog keys, sampling, redraw"},
    {"BM_ShowSection", "", Bound::AtMost, 16, "ms", "the section (D): 35 bodies and their crosses"},
    {"BM_WholeSession", "", Bound::AtMost, 10, "ms", "whole scripted session, in this process"},
    {"BM_HeadlessSessionPeakMemory", "peak_MiB", Bound::AtMost, 16, "MiB",
     "peak memory of the headless session"},
    {"BM_ExportAllFour", "", Bound::AtMost, 200, "ms",
     "korvelan-export: CSV, SVG, PDF, PNG (1500 pts)"},
    {"BM_FitProcess", "", Bound::AtMost, 20, "ms", "korvelan-fit process: 3 bodies, 1500 points"},
    {"BM_Misfit", "", Bound::AtMost, 50, "us", "misfit of 1500 points"},
    {"BM_UndoWithRedraw", "", Bound::AtMost, 1000, "us", "taking a change back, with the redraw"},
    {"BM_RefineBodies", "", Bound::AtMost, 20, "ms",
     "refining BODIES.DAT's 3 bodies from 20 % off"},
    {"BM_RefineFullTable", "", Bound::AtMost, 200, "ms", "refining 35 bodies on LONG.DAT"},
    {"BM_RobustRefineBodies", "of_plain", Bound::AtMost, 3, "x",
     "robust refinement, BODIES.DAT: times the plain"},
    {"BM_RobustSearchThreeBodies", "", Bound::AtMost, 1000, "ms",
     "robust search: 3 bodies, 2500 points, 5 spikes"},
    {"BM_DifferentialEvolution", "", Bound::AtMost, 2, "ms",
     "differential evolution: 3-parameter Rastrigin"},
    {"BM_EnsembleSampler", "", Bound::AtMost, 20, "ms",
     "ensemble sampler: 100 000 samples, 4 parameters"},
    {"BM_ChainStatistics", "", Bound::AtMost, 50, "ms",
     "autocorrelation times, percentiles: 100 000 x 4"},
    {"BM_ShapeFactor", "", Bound::AtMost, 20, "ms", "shape factor q of one anomaly: 101 points"},
    {"BM_SearchOneBodyProcess", "", Bound::AtMost, 10, "ms",
     "korvelan-fit --data: 1 body, 101 points"},
    {"BM_SearchThreeBodiesProcess", "", Bound::AtMost, 500, "ms",
     "korvelan-fit --data: 3 bodies, 1000 points"},
    {"BM_CompareThreeBodiesProcess", "", Bound::AtMost, 3000, "ms",
     "korvelan-fit --compare --max-bodies 3: 500 points"},
    {"BM_McmcProcess", "", Bound::AtMost, 1000, "ms",
     "korvelan-fit --mcmc 100000: 1 body, 101 points"},
    {"BM_McmcAutoProcess", "", Bound::AtMost, 1000, "ms",
     "korvelan-fit --mcmc auto (converged): 1 sphere"},
    {"BM_ExportBand", "band_ms", Bound::AtMost, 50, "ms",
     "korvelan-export --band: 200 draws over the figure alone"},
    {"BM_FileInputLongLine", "", Bound::AtMost, 50, "ms", "File input and plot of 100 000 points"},
    {"BM_ArrowMoveLongLine", "", Bound::AtMost, 16, "ms",
     "arrow move: 100 000 points, 35 bodies, misfit panel"},
    {"BM_LongRunPeakMemory", "peak_MiB", Bound::AtMost, 150, "MiB",
     "peak memory of a run of 64 states of 100 000 points"},
    {"BM_SearchOneBodyLongLineProcess", "", Bound::AtMost, 1000, "ms",
     "korvelan-fit --data: 1 body, 100 000 points"},
    {"BM_ProjectLongLine", "", Bound::AtMost, 10, "ms", "100 000 stations projected onto their line"},
    {"BM_BatchScaling", "speedup_per_core", Bound::AtLeast, 0.7, "x",
     "batch of 1000, -j physical cores: speed-up per core"},
    {"BM_BatchScaling", "of_separate", Bound::AtLeast, 0.9, "x",
     "the same: speed over separate processes at once"},
    {"BM_PlanScaling", "of_separate", Bound::AtLeast, 0.8, "x",
     "plan of 1000 mixed rows, every core: over separate -j 1"},
};

constexpr Goal PeerGoal{"",  "",  Bound::AtLeast,
                        200, "x", "headless session process: times faster than the peer"};
constexpr Goal FitPeerGoal{"", "",  Bound::AtLeast,
                           50, "x", "korvelan-fit process: times faster than the peer"};
// The search on the project set of random profiles (search_set.h) against its fair peer.
constexpr Goal SetSuccessGoal{"", "",  Bound::AtLeast,
                              97, "%", "korvelan-fit --data, project set: success"};
constexpr Goal SetAgainstPeerGoal{"", "",  Bound::AtLeast,
                                  0, "pts", "the same: its success less the fair peer's"};
constexpr Goal SetSpeedGoal{"", "",  Bound::AtLeast,
                            30, "x", "the same: times faster than the peer (median)"};
constexpr Goal McmcPeerGoal{"", "",  Bound::AtLeast,
                            50, "x", "korvelan-fit --mcmc: times faster than the peer"};
constexpr Goal McmcAgreementGoal{"", "",  Bound::AtMost,
                                 3, "se", "--mcmc percentiles from the peer's: most MC errors"};
// The Python module in one process (bench/bench_python.py): forward against numpy on the
// same formulas, the search against the fair scipy peer called in the same way, and a Dask
// map over 200 profiles on 4 workers against 1.
constexpr Goal PythonForwardGoal{"", "",  Bound::AtLeast,
                                 1,  "x", "Python forward, 10^6 points: times numpy's speed"};
constexpr Goal PythonSearchGoal{"", "",  Bound::AtLeast,
                                100, "x", "Python search, 1 sphere, 101 points: times the peer"};
constexpr Goal PythonDaskGoal{"", "",  Bound::AtLeast,
                              3,  "x", "Python, Dask map of 200 profiles: 4 workers over 1"};
constexpr Goal StartGoal{"", "",  Bound::AtMost,
                         3,  "x", "headless start to the title screen: times /bin/true"};

struct Figure {
    const Goal* goal;
    double measured = 0;
    bool failed = false;
};

// Google Benchmark's console report (in colour on a terminal), keeping the figures that have
// a goal: of repeated runs the median, otherwise the one run.
class GoalReporter : public benchmark::ConsoleReporter {
  public:
    GoalReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        bool repeated = false;
        for (const Run& run : runs) repeated = repeated || run.aggregate_name == "median";
        for (const Run& run : runs) {
            if (repeated ? run.aggregate_name != "median" : run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string name = run.benchmark_name();
            for (const Goal& g : Goals) {
                if (name.rfind(g.benchmark, 0) != 0) continue;
                Figure f{&g};
                f.failed = run.error_occurred;
                if (g.counter.empty()) {
                    const double seconds =
                        run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                    f.measured = seconds * (g.unit == "ms" ? 1e3 : 1e6);
                } else if (const auto c = run.counters.find(std::string(g.counter));
                           c != run.counters.end()) {
                    f.measured = c->second.value;
                } else {
                    f.failed = true;
                }
                figures.push_back(f);
            }
        }
    }

    std::vector<Figure> figures;
};

// How far korvelan-fit's posterior percentiles stand from the peer's, in Monte Carlo
// standard errors of their difference: the largest over the parameters and percentiles. A
// percentile q of N samples whose autocorrelation time is tau steps has an error of about
// sd sqrt(q (1 - q)) / phi(z_q) / sqrt(N / tau), sd from the 16 and 84 % points; the two
// estimates' difference sqrt(2) times that. NaN when a figure is missing.
double percentileAgreement(const std::string& ours, const std::string& peer) {
    struct Percentile {
        std::string_view key;
        double factor;  // sqrt(q (1 - q)) / phi(z_q)
    };
    constexpr Percentile Points[] = {
        {"p2.5", 2.672}, {"p16", 1.507}, {"median", 1.2533}, {"p84", 1.507}, {"p97.5", 2.672}};
    const std::size_t mcmc = ours.find("\"mcmc\"");
    if (mcmc == std::string::npos) return std::nan("");
    const double samples = numberAfter(ours, "samples", mcmc);
    const double tau = std::max(numberAfter(ours, "autocorrelation", mcmc),
                                numberAfter(peer, "autocorrelation"));
    double worst = 0;
    for (const std::string_view name : {"x0", "M", "h", "angle"}) {
        const std::size_t a = ours.find("\"" + std::string(name) + "\": {", mcmc);
        const std::size_t b = peer.find("\"1:" + std::string(name) + "\": {");
        if (a == std::string::npos || b == std::string::npos) return std::nan("");
        const double sd = (numberAfter(ours, "p84", a) - numberAfter(ours, "p16", a)) / 2;
        for (const Percentile& p : Points) {
            const double error = std::sqrt(2.0) * sd * p.factor / std::sqrt(samples / tau);
            const double apart = std::fabs(numberAfter(ours, p.key, a) - numberAfter(peer, p.key, b));
            worst = std::max(worst, apart / error);
            if (!std::isfinite(apart / error)) return std::nan("");
        }
    }
    return worst;
}

// The interpreter the peers run with.
std::string peerPython() {
    const char* chosen = std::getenv("KORVELAN_PEER_PYTHON");
    return chosen ? chosen : "/usr/bin/python3";
}

// The search on the project set against its fair peer, in the current directory: its
// success, its success against the peer's and its speed as figures. KORVELAN_SEARCH_SET_DIR
// names a directory to keep the set's profiles and true models in.
std::vector<Figure> searchSetFigures() {
    const char* keep = std::getenv("KORVELAN_SEARCH_SET_DIR");
    const korvelan::bench::SearchSetFigures set =
        korvelan::bench::runSearchSet(peerPython(), keep ? keep : "");
    const bool failed = !set.error.empty();
    if (failed) std::printf("search set: %s\n", set.error.c_str());
    return {{&SetSuccessGoal, set.successPercent, failed},
            {&SetAgainstPeerGoal, set.successPercent - set.peerSuccessPercent, failed},
            {&SetSpeedGoal, set.medianTimeRatio, failed || !(set.medianTimeRatio > 0)}};
}

// The Python module's figures, from the last line of bench/bench_python.py's output (the
// lines before it are printed as they are).
std::vector<Figure> pythonFigures() {
    std::vector<Figure> figures{{&PythonForwardGoal}, {&PythonSearchGoal}, {&PythonDaskGoal}};
#ifdef KORVELAN_PYTHON_DIR
    std::string error;
    const std::string out = korvelan::bench::processOutput(
        {"python", {peerPython(), "-I", KORVELAN_SOURCE_DIR "/bench/bench_python.py",
                    KORVELAN_PYTHON_DIR}},
        error);
    std::printf("\n%s", out.c_str());
    if (!error.empty()) std::printf("python: %s\n", error.c_str());
    const std::size_t last = out.rfind('{');
    const std::string_view keys[] = {"forward_over_numpy", "search_over_peer", "dask_speedup"};
    for (std::size_t k = 0; k < figures.size(); ++k) {
        figures[k].measured = last == std::string::npos ? std::nan("")
                                                        : numberAfter(out, keys[k], last);
        figures[k].failed = !std::isfinite(figures[k].measured);
    }
#else
    std::printf("python: the module is not built (-DKORVELAN_PYTHON=OFF)\n");
    for (Figure& f : figures) f.failed = true;
#endif
    return figures;
}

// The paired process runs, in a working directory with the assets, LONG.DAT and the model
// korvelan-fit is timed on. Each prints the two medians, and gives its ratio as a figure;
// the project set's figures come last.
std::vector<Figure> pairedFigures() {
    korvelan::bench::WorkDir dir;
    {
        std::ofstream session("session.keys");
        session << korvelan::bench::sessionScript();
        std::ofstream title("title.keys");
        title << "Esc  # on the title screen: the closing wipe and the end\n";
    }
    const bool fitModel = korvelan::bench::writeFitModel(korvelan::bench::FitModelFile);
    const std::string korvelan = KORVELAN_BINARY_PATH;
    const std::string python = peerPython();
    const Command session{
        "korvelan session",
        {korvelan, "--headless", "--keys", "session.keys", "--printer", "session.prn"}};
    const Command peer{
        "peer",
        {python, "-I", KORVELAN_SOURCE_DIR "/bench/peer_session.py", "LONG.DAT", "peer.png"}};
    const Command fit{"korvelan-fit", {KORVELAN_FIT_PATH, korvelan::bench::FitModelFile}};
    const Command fitPeer{
        "fit peer",
        {python, "-I", KORVELAN_SOURCE_DIR "/bench/peer_fit.py", korvelan::bench::FitModelFile}};
    const Command start{"korvelan start", {korvelan, "--headless", "--keys", "title.keys"}};
    const Command truth{"/bin/true", {"/bin/true"}};

    std::vector<Figure> figures;
    const auto report = [&figures](const Goal& goal, const Command& a, const Command& b,
                                   const PairedTimes& t, bool aOverB) {
        std::printf("paired: %-18s %10.2f ms   %-18s %10.2f ms   (medians)\n", a.label.c_str(),
                    t.medianA * 1e3, b.label.c_str(), t.medianB * 1e3);
        Figure f{&goal};
        f.failed = !t.error.empty() || t.medianA <= 0 || t.medianB <= 0;
        if (!t.error.empty()) std::printf("paired: %s\n", t.error.c_str());
        if (!f.failed) f.measured = aOverB ? t.medianA / t.medianB : t.medianB / t.medianA;
        figures.push_back(f);
    };
    std::printf("\n");
    report(PeerGoal, session, peer, timePaired(session, peer, 7), false);
    PairedTimes fitTimes;
    if (fitModel) {
        fitTimes = timePaired(fit, fitPeer, 7);
    } else {
        fitTimes.error = "the model file for korvelan-fit could not be made";
    }
    report(FitPeerGoal, fit, fitPeer, fitTimes, false);

    // The posterior of the sphere of the search's data file against emcee's, with the same
    // walkers and steps.
    std::string error;
    PairedTimes mcmcTimes;
    Figure agreement{&McmcAgreementGoal};
    agreement.failed = true;
    const Command mcmc = korvelan::bench::mcmcCommand();
    std::string ours;
    if (korvelan::bench::writeSearchFiles() && korvelan::bench::writeMcmcModel(error)) {
        ours = korvelan::bench::processOutput(mcmc, error);
    }
    const double walkers = numberAfter(ours, "walkers"), burnIn = numberAfter(ours, "burn_in");
    if (!ours.empty() && std::isfinite(walkers) && std::isfinite(burnIn)) {
        const Command mcmcPeer{"mcmc peer",
                               {python, "-I", KORVELAN_SOURCE_DIR "/bench/peer_mcmc.py",
                                korvelan::bench::McmcModelFile,
                                std::to_string(korvelan::bench::McmcSamples),
                                std::to_string(static_cast<int>(walkers)),
                                std::to_string(static_cast<int>(burnIn))}};
        mcmcTimes = timePaired(mcmc, mcmcPeer, 3);
        const std::string theirs = korvelan::bench::processOutput(mcmcPeer, error);
        agreement.measured = percentileAgreement(ours, theirs);
        agreement.failed = !std::isfinite(agreement.measured);
        std::printf("paired: %d walkers, %d steps of burn-in, then %zu samples each\n",
                    static_cast<int>(walkers), static_cast<int>(burnIn),
                    korvelan::bench::McmcSamples);
        report(McmcPeerGoal, mcmc, mcmcPeer, mcmcTimes, false);
    } else {
        mcmcTimes.error = error.empty() ? "no posterior to compare" : error;
        report(McmcPeerGoal, mcmc, {"mcmc peer", {}}, mcmcTimes, false);
    }
    figures.push_back(agreement);
    report(StartGoal, start, truth, timePaired(start, truth, 200), true);
    for (const Figure& f : pythonFigures()) figures.push_back(f);
    for (const Figure& f : searchSetFigures()) figures.push_back(f);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    bool paired = false, searchSet = false, filtered = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--paired") == 0) {
            paired = true;
        } else if (i > 0 && std::strcmp(argv[i], "--search-set") == 0) {
            searchSet = true;
        } else {
            filtered = filtered || std::strncmp(argv[i], "--benchmark_filter", 18) == 0;
            args.push_back(argv[i]);
        }
    }
    // The search alone: its two timed processes, unless a filter chooses others.
    char searchFilter[] = "--benchmark_filter=BM_Search";
    if (searchSet && !paired && !filtered) args.push_back(searchFilter);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::vector<Figure> figures = reporter.figures;
    if (paired) {
        for (const Figure& f : pairedFigures()) figures.push_back(f);
    } else if (searchSet) {
        korvelan::bench::WorkDir dir;
        for (const Figure& f : searchSetFigures()) figures.push_back(f);
    }

    bool allMet = true;
    std::printf("\n%-54s %12s %14s  %s\n", "figure", "measured", "goal", "");
    for (const Figure& f : figures) {
        const Goal& g = *f.goal;
        const bool met =
            !f.failed && (g.bound == Bound::AtMost ? f.measured <= g.limit : f.measured >= g.limit);
        allMet = allMet && met;
        const std::string unit(g.unit);
        std::printf("%-54.*s %8.2f %-3s %2s %6.4g %-3s  %s\n", static_cast<int>(g.label.size()),
                    g.label.data(), f.measured, unit.c_str(),
                    g.bound == Bound::AtMost ? "<=" : ">=", g.limit, unit.c_str(),
                    f.failed ? "FAILED"
                    : met    ? "met"
                             : "MISSED");
    }
    return allMet ? 0 : 1;
}

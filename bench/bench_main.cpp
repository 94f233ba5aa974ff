// The benchmarks' main: Google Benchmark's own report, then each figure beside its budget.
// Exit status 1 when a figure is over its budget or a benchmark could not run.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Budget {
    std::string_view benchmark;  // the start of the benchmark's name
    std::string_view counter;    // a counter's value is measured; empty for the real time
    double limit;
    std::string_view unit;  // "us", "ms" (times) or the counter's unit
    std::string_view label;
};

constexpr Budget Budgets[] = {
    {"BM_SampleBody/sphere", "", 50, "us", "sampling a sphere (1500 samples)"},
    {"BM_SampleBody/cylinder", "", 50, "us", "sampling a cylinder (1500 samples)"},
    {"BM_SampleBody/sheet", "", 50, "us", "sampling a sheet (1500 samples)"},
    {"BM_RedrawAfterBody", "", 1000, "us", "redraw after a body (1500 points and samples)"},
    {"BM_AddBody", "", 1000, "us", "adding a body: dialog keys, sampling, redraw"},
    {"BM_WholeSession", "", 100, "ms", "whole scripted session, headless"},
    {"BM_HeadlessSessionPeakMemory", "peak_MiB", 16, "MiB", "peak memory of the session"},
    {"BM_Misfit", "", 50, "us", "misfit of 1500 points"},
    {"BM_UndoWithRedraw", "", 1000, "us", "taking a change back, with the redraw"},
    {"BM_RefineBodies", "", 20, "ms", "refining BODIES.DAT's 3 bodies from 20 % off"},
    {"BM_RefineFullTable", "", 200, "ms", "refining 35 bodies on LONG.DAT"},
};

struct Figure {
    const Budget* budget;
    double measured = 0;
    bool failed = false;
};

// Google Benchmark's console report (in colour on a terminal), keeping the figures that have
// a budget: of repeated runs the median, otherwise the one run.
class BudgetReporter : public benchmark::ConsoleReporter {
  public:
    BudgetReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        bool repeated = false;
        for (const Run& run : runs) repeated = repeated || run.aggregate_name == "median";
        for (const Run& run : runs) {
            if (repeated ? run.aggregate_name != "median" : run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string name = run.benchmark_name();
            for (const Budget& b : Budgets) {
                if (name.rfind(b.benchmark, 0) != 0) continue;
                Figure f{&b};
                f.failed = run.error_occurred;
                if (b.counter.empty()) {
                    const double seconds =
                        run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                    f.measured = seconds * (b.unit == "ms" ? 1e3 : 1e6);
                } else if (const auto c = run.counters.find(std::string(b.counter));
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool allWithin = true;
    std::printf("\n%-48s %12s %12s  %s\n", "figure", "measured", "budget", "");
    for (const Figure& f : reporter.figures) {
        const Budget& b = *f.budget;
        const bool within = !f.failed && f.measured <= b.limit;
        allWithin = allWithin && within;
        const std::string unit(b.unit);
        std::printf("%-48.*s %8.2f %-3s %8.0f %-3s  %s\n", static_cast<int>(b.label.size()),
                    b.label.data(), f.measured, unit.c_str(), b.limit, unit.c_str(),
                    f.failed ? "FAILED"
                    : within ? "within"
                             : "OVER");
    }
    return allWithin ? 0 : 1;
}

// The whole program on the benchmarked session's keys: in this process (its time), and as
// the real korvelan binary run headless (its peak memory, the child's ru_maxrss).

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/program.h"
#include "bench/bench_support.h"
#include "devices/keyscript.h"

namespace korvelan::bench {
namespace {

void BM_WholeSession(benchmark::State& state) {
    WorkDir dir;
    const KeyScriptResult script = parseKeyScript(sessionScript());
    if (script.error) {
        state.SkipWithError(script.error->c_str());
        return;
    }
    std::uint64_t printed = 0;
    for (auto _ : state) {
        Display display;
        ScriptKeys keys(script.tokens);
        DiscardingPrinter printer;
        std::ostringstream console, errors;
        auto program = std::make_unique<Program>(display, keys, printer, console, errors);
        const int status = program->run();
        if (status != 0) {
            state.SkipWithError(
                ("the session ended with status " + std::to_string(status) + ": " + errors.str())
                    .c_str());
            break;
        }
        printed = printer.bytes();
    }
    state.counters["printed_bytes"] = static_cast<double>(printed);
}
BENCHMARK(BM_WholeSession)->Unit(benchmark::kMillisecond);

// The peak resident memory of the real program over the whole session, run by the small
// launcher korvelan-peak-rss (bench/peak_rss.cpp): a forked child's ru_maxrss also counts what
// it held before its exec, its parent's resident memory at the fork, and the launcher keeps
// that part small. The launcher's own figure is reported beside the peak, and a peak no larger
// than it is refused as unmeasured.
void BM_HeadlessSessionPeakMemory(benchmark::State& state) {
    WorkDir dir;
    {
        std::ofstream keys("session.keys");
        keys << sessionScript();
    }
    measurePeakRuns(state, {"--headless", "--keys", "session.keys", "--printer", "session.prn"},
                    "session");
}
BENCHMARK(BM_HeadlessSessionPeakMemory)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelan::bench

// The whole program on the benchmarked session's keys: in this process (its time), and as
// the real korvelan binary run headless (its peak memory, the child's ru_maxrss).

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    long peak = 0, own = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const std::string launcher = KORVELAN_PEAK_RSS_PATH;
            const std::string program = KORVELAN_BINARY_PATH;
            execl(launcher.c_str(), launcher.c_str(), "peak.txt", program.c_str(), "--headless",
                  "--keys", "session.keys", "--printer", "session.prn",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) {
            state.SkipWithError("the program could not be run");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not end the session with status 0");
            break;
        }
        long childPeak = 0, launcherOwn = 0;
        std::ifstream figures("peak.txt");
        if (!(figures >> childPeak >> launcherOwn)) {
            state.SkipWithError("the launcher wrote no figures");
            break;
        }
        peak = std::max(peak, childPeak);
        own = std::max(own, launcherOwn);
    }
    if (peak <= own) state.SkipWithError("the child's peak is not above the launcher's memory");
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
    state.counters["launcher_MiB"] = static_cast<double>(own) / 1024.0;
}
BENCHMARK(BM_HeadlessSessionPeakMemory)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelan::bench

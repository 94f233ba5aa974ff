// korvelan-export as a whole process, as a user runs it: all four outputs (the three CSV
// tables, SVG, PDF and PNG) of a three-body model of the 1500-point profile LONG.DAT, and
// the figure with its posterior's band against the figure without.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bodies/superposition.h"
#include "formats/data_file.h"
#include "formats/model_format.h"
#include "formats/text_file.h"
#include "records/workspace.h"

namespace korvelan::bench {
namespace {

// LONG.DAT with a cylinder, a sphere and a sheet near its anomalies, saved as EXPORT.MOD.
bool writeExportModel() {
    std::string text;
    if (readTextFile("LONG.DAT", text) != TextFileStatus::Read) return false;
    const DataFileContents data = parseDataFile(text);
    if (data.status != DataFileContents::Loaded) return false;
    const auto wRecord = std::make_unique<Workspace>();
    Workspace& w = *wRecord;
    applyDataFile(data, w.profile, w.table, w.curve);
    w.profile.startX = w.profile.x[0];
    w.profile.endX = w.profile.x[static_cast<std::size_t>(w.profile.pointCount - 1)];
    recordBody(w.table, 450.0f, "CYLINDER", 2000, 35, 45);
    accumulateBody(w.curve, w.profile, cylinderFormula(2000, 35, 45), 450.0f);
    recordBody(w.table, 1100.0f, "SPHERE", 4000, 30, 70);
    accumulateBody(w.curve, w.profile, sphereFormula(4000, 30, 70), 1100.0f);
    recordBody(w.table, 1272.0f, "SHEET", 30, 10, 50, 60.0f);
    accumulateBody(w.curve, w.profile, sheetFormula(30, 10, 60, 50), 1272.0f);
    std::ofstream out("EXPORT.MOD", std::ios::binary);
    out << formatModelFile(w.table, w.profile, w.curve);
    return static_cast<bool>(out);
}

void BM_ExportAllFour(benchmark::State& state) {
    WorkDir dir;
    if (!writeExportModel()) {
        state.SkipWithError("the model file could not be made");
        return;
    }
    for (auto _ : state) {
        // Started before the fork, so process creation, loading and exit all count.
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const char* tool = KORVELAN_EXPORT_PATH;
            execl(tool, tool, "EXPORT.MOD", "--csv", "export", "--svg", "export.svg", "--pdf",
                  "export.pdf", "--png", "export.png", static_cast<char*>(nullptr));
            // Reached only when execl fails; _exit leaves the parent's copied stdio buffers
            // unflushed, and 127 fails the status check below.
            _exit(127);
        }
        int status = 0;
        // A failed fork gives -1, which waitpid would take as any child, so it is tested first.
        if (child < 0 || waitpid(child, &status, 0) != child) {
            state.SkipWithError("korvelan-export could not be run");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("korvelan-export did not end with status 0");
            break;
        }
    }
}
// Manual time, because the work happens in the child; the fixed count makes it ten runs of the
// tool.
BENCHMARK(BM_ExportAllFour)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The time korvelan-export takes to run `args` (after the tool's path), or a negative one.
double exportSeconds(const std::vector<const char*>& args) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<const char*> argv{KORVELAN_EXPORT_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(nullptr);
        execv(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The figure of EXPORT.MOD refined, with the band of 200 draws of its posterior (a chain of
// 100 000 samples of its 13 parameters) and without: band_ms is what the band adds, the
// median of the differences of paired runs; the time is the figure's with the band.
void BM_ExportBand(benchmark::State& state) {
    WorkDir dir;
    if (!writeExportModel()) {
        state.SkipWithError("the model file could not be made");
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        const char* tool = KORVELAN_FIT_PATH;
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(tool, tool, "EXPORT.MOD", "-o", "FITTED.MOD", "--mcmc", "100000", "--samples",
              "CHAIN.csv", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        state.SkipWithError("korvelan-fit could not sample the model's posterior");
        return;
    }
    std::vector<double> added;
    for (auto _ : state) {
        const double without = exportSeconds({"FITTED.MOD", "--svg", "f.svg", "--png", "f.png"});
        const double with = exportSeconds(
            {"FITTED.MOD", "--band", "CHAIN.csv", "--svg", "b.svg", "--png", "b.png"});
        if (without < 0 || with < 0) {
            state.SkipWithError("korvelan-export did not end with status 0");
            break;
        }
        state.SetIterationTime(with);
        added.push_back(with - without);
    }
    if (added.empty()) return;
    std::sort(added.begin(), added.end());
    state.counters["band_ms"] = 1e3 * added[added.size() / 2];
}
BENCHMARK(BM_ExportBand)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelan::bench

// korvelan-export as a whole process, as a user runs it: all four outputs (the three CSV
// tables, SVG, PDF and PNG) of a three-body model of the 1500-point profile LONG.DAT.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>
#include <memory>

#include <chrono>
#include <fstream>
#include <string>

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
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const char* tool = KORVELAN_EXPORT_PATH;
            execl(tool, tool, "EXPORT.MOD", "--csv", "export", "--svg", "export.svg", "--pdf",
                  "export.pdf", "--png", "export.png", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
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
BENCHMARK(BM_ExportAllFour)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelan::bench

// korvelan-fit's search and posterior sampling as whole processes, as a user runs them: one
// body found on a 101-point profile, three on a 1000-point one, the comparison of every set of
// up to three bodies on a 500-point one, 100 000 samples of one
// body's posterior and as many as it takes to converge (--mcmc auto), a batch of 1000
// profiles on every physical core against one, and a plan of 1000 rows of mixed options
// against separate plans. The data files are the ones the paired runs give the tool and its
// peers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/paired.h"
#include "tests/fitting/sample_models.h"

namespace korvelan::bench {

namespace {

using testing::TrueBody;

// The physical cores: the distinct (package, core) pairs of the processors.
unsigned physicalCores() {
    std::set<std::pair<std::string, std::string>> cores;
    for (unsigned cpu = 0;; ++cpu) {
        const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(cpu);
        if (!std::filesystem::exists(dir)) break;
        std::ifstream package(dir + "/topology/physical_package_id");
        std::ifstream core(dir + "/topology/core_id");
        std::string p, c;
        if (package >> p && core >> c) cores.insert({p, c});
    }
    return cores.empty() ? 1u : static_cast<unsigned>(cores.size());
}

void timeCommand(benchmark::State& state, const Command& command) {
    std::string error;
    for (auto _ : state) {
        const double seconds = timeProcess(command, error);
        if (seconds < 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_SearchOneBodyProcess(benchmark::State& state) {
    WorkDir dir;
    if (!writeSearchFiles()) {
        state.SkipWithError("the data files could not be made");
        return;
    }
    timeCommand(state, searchOneCommand());
}
BENCHMARK(BM_SearchOneBodyProcess)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_SearchThreeBodiesProcess(benchmark::State& state) {
    WorkDir dir;
    if (!writeSearchFiles()) {
        state.SkipWithError("the data files could not be made");
        return;
    }
    timeCommand(state, {"korvelan-fit --data",
                        {KORVELAN_FIT_PATH, "--data", "--bodies", "sphere,cylinder,sheet",
                         SearchThreeFile}});
}
BENCHMARK(BM_SearchThreeBodiesProcess)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The comparison of no body and every set of up to three bodies (20 models) on 500 points,
// as a user runs it: its models searched on the processors available.
void BM_CompareThreeBodiesProcess(benchmark::State& state) {
    WorkDir dir;
    if (!writeSearchFiles()) {
        state.SkipWithError("the data files could not be made");
        return;
    }
    timeCommand(state, {"korvelan-fit --compare --max-bodies 3",
                        {KORVELAN_FIT_PATH, "--data", "--compare", "--max-bodies", "3",
                         CompareFile}});
}
BENCHMARK(BM_CompareThreeBodiesProcess)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_McmcProcess(benchmark::State& state) {
    WorkDir dir;
    std::string error;
    if (!writeSearchFiles() || !writeMcmcModel(error)) {
        state.SkipWithError(error.empty() ? "the data files could not be made" : error.c_str());
        return;
    }
    timeCommand(state, mcmcCommand());
}
BENCHMARK(BM_McmcProcess)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// --mcmc auto on the same sphere: sampling until the chain is converged, which the report must
// say, and its samples as a counter.
void BM_McmcAutoProcess(benchmark::State& state) {
    WorkDir dir;
    std::string error;
    if (!writeSearchFiles() || !writeMcmcModel(error)) {
        state.SkipWithError(error.empty() ? "the data files could not be made" : error.c_str());
        return;
    }
    const Command automatic{"korvelan-fit --mcmc auto",
                            {KORVELAN_FIT_PATH, McmcModelFile, "--mcmc", "auto", "--json"}};
    const std::string out = processOutput(automatic, error);
    if (out.find("\"converged\": true, \"stopped\": \"converged\"") == std::string::npos) {
        state.SkipWithError(error.empty() ? "the posterior did not converge" : error.c_str());
        return;
    }
    state.counters["samples"] = numberAfter(out, "samples", out.find("\"mcmc\""));
    timeCommand(state, automatic);
}
BENCHMARK(BM_McmcAutoProcess)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// 1000 profiles of one body each, with -j on every physical core and with -j 1; the
// counter speedup_per_core is the speed-up per core. What the machine itself gives is
// measured beside it: as many separate -j 1 processes at once, each with its share of the
// files, share nothing but the cores (a machine whose cores slow down when all are busy
// shows it there too); of_separate is the batch's speed over theirs.
void BM_BatchScaling(benchmark::State& state) {
    WorkDir dir;
    std::vector<std::string> files;
    for (int k = 0; k < 1000; ++k) {
        const std::string name = "P" + std::to_string(1000 + k) + ".DAT";
        const TrueBody body{BodyModel::Sphere, static_cast<float>(60 + k % 80), 600, 15, 0, 120};
        if (!writeProfile(name, {body}, 101, 2.0, 0.5, static_cast<std::uint32_t>(k + 1))) {
            state.SkipWithError("the data files could not be made");
            return;
        }
        files.push_back(name);
    }
    const unsigned cores = physicalCores();
    const auto batch = [](unsigned jobs, std::span<const std::string> names) {
        Command c{"korvelan-fit -j " + std::to_string(jobs),
                  {KORVELAN_FIT_PATH, "--data", "--bodies", "sphere", "--json", "-j",
                   std::to_string(jobs)}};
        c.argv.insert(c.argv.end(), names.begin(), names.end());
        return c;
    };
    const Command one = batch(1, files), all = batch(cores, files);
    std::vector<Command> separate;
    for (unsigned k = 0; k < cores; ++k) {
        const std::size_t from = files.size() * k / cores, to = files.size() * (k + 1) / cores;
        separate.push_back(batch(1, std::span<const std::string>(files).subspan(from, to - from)));
    }
    double speedUp = 0, ofSeparate = 0;
    for (auto _ : state) {
        const PairedTimes t = timePaired(one, all, 1);
        std::string error = t.error;
        std::vector<double> apart;
        for (int round = 0; round < 3 && error.empty(); ++round) {
            apart.push_back(timeProcesses(separate, error));
        }
        if (!error.empty() || t.medianB <= 0) {
            state.SkipWithError(error.c_str());
            break;
        }
        std::sort(apart.begin(), apart.end());
        state.SetIterationTime(t.medianB);
        speedUp = t.medianA / t.medianB;
        ofSeparate = apart[1] / t.medianB;
    }
    state.counters["cores"] = cores;
    state.counters["speedup_per_core"] = speedUp / cores;
    state.counters["of_separate"] = ofSeparate;
}
BENCHMARK(BM_BatchScaling)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A plan of 1000 rows of mixed options (one body or two, a regional, masks, a comparison of
// models), each row its own profile, on every physical core; against it the same rows as
// separate plans of -j 1 at once, one for each core with its share. of_separate is the plan's
// speed over theirs: one process's workers sharing the rows as they come, against the
// machine's cores each given a fixed share.
void BM_PlanScaling(benchmark::State& state) {
    WorkDir dir;
    // The options of the rows in turn, as the columns bodies,compare,regional,mask give them.
    constexpr const char* Options[] = {"sphere,,,", "cylinder,,yes,", "sphere,,,\"3,7\"",
                                       ",yes,,",    "sphere,,yes,",   "\"sphere,sheet\",,,"};
    const std::string header = "file,bodies,compare,regional,mask\n";
    constexpr int Rows = 1000;
    const unsigned cores = physicalCores();
    std::string plan = header;
    std::vector<std::string> shares(cores, header);
    for (int k = 0; k < Rows; ++k) {
        const std::string name = "R" + std::to_string(1000 + k) + ".DAT";
        const BodyModel model = k % 3 == 0 ? BodyModel::Cylinder : BodyModel::Sphere;
        const TrueBody body{model, static_cast<float>(60 + k % 80), 600, 15, 0, 120};
        if (!writeProfile(name, {body}, 101, 2.0, 0.5, static_cast<std::uint32_t>(k + 1))) {
            state.SkipWithError("the data files could not be made");
            return;
        }
        const std::string row = name + "," + Options[k % std::size(Options)] + "\n";
        plan += row;
        shares[static_cast<std::size_t>(k) * cores / Rows] += row;
    }
    std::vector<Command> separate;
    for (unsigned c = 0; c < cores; ++c) {
        const std::string name = "share" + std::to_string(c) + ".csv";
        std::ofstream(name, std::ios::binary) << shares[c];
        separate.push_back(
            {"korvelan-fit --plan -j 1", {KORVELAN_FIT_PATH, "--plan", name, "--json", "-j", "1"}});
    }
    std::ofstream("plan.csv", std::ios::binary) << plan;
    const Command together{
        "korvelan-fit --plan",
        {KORVELAN_FIT_PATH, "--plan", "plan.csv", "--json", "-j", std::to_string(cores)}};
    double ofSeparate = 0;
    for (auto _ : state) {
        std::string error;
        std::vector<double> plans, apart;
        for (int round = 0; round < 3 && error.empty(); ++round) {
            plans.push_back(timeProcess(together, error));
            if (error.empty()) apart.push_back(timeProcesses(separate, error));
        }
        if (!error.empty() || plans.size() < 3 || apart.size() < 3) {
            state.SkipWithError(error.c_str());
            break;
        }
        std::sort(plans.begin(), plans.end());
        std::sort(apart.begin(), apart.end());
        state.SetIterationTime(plans[1]);
        ofSeparate = apart[1] / plans[1];
    }
    state.counters["cores"] = cores;
    state.counters["of_separate"] = ofSeparate;
}
BENCHMARK(BM_PlanScaling)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

bool writeSearchFiles() {
    // One sphere on 0 to 200 m every 2 m; a sphere, a cylinder and a sheet on 0 to 999 m.
    const TrueBody one{BodyModel::Sphere, 104, 600, 15, 0, 120};
    const std::vector<TrueBody> three{{BodyModel::Sphere, 200, 20000, 40, 0, 160},
                                      {BodyModel::Cylinder, 520, 1200, 30, 0, 100},
                                      {BodyModel::Sheet, 800, 25, 15, 90, 120}};
    const std::vector<TrueBody> two{{BodyModel::Sphere, 300, 3000, 25, 0, 30},
                                    {BodyModel::Sheet, 650, 40, 12, 60, 120}};
    return writeProfile(SearchOneFile, {one}, 101, 2.0, 0.5, 7) &&
           writeProfile(SearchThreeFile, three, 1000, 1.0, 1.0, 11) &&
           writeProfile(CompareFile, two, 500, 2.0, 0.5, 13);
}

Command searchOneCommand() {
    return {"korvelan-fit --data", {KORVELAN_FIT_PATH, "--data", "--bodies", "sphere", SearchOneFile}};
}

bool writeMcmcModel(std::string& error) {
    const Command fit{"korvelan-fit --data -o",
                      {KORVELAN_FIT_PATH, "--data", "--bodies", "sphere", "-o", McmcModelFile,
                       SearchOneFile}};
    return timeProcess(fit, error) >= 0;
}

Command mcmcCommand() {
    return {"korvelan-fit --mcmc",
            {KORVELAN_FIT_PATH, McmcModelFile, "--mcmc", std::to_string(McmcSamples), "--json"}};
}

}  // namespace korvelan::bench

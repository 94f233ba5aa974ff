#pragma once
// What the benchmarks share beyond the test harness (tests/support/harness.h, whose working
// directory, resources, script keys and headless rig they use): a working directory with the
// 1500-point sample file, a key source that repeats a fixed list of keys, a printer that
// keeps nothing, the key script of the whole benchmarked session, and the model that
// korvelan-fit is timed on.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/paired.h"
#include "devices/backends.h"
#include "devices/keys.h"
#include "tests/fitting/sample_models.h"
#include "tests/support/harness.h"
#include "widgets/session.h"

namespace korvelan::bench {

// The harness's temporary working directory (copies of the assets, entered for the
// object's lifetime) with a copy of samples/LONG.DAT beside them.
class WorkDir : public testing::TempWorkDir {
  public:
    WorkDir();
};

// Hands out the same keys over and over, so that a benchmark can repeat an action that
// reads keys for as many iterations as it likes.
class CyclingKeys final : public KeySource {
  public:
    explicit CyclingKeys(std::vector<int> keys = {key::Enter}) : keys_(std::move(keys)) {
        if (keys_.empty()) keys_.push_back(key::Enter);
    }
    int nextKey(const Framebuffer&) override {
        const int key = keys_[next_];
        next_ = (next_ + 1) % keys_.size();
        return key;
    }

  private:
    std::vector<int> keys_;
    std::size_t next_ = 0;
};

// A printer that takes every byte and keeps none.
class DiscardingPrinter final : public PrinterPort {
  public:
    bool write(std::span<const std::uint8_t> bytes) override {
        bytes_ += bytes.size();
        return true;
    }
    std::uint64_t bytes() const { return bytes_; }

  private:
    std::uint64_t bytes_ = 0;
};

// A headless screen with a session on it, its keys repeating a list:
// HeadlessSession h(CyclingKeys(testing::scriptKeys("\"40\" Enter")));
using HeadlessSession = testing::HeadlessRig<CyclingKeys, DiscardingPrinter>;

// Loads a data file of the working directory as File input does (records emptied) and
// plots it, which fills the span and the extremes that the sampling and the curve use.
void loadDataFile(Session& s, const std::string& name);

// The real program run headless with `arguments` by the launcher korvelan-peak-rss
// (bench/peak_rss.cpp), once for each iteration of `state`, each timed by hand; the counters
// "peak_MiB" (the child's peak resident memory, the most of any run) and "launcher_MiB" (the
// launcher's own) set. A run that does not end with status 0 ("the program did not end the
// `what` with status 0"), or a peak not above the launcher's, is an error of the benchmark.
void measurePeakRuns(benchmark::State& state, const std::vector<std::string>& arguments,
                     const char* what);

// The benchmarked session: start-up, LONG.DAT, 35 bodies, Model saving, Model input,
// Graphic output, Result notes and the exit; it ends with exit status 0.
std::string sessionScript();
inline constexpr const char* SessionModelFile = "SESSION.MOD";

// The model korvelan-fit is timed on, alone and against its peer: a sphere, a cylinder and a
// sheet placed 20 % off the bodies of a 1500-point profile made from them, written as the
// model file `name` of the working directory. False when it could not be written.
bool writeFitModel(const std::string& name);
inline constexpr const char* FitModelFile = "FIT.MOD";

// The data files korvelan-fit's search is timed on as a whole process (its success against
// its peer is measured on the project set, search_set.h): one sphere on a 101-point profile,
// whose posterior is then timed against its peer, a sphere, a cylinder and a sheet on a
// 1000-point one, and a sphere and a sheet on a 500-point one for the comparison, with noise,
// in the working directory. False when they could not be
// written.
bool writeSearchFiles();
inline constexpr const char* SearchOneFile = "SEARCH1.DAT";
inline constexpr const char* SearchThreeFile = "SEARCH3.DAT";
// A sphere and a sheet on a 500-point profile, for --compare --max-bodies 3 (written by
// writeSearchFiles too).
inline constexpr const char* CompareFile = "COMPARE.DAT";
// The search for the sphere of SEARCH1.DAT.
Command searchOneCommand();
// The posterior sampling: the sphere found and written as a model file, then its posterior
// sampled as JSON.
inline constexpr const char* McmcModelFile = "SEARCH1.MOD";
inline constexpr std::size_t McmcSamples = 100000;
bool writeMcmcModel(std::string& error);
Command mcmcCommand();

// A profile of the bodies from 0 in steps of `step` m, with a noise of about `noise` mV from a
// fixed sequence (seeded by `seed`), written as a data file of "x v" lines. False when it
// could not be written.
bool writeProfile(const std::string& name, const std::vector<testing::TrueBody>& bodies, int points,
                  double step, double noise, std::uint32_t seed);

// The number after "key": in the JSON `text`, from `from` on; NaN when the key is not there
// or no number follows it (null).
double numberAfter(const std::string& text, std::string_view key, std::size_t from = 0);

}  // namespace korvelan::bench

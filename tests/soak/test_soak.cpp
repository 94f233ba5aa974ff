// The whole program driven by seeded random keys through its real key handling, in a
// temporary working directory with the sample data files, a few damaged files and two model
// files. After every key the records must hold what the program can hold; whenever the menu
// loop waits, the screen state must be the one every action promises to leave.
//
// Each seed is its own test case. A failure names its seed and key number; to replay it:
//   KORVELAN_SOAK_SEED=N [KORVELAN_SOAK_KEYS=K] [KORVELAN_SOAK_SCRIPT=FILE] soak_tests
// runs seed N alone (up to key K), telling how each program run ended, and writes the keys
// of every run as a key script to FILE ("-" for the standard output).

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "bodies/forward_models.h"
#include "bodies/superposition.h"
#include "devices/keys.h"
#include "fielddata/plot.h"
#include "formats/data_file.h"
#include "formats/model_format.h"
#include "interpretation/arrow.h"
#include "records/heap_record.h"
#include "records/history.h"
#include "tests/soak/soak_keys.h"
#include "tests/support/harness.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVELAN_SOAK_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVELAN_SOAK_LEAK_CHECK 1
#endif
#endif
#ifdef KORVELAN_SOAK_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#ifndef KORVELAN_SOAK_KEYS_PER_SEED
#define KORVELAN_SOAK_KEYS_PER_SEED 20000
#endif
#ifndef KORVELAN_SOAK_SEEDS
#define KORVELAN_SOAK_SEEDS 4
#endif

namespace korvelan::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t KeysPerSeed = KORVELAN_SOAK_KEYS_PER_SEED;
constexpr std::uint64_t SeedCount = KORVELAN_SOAK_SEEDS;

// --- the working directory

const std::vector<std::string>& sampleFiles() {
    static const std::vector<std::string> names{"SPHERE.DAT", "CYLINDER.DAT", "SHEET.DAT",
                                                "BODIES.DAT", "LONG.DAT",     "REVERSE.DAT"};
    return names;
}

// Every name the keys type: the samples, the files made below, two names to save models to,
// a name that does not exist, one in the wrong case and one longer than the name fields.
std::vector<std::string> typedNames() {
    std::vector<std::string> names = sampleFiles();
    for (const char* n :
         {"NOTNUM.DAT", "EMPTY.DAT", "HUGE.DAT", "MANY.DAT", "ONE.DAT",
          "FLAT.DAT",   "WIDE.DAT",  "FAR.DAT",  "FINE.DAT", "BELOW.DAT",
          "FOLDER",     "PRE.MOD",   "FULL.MOD", "BAD.MOD",  "A.MOD",
          "B.MOD",      "A.MOD",     "NONE.DAT", "long.dat", "ABCDEFGHIJKLMNOPQRSTUVWXY"}) {
        names.emplace_back(n);
    }
    return names;
}

HeapRecord<ProfileData> loadedProfile(const std::string& name, ModelTable& table,
                                      ModelCurve& curve) {
    std::ifstream in(runDir() / name, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const DataFileContents data = parseDataFile(text);
    if (data.status != DataFileContents::Loaded) throw std::runtime_error("cannot load " + name);
    HeapRecord<ProfileData> profile;
    applyDataFile(data, *profile, table, curve);
    profile->startX = profile->x[0];
    profile->endX = profile->x[static_cast<std::size_t>(profile->pointCount - 1)];
    return profile;
}

// A model file as Model saving writes it: the profile of `sample` with `bodies` spheres,
// cylinders and sheets spread along it, their anomalies summed.
std::string modelText(const std::string& sample, int bodies) {
    ModelTable table;
    HeapRecord<ModelCurve> curveRecord;
    ModelCurve& curve = *curveRecord;
    const HeapRecord<ProfileData> profileRecord = loadedProfile(sample, table, curve);
    const ProfileData& profile = *profileRecord;
    for (int k = 0; k < bodies; ++k) {
        const float x = profile.startX + (profile.endX - profile.startX) *
                                             static_cast<float>(k + 1) /
                                             static_cast<float>(bodies + 1);
        const BodyModel model = static_cast<BodyModel>(k % 3);
        const BodyFormula f = model == BodyModel::Sphere ? sphereFormula(40.0f, 10.0f, 30.0f)
                              : model == BodyModel::Cylinder
                                  ? cylinderFormula(20.0f, 8.0f, 60.0f)
                                  : sheetFormula(5.0f, 4.0f, 20.0f, 45.0f);
        recordBody(table, x, bodyName(model), f.moment, f.depth, f.polAngle);
        accumulateBody(curve, profile, f, x);
    }
    return formatModelFile(table, profile, curve);
}

void fillWorkDir(const TempWorkDir& dir) {
    for (const std::string& name : sampleFiles()) fs::copy_file(runDir() / name, dir.path() / name);
    dir.write("NOTNUM.DAT", "Profile 7 along the creek\n0 -12.5\n10 -14.0\n");
    dir.write("EMPTY.DAT", "");
    dir.write("HUGE.DAT", "0 1.5\n10 1E39\n20 2.5\n");
    std::string many;
    for (int i = 0; i < 1600; ++i) many += std::to_string(i) + " " + std::to_string(i % 37) + "\n";
    dir.write("MANY.DAT", many);
    // Profiles at the edges of the plot's arithmetic: one point, no relief, potentials near
    // the largest single-precision real, and positions far apart.
    dir.write("ONE.DAT", "25 -3.5\n");
    dir.write("FLAT.DAT", "0 7\n10 7\n20 7\n");
    dir.write("WIDE.DAT", "0 3.3E38\n50 -3.3E38\n100 1E-30\n");
    dir.write("FAR.DAT", "-1E30 5\n0 -5\n1E30 5\n");
    // Points 0.4 m apart, whose curve has a grid of 0.1 m, all below zero: the arrow and the
    // residuals stay in the plot.
    std::string fine;
    for (int i = 0; i < 60; ++i) {
        fine += std::to_string(0.4 * i) + " " + std::to_string(-20.0 - (i % 9)) + "\n";
    }
    dir.write("FINE.DAT", fine);
    dir.write("BELOW.DAT", "0 -3\n100 -40\n200 -12\n300 -5\n");
    fs::create_directory(dir.path() / "FOLDER");
    dir.write("PRE.MOD", modelText("SPHERE.DAT", 1));
    const std::string full = modelText("LONG.DAT", MaxBodies);
    dir.write("FULL.MOD", full);
    // The same file claiming 40 bodies: more than the table holds.
    dir.write("BAD.MOD", "    40.00" + full.substr(full.find('\r')));
}

// --- where the soak is, for a report that outlives its process

// Kept in memory shared with the test process while the soak runs in a child, so that a
// death of any kind (a sanitizer's report, a signal) can still be placed by seed and key.
struct SoakProgress {
    std::atomic<std::uint64_t> key{0};  // keys given so far
    std::atomic<std::uint64_t> run{0};  // the program run they went to
};

// --- the soak

// Counts the bytes of every print job and keeps none; switched off, it refuses them as a
// printer that is not ready does.
class CountingPrinter final : public PrinterPort {
  public:
    explicit CountingPrinter(bool on) : on_(on) {}
    bool write(std::span<const std::uint8_t> bytes) override {
        if (on_) bytes_ += bytes.size();
        return on_;
    }
    std::string error() const override { return on_ ? "" : "the soak's printer is switched off"; }
    std::uint64_t bytes() const { return bytes_; }

  private:
    bool on_;
    std::uint64_t bytes_ = 0;
};

struct SoakFailure {
    std::string what;
};

struct SoakOptions {
    std::uint64_t seed = 1;
    std::uint64_t keys = KeysPerSeed;
    bool verbose = false;
    std::string scriptPath;  // where the runs' keys go as a key script; empty for nowhere
};

// What the soak saw, to show that it reached the program's deeper states.
struct SoakStats {
    std::uint64_t keys = 0;
    std::uint64_t runs = 0;
    std::uint64_t exits = 0;            // runs the user ended (title Esc, or Esc and y)
    std::uint64_t fullTables = 0;       // key steps with all 35 rows of the table taken
    std::uint64_t bodiesAdded = 0;      // steps on which nextRow grew by one
    std::uint64_t cappedCurves = 0;     // steps with MaxSamples samples
    std::uint64_t profiles = 0;         // runs that loaded a profile
    std::uint64_t interpretations = 0;  // runs that ended at least one interpretation run
    std::int32_t mostPoints = 0;
    std::uint64_t printed = 0;    // printer bytes
    std::uint64_t takenBack = 0;  // keys on which Del or Backspace put a kept state back
    std::uint64_t putBack = 0;    // keys on which Ins did
    std::uint64_t mostKept = 0;   // the most states kept at once
};

class Soak {
  public:
    Soak(const SoakOptions& options, SoakProgress& progress)
        : options_(options), progress_(progress), random_(options.seed), generator_(typedNames()) {
        if (options.scriptPath == "-") {
            script_ = &std::cout;
        } else if (!options.scriptPath.empty()) {
            scriptFile_.open(options.scriptPath);
            script_ = &scriptFile_;
        }
    }

    // Runs programs until the key budget is spent; the first broken rule, with where it
    // happened, or nothing.
    std::optional<std::string> run() {
        TempWorkDir dir;
        fillWorkDir(dir);
        while (keysGiven_ < options_.keys) {
            if (auto failure = oneProgram()) return failure;
        }
        return std::nullopt;
    }

    const SoakStats& stats() const { return stats_; }

  private:
    class Keys final : public KeySource {
      public:
        explicit Keys(Soak& soak) : soak_(soak) {}
        int nextKey(const Framebuffer&) override { return soak_.nextKey(); }

      private:
        Soak& soak_;
    };

    std::optional<std::string> oneProgram() {
        ++stats_.runs;
        progress_.run = stats_.runs;
        runStart_ = keysGiven_;
        runKeys_.clear();
        pending_.clear();
        pendingNext_ = 0;
        pendingStep_.reset();
        sampleExtent_ = 0;
        // Short, middling and long runs; a new program starts from fresh records.
        const std::uint32_t kind = random_.below(10);
        runLength_ = static_cast<std::uint64_t>(kind < 3   ? random_.between(10, 300)
                                                : kind < 7 ? random_.between(300, 3000)
                                                           : random_.between(3000, 30000));
        generator_.newMood(random_);
        const bool printerOn = !random_.oneIn(8);

        Display display;
        Keys keys(*this);
        CountingPrinter printer(printerOn);
        std::ostringstream console, errors;
        auto program = std::make_unique<Program>(display, keys, printer, console, errors);
        program_ = program.get();
        program->setMenuWaitProbe([this](const Session& s) { checkMenuWait(s); });
        // A's search, pressed thousands of times here, stops at its third ask after each key:
        // by a count, so that a seed repeats, and soon, since the search itself is tested
        // elsewhere.
        program->setSearchStop([this] { return ++searchAsks_ >= SearchAsksPerKey; });

        std::optional<std::string> failure;
        int status = -1;
        try {
            status = program->run();
            checkRecords("after the program ended");
            checkHistory();
        } catch (const SoakFailure& f) {
            failure = f.what;
        } catch (const std::exception& e) {
            failure = std::string("the program threw: ") + e.what();
        }
        const bool keysRanOut = keysGiven_ >= options_.keys || keysGiven_ - runStart_ >= runLength_;
        if (!failure && status != 0 && !(status == 3 && keysRanOut)) {
            failure = "the program ended with status " + std::to_string(status) +
                      " (errors: " + errors.str() + ")";
        }
        if (!failure && !console.str().empty()) failure = "console output: " + console.str();
        if (!failure) failure = checkWorkDir();
        stats_.printed += printer.bytes();
        if (status == 0) ++stats_.exits;
        if (sawInterpretation_) ++stats_.interpretations;
        if (sawProfile_) ++stats_.profiles;
        sawInterpretation_ = false;
        sawProfile_ = false;

        if (script_) {
            *script_ << "# run " << stats_.runs << ": keys " << runStart_ + 1 << " to "
                     << keysGiven_ << "\n"
                     << keyScriptText(runKeys_);
        }
        if (options_.verbose) {
            const Session* s = program_->session();
            std::cout << "run " << stats_.runs << ": keys " << runStart_ + 1 << ".." << keysGiven_
                      << ", status " << status << (status == 0 ? " (ended by the user)" : "")
                      << (printerOn ? "" : ", printer off");
            if (s) {
                std::cout << ", nextRow " << s->table.nextRow << ", points "
                          << s->profile.pointCount << ", samples " << s->curve.sampleCount;
            }
            std::cout << "\n";
        }
        program_ = nullptr;
        if (failure) return describe(*failure);
        return std::nullopt;
    }

    int nextKey() {
        checkRecords("while waiting for the next key");
        checkHistory();
        if (keysGiven_ >= options_.keys || keysGiven_ - runStart_ >= runLength_) {
            throw KeysExhausted{};
        }
        if (pendingNext_ >= pending_.size()) {
            pending_.clear();
            pendingNext_ = 0;
            generator_.nextChunk(random_, pending_);
        }
        const int key = pending_[pendingNext_++];
        searchAsks_ = 0;
        expectHistoryStep(key);
        ++keysGiven_;
        progress_.key = keysGiven_;
        stats_.keys = keysGiven_;
        runKeys_.push_back(key);
        return key;
    }

    [[noreturn]] void fail(const std::string& what) { throw SoakFailure{what}; }

    static bool finite(float v) { return std::isfinite(v); }
    // Whether every value is finite: a pass without branches over the exponent bits, which
    // the compiler can vectorise, since it runs over every sample at every key.
    static bool allFinite(std::span<const float> values) {
        std::uint32_t notFinite = 0;
        for (const float v : values) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            // An exponent of all ones (NaN, infinity) carries into the sign bit.
            notFinite |= ((bits & 0x7f800000u) + 0x00800000u) & 0x80000000u;
        }
        return notFinite == 0;
    }

    // The records after the last key: counts within the capacities, every value finite.
    void checkRecords(const char* when) {
        const Session* s = program_ ? program_->session() : nullptr;
        if (!s) return;
        const ModelTable& t = s->table;
        const ModelCurve& c = s->curve;
        const ProfileData& p = s->profile;
        std::ostringstream why;
        if (!(t.nextRow >= 1.0f && t.nextRow <= 36.0f)) why << "nextRow is " << t.nextRow;
        if (p.pointCount < 0 || p.pointCount > MaxPoints) why << "pointCount is " << p.pointCount;
        if (c.sampleCount < 0 || c.sampleCount > MaxSamples) {
            why << "sampleCount is " << c.sampleCount;
        }
        if (why.str().empty()) {
            // Entries beyond the most samples a curve of the program has counted were never
            // written.
            sampleExtent_ = std::max(sampleExtent_, static_cast<std::size_t>(c.sampleCount));
            const auto samples = static_cast<std::size_t>(c.sampleCount);
            const auto points = static_cast<std::size_t>(p.pointCount);
            if (!allFinite(std::span(c.sampleV).first(sampleExtent_))) {
                for (std::size_t i = 0; i < sampleExtent_; ++i) {
                    if (!finite(c.sampleV[i]))
                        why << "sampleV[" << i + 1 << "] is " << c.sampleV[i] << " ";
                }
            }
            if (!allFinite(std::span(c.sampleX).first(samples))) {
                for (std::size_t i = 0; i < samples; ++i) {
                    if (!finite(c.sampleX[i]))
                        why << "sampleX[" << i + 1 << "] is " << c.sampleX[i] << " ";
                }
            }
            if (!allFinite(std::span(p.x).first(points)) ||
                !allFinite(std::span(p.v).first(points))) {
                for (std::size_t i = 0; i < points; ++i) {
                    if (!finite(p.x[i]) || !finite(p.v[i]))
                        why << "point " << i + 1 << " is not finite ";
                }
            }
            for (std::size_t k = 0; k < MaxBodies; ++k) {
                const BodyRow& r = t.rows[k];
                if (!finite(r.originX) || !finite(r.moment) || !finite(r.depth) ||
                    !finite(r.polAngle)) {
                    why << "row " << k + 1 << " is not finite ";
                }
                if (!finite(t.lowerDepth[k])) why << "the H of row " << k + 1 << " is not finite ";
            }
            const RegionalBackground& g = t.regional;
            if (!finite(g.centreX) || !finite(g.level) || !finite(g.gradient)) {
                why << "the regional is not finite ";
            }
        }
        // The arrow stands on its row: the zero line's, or on a profile of one sign the plot's
        // top or bottom row; either way within the plot's rows, unless parked after a run.
        const ArrowCursor& a = s->arrow;
        const bool drawn =
            std::any_of(a.image.begin(), a.image.end(), [](std::uint8_t b) { return b != 0; });
        const bool parked = a.pixelX == ArrowParkColumn && a.baseRow == ArrowParkBaseRow &&
                            a.arrowRow == ArrowParkBaseRow;
        if (drawn && !parked && p.pointCount > 0 &&
            (a.arrowRow != arrowRowOf(p, a.baseRow) || a.arrowRow < PlotWindow::RowHigh ||
             a.arrowRow > PlotWindow::RowLow)) {
            why << "the arrow stands on row " << a.arrowRow << " (base row " << a.baseRow << ") ";
        }
        if (!why.str().empty()) fail(std::string(when) + ": " + why.str());

        // What the soak reached, for its summary.
        if (t.nextRow >= 36.0f) ++stats_.fullTables;
        if (t.nextRow == lastNextRow_ + 1.0f) ++stats_.bodiesAdded;
        lastNextRow_ = t.nextRow;
        if (c.sampleCount == MaxSamples) ++stats_.cappedCurves;
        stats_.mostPoints = std::max(stats_.mostPoints, p.pointCount);
        if (s->state.interpretationState == 2) sawInterpretation_ = true;
        if (p.pointCount > 0) sawProfile_ = true;
    }

    // Before a key: what Del (or Backspace) and Ins would put back, should the key do so.
    void expectHistoryStep(int key) {
        pendingStep_.reset();
        const Session* s = program_ ? program_->session() : nullptr;
        if (!s) return;
        const ModelHistory& h = s->history;
        const bool back = key == key::Del || key == key::Backspace;
        if (back && h.canTakeBack()) {
            pendingStep_ = HistoryStep{true, h.keptStates().size(), h.takenBackStates().size(),
                                       h.keptStates().back()};
        } else if (key == key::Ins && h.canPutBack()) {
            pendingStep_ = HistoryStep{false, h.keptStates().size(), h.takenBackStates().size(),
                                       h.takenBackStates().back()};
        }
    }

    // After a key: the kept states within their bound, and the records after a Del or an Ins
    // that put a state back equal to that state, bit for bit.
    void checkHistory() {
        const Session* s = program_ ? program_->session() : nullptr;
        if (!s) return;
        const ModelHistory& h = s->history;
        const std::size_t kept = h.keptStates().size(), taken = h.takenBackStates().size();
        if (kept + taken > ModelHistory::MaxKeptStates) {
            fail("the history keeps " + std::to_string(kept) + " states and " +
                 std::to_string(taken) + " taken back");
        }
        stats_.mostKept = std::max<std::uint64_t>(stats_.mostKept, kept + taken);
        if (!pendingStep_) return;
        const HistoryStep& step = *pendingStep_;
        const bool happened = step.back ? kept + 1 == step.kept && taken == step.taken + 1
                                        : kept == step.kept + 1 && taken + 1 == step.taken;
        if (happened) {
            if (!sameBits(s->table, step.state.table) || !sameBits(s->curve, step.state.curve)) {
                fail(std::string(step.back ? "Del" : "Ins") +
                     " did not put back the state kept for it");
            }
            ++(step.back ? stats_.takenBack : stats_.putBack);
        }
        pendingStep_.reset();
    }

    // Every action gives the menu loop back the whole screen and a solid line.
    void checkMenuWait(const Session& s) {
        std::ostringstream why;
        const Viewport v = s.gfx.viewport();
        if (!(v == FullScreen)) {
            why << "viewport (" << v.x1 << ", " << v.y1 << ")-(" << v.x2 << ", " << v.y2 << ") ";
        }
        if (s.gfx.lineMask() != SolidLine) why << "line mask " << s.gfx.lineMask() << " ";
        const ProgramState& st = s.state;
        if (st.menu < 1 || st.menu > 3 || st.item < 1 ||
            st.item > st.itemCount[static_cast<std::size_t>(st.menu - 1)]) {
            why << "menu " << st.menu << " item " << st.item;
        }
        if (!why.str().empty()) fail("in the menu loop: " + why.str());
    }

    // The program writes only the files the user names: no temporary file of a model saving
    // may stay behind, no folder appear, and the assets stay as they were.
    std::optional<std::string> checkWorkDir() const {
        for (const fs::directory_entry& e : fs::directory_iterator(fs::current_path())) {
            const std::string name = e.path().filename().string();
            if (name.find(".kvtmp") != std::string::npos)
                return "a temporary file is left: " + name;
            if (e.is_directory() && name != "FOLDER") return "a folder appeared: " + name;
        }
        for (const char* asset : {"ekmod.dkd", "kvtimes.fnt", "kvrom.fnt", "kvbole.fnt"}) {
            std::error_code ec;
            if (fs::file_size(asset, ec) != fs::file_size(runDir() / asset)) {
                return std::string("the asset ") + asset + " changed";
            }
        }
        return std::nullopt;
    }

    std::string describe(const std::string& what) const {
        std::ostringstream out;
        out << "seed " << options_.seed << ", after key " << keysGiven_ << " (run " << stats_.runs
            << ", key " << keysGiven_ - runStart_ << " of the run): " << what << "\n";
        // The run's keys from its title screen on, or its last ones when it is long.
        const std::size_t shown = std::min<std::size_t>(runKeys_.size(), 400);
        out << (shown == runKeys_.size() ? "the run's keys:\n" : "the run's last 400 keys:\n")
            << keyScriptText(std::span(runKeys_).last(shown))
            << "replay: KORVELAN_SOAK_SEED=" << options_.seed
            << " KORVELAN_SOAK_KEYS=" << keysGiven_
            << " soak_tests --gtest_filter=Soak.ReplayOneSeed\n";
        return out.str();
    }

    SoakOptions options_;
    SoakProgress& progress_;
    SoakRandom random_;
    SoakKeyGenerator generator_;
    std::ofstream scriptFile_;
    std::ostream* script_ = nullptr;  // the runs' keys as a key script, or nowhere
    Program* program_ = nullptr;

    std::uint64_t keysGiven_ = 0;  // keys handed to the programs of this seed so far
    std::uint64_t runStart_ = 0;   // keysGiven_ when the current program started
    std::uint64_t runLength_ = 0;  // the keys the current program may have
    std::vector<int> runKeys_;
    std::vector<int> pending_;
    std::size_t pendingNext_ = 0;
    static constexpr int SearchAsksPerKey = 1;
    int searchAsks_ = 0;  // how often A's search asked whether to stop since the last key

    struct HistoryStep {
        bool back;          // Del or Backspace; otherwise Ins
        std::size_t kept;   // the states kept before the key
        std::size_t taken;  // and taken back
        ModelState state;   // what the key would put back
    };
    std::optional<HistoryStep> pendingStep_;

    SoakStats stats_;
    float lastNextRow_ = 1.0f;
    std::size_t sampleExtent_ = 0;  // the most samples a curve of this program has counted
    bool sawInterpretation_ = false;
    bool sawProfile_ = false;
};

std::optional<std::uint64_t> envNumber(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return std::nullopt;
    return std::strtoull(text, nullptr, 10);
}

std::string summary(const SoakOptions& options, const SoakStats& st, double seconds) {
    std::ostringstream out;
    out << "seed " << options.seed << ": " << st.keys << " keys in " << st.runs << " program runs ("
        << st.exits << " ended by the user, " << st.profiles << " with a profile, "
        << st.interpretations << " with an interpretation ended), " << st.bodiesAdded
        << " bodies added, " << st.fullTables << " steps with a full table, " << st.cappedCurves
        << " with " << MaxSamples << " samples, at most " << st.mostPoints << " points, "
        << st.printed << " bytes printed, " << st.takenBack << " changes taken back and "
        << st.putBack << " put back (at most " << st.mostKept << " states kept); " << seconds
        << " s\n";
    return out.str();
}

// Runs the soak of one seed in this process: the first failure, or nothing.
std::optional<std::string> soakHere(const SoakOptions& options, SoakProgress& progress) {
    const auto start = std::chrono::steady_clock::now();
    Soak soak(options, progress);
    std::optional<std::string> failure = soak.run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << summary(options, soak.stats(), seconds) << std::flush;
    return failure;
}

// Runs the soak of one seed in a child process. A failure the soak finds comes back through
// a pipe; a death is reported here with the seed and the last key the child was given.
std::optional<std::string> soakInChild(const SoakOptions& options) {
    void* shared = mmap(nullptr, sizeof(SoakProgress), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return "mmap failed";
    auto* progress = new (shared) SoakProgress;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "pipe failed";
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::optional<std::string> failure = soakHere(options, *progress);
        if (failure) {
            [[maybe_unused]] const ssize_t n = write(pipeEnds[1], failure->data(), failure->size());
        }
        close(pipeEnds[1]);
#ifdef KORVELAN_SOAK_LEAK_CHECK
        __lsan_do_leak_check();  // _exit below skips the check at the end of the process
#endif
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string failure;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        failure.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    const std::uint64_t key = progress->key, run = progress->run;
    munmap(shared, sizeof(SoakProgress));
    if (!waited) return "the soak could not be run in a child process";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        if (failure.empty()) return std::nullopt;
        return failure;
    }
    std::ostringstream why;
    why << "seed " << options.seed << ": the soak died ("
        << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                : "exit status " + std::to_string(WEXITSTATUS(status)))
        << ") after key " << key << " was given (run " << run << "); its report is above\n"
        << "replay: KORVELAN_SOAK_SEED=" << options.seed << " KORVELAN_SOAK_KEYS=" << key
        << " soak_tests --gtest_filter=Soak.ReplayOneSeed\n";
    return why.str();
}

class SoakSeeds : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(SoakSeeds, RandomKeysKeepEveryRecordSound) {
    if (envNumber("KORVELAN_SOAK_SEED")) GTEST_SKIP() << "one seed is being replayed";
    SoakOptions options;
    options.seed = GetParam();
    if (const auto failure = soakInChild(options)) FAIL() << *failure;
}

INSTANTIATE_TEST_SUITE_P(Soak, SoakSeeds, ::testing::Range<std::uint64_t>(1, SeedCount + 1),
                         [](const ::testing::TestParamInfo<std::uint64_t>& p) {
                             return "seed" + std::to_string(p.param);
                         });

// KORVELAN_SOAK_SEED=N runs that seed alone, telling how each program run ended.
TEST(Soak, ReplayOneSeed) {
    const auto seed = envNumber("KORVELAN_SOAK_SEED");
    if (!seed) GTEST_SKIP() << "set KORVELAN_SOAK_SEED=N to replay seed N";
    SoakOptions options;
    options.seed = *seed;
    options.keys = envNumber("KORVELAN_SOAK_KEYS").value_or(KeysPerSeed);
    options.verbose = true;
    if (const char* path = std::getenv("KORVELAN_SOAK_SCRIPT")) options.scriptPath = path;
    // In this process, so that a debugger sees the program where it fails.
    SoakProgress progress;
    if (const auto failure = soakHere(options, progress)) FAIL() << *failure;
}

// A replayed seed must meet the same states: the program may depend on nothing but its keys
// and its files.
TEST(Soak, ASeedGivesTheSameRunsEveryTime) {
    const auto finalState = [] {
        SoakOptions options;
        options.seed = 987654321;
        options.keys = 4000;
        SoakProgress progress;
        Soak soak(options, progress);
        EXPECT_EQ(soak.run(), std::nullopt);
        const SoakStats& st = soak.stats();
        return std::vector<std::uint64_t>{st.keys,        st.runs,       st.exits,
                                          st.bodiesAdded, st.fullTables, st.printed};
    };
    EXPECT_EQ(finalState(), finalState());
}

// The key script of a failure gives back exactly the keys that were pressed.
TEST(SoakKeys, KeyScriptGivesTheKeysBack) {
    SoakRandom random(42);
    SoakKeyGenerator generator(typedNames());
    std::vector<int> keys;
    for (int code = 0; code <= 511; ++code) keys.push_back(code);
    for (int mood = 0; mood < 20; ++mood) {
        generator.newMood(random);
        for (int chunk = 0; chunk < 500; ++chunk) generator.nextChunk(random, keys);
    }
    keys.insert(keys.end(), {'"', '\\', '#', ' ', 'a', '"'});
    EXPECT_EQ(scriptKeys(keyScriptText(keys)), keys);
}

}  // namespace
}  // namespace korvelan::testing

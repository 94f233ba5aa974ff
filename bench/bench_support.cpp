/*
 * Supplies the inputs and measurements that the benchmarks share. Input comes either from a data
 * file loaded into a session, from a generated key script or from a synthetic profile written to
 * disk. Measurement runs the real program through a launcher process and reads its memory figures
 * back from a text file. File names are relative, so the caller must already be in its working
 * directory, which constructing a WorkDir arranges.
 */
#include "bench/bench_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fielddata/plot.h"
#include "formats/data_file.h"

namespace korvelan::bench {

namespace fs = std::filesystem;

// The base constructor has run by now, so path() already names a directory. copy_file throws if
// the source is missing or the target already exists.
WorkDir::WorkDir() {
    fs::copy_file(testing::runDir() / "LONG.DAT", path() / "LONG.DAT");
}

namespace {

// Binary mode and stream-buffer iterators keep each byte as stored, whitespace and line ends
// included.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void loadDataFile(Session& s, const std::string& name) {
    const DataFileContents data = parseDataFile(fileText(name));
    // Checked before anything is applied, so a file that does not load throws with the session
    // unchanged.
    if (data.status != DataFileContents::Loaded) throw std::runtime_error("cannot load " + name);
    applyDataFile(data, s.profile, s.table, s.curve);
    // Must follow applyDataFile, since it works on the profile just stored in the session.
    plotProfile(s);
}

std::string sessionScript() {
    std::string script =
        "Enter                        # the title screen\n"
        "Enter \"LONG.DAT\" Enter       # File input: 1500 points\n";
    // 35 bodies along the profile, spheres, cylinders and sheets in turn, each one arrow
    // step (10 pixels, about 34 m) right of the one before.
    for (int k = 0; k < 35; ++k) {
        script += k == 0 ? "Right*2 " : "Right ";
        // k runs from 0 to 34, which gives 12 bodies each for cases 0 and 1 and 11 for the
        // default. The sheet answers four numeric prompts where the others answer three, so its
        // line has one more number.
        switch (k % 3) {
            case 0:
                script += "\"P\" \"40\" Enter \"10\" Enter \"30\" Enter \"y\"\n";
                break;
            case 1:
                script += "\"C\" \"40\" Enter \"10\" Enter \"30\" Enter \"y\"\n";
                break;
            default:
                script += "\"S\" \"50\" Enter \"10\" Enter \"5\" Enter \"45\" Enter \"y\"\n";
        }
    }
    script += "Esc                          # the end of the interpretation run\n";
    // Saving comes before loading because both steps name the same file, and the second reads what
    // the first wrote.
    script += "Down*2 Enter \"" + std::string(SessionModelFile) + "\" Enter   # Model saving\n";
    script += "Down*3 Enter \"" + std::string(SessionModelFile) +
              "\" Enter Esc  # Model input, its run left at once\n";
    script +=
        "Right Enter \"Benchmark session\" Enter  # Graphic output\n"
        "Down*2 Enter Esc             # Result notes\n"
        "Esc \"y\"                      # the exit question\n";
    return script;
}

bool writeProfile(const std::string& name, const std::vector<testing::TrueBody>& bodies, int points,
                  double step, double noise, std::uint32_t seed) {
    std::uint32_t state = seed;
    // A linear congruential generator that relies on 32-bit unsigned wrap-around. The shift drops
    // the low 8 bits, the least random ones of such a generator, and leaves 24. Dividing by 2^24
    // and subtracting 0.5 gives a value in [-0.5, 0.5).
    const auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    };
    std::ofstream out(name, std::ios::binary);
    for (int i = 0; i < points; ++i) {
        const double x = step * i;
        double v = 0.0;
        for (const testing::TrueBody& b : bodies) {
            // Each formula takes its distance from the body's own origin, and the anomalies simply
            // add up.
            v += testing::formulaOf(b).valueAt(x - static_cast<double>(b.originX));
        }
        // Four uniform deviates of width 1 sum to a standard deviation of 1/sqrt(3).
        v += noise * 1.7320508 * (uniform() + uniform() + uniform() + uniform());
        out << x << ' ' << v << '\n';
    }
    return static_cast<bool>(out);
}

double numberAfter(const std::string& text, std::string_view key, std::size_t from) {
    // The quotes and the colon belong to the search text, so "rms" does not match inside
    // "rms_after".
    const std::string quoted = "\"" + std::string(key) + "\":";
    const std::size_t at = text.find(quoted, from);
    if (at == std::string::npos) return std::nan("");
    const char* begin = text.c_str() + at + quoted.size();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // strtod leaves end at begin when it finds no number, as with null, which tells a missing
    // value from a real 0.
    return end == begin ? std::nan("") : value;
}

void measurePeakRuns(benchmark::State& state, const std::vector<std::string>& arguments,
                     const char* what) {
    const std::string launcher = KORVELAN_PEAK_RSS_PATH;
    const std::string program = KORVELAN_BINARY_PATH;
    std::vector<std::string> words = {launcher, "peak.txt", program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers refer into the strings of words, so words must not change from here until the
    // last run. Building the list before the fork leaves the child nothing to do but execv.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    long peak = 0, own = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            execv(launcher.c_str(), argv.data());
            // Reached only if execv fails. _exit skips the exit handlers and stream buffers
            // inherited from the benchmark process.
            _exit(127);
        }
        int status = 0;
        // The sign is tested first because waitpid(-1) would wait for any child instead of
        // reporting the failed fork.
        if (child < 0 || waitpid(child, &status, 0) != child) {
            state.SkipWithError("the program could not be run");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Tested before peak.txt is read: after a failed run the file may still hold the figures
        // of an earlier iteration.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            const std::string why =
                "the program did not end the " + std::string(what) + " with status 0";
            state.SkipWithError(why.c_str());
            break;
        }
        long childPeak = 0, launcherOwn = 0;
        std::ifstream figures("peak.txt");
        if (!(figures >> childPeak >> launcherOwn)) {
            state.SkipWithError("the launcher wrote no figures");
            break;
        }
        // The two maxima are kept separately, so they may come from different runs.
        peak = std::max(peak, childPeak);
        own = std::max(own, launcherOwn);
    }
    if (peak <= own) state.SkipWithError("the child's peak is not above the launcher's memory");
    // The launcher reports KiB; 20480 becomes 20 MiB.
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
    state.counters["launcher_MiB"] = static_cast<double>(own) / 1024.0;
}

}  // namespace korvelan::bench

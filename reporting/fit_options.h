#pragma once
// korvelan-fit's command line: its help text, and the options read and checked together
// before any file is (fit_options.cpp); fit_command.cpp does what they ask for.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/data_columns.h"
#include "records/interpretation.h"
#include "reporting/command_line.h"
#include "reporting/fit_report.h"

namespace korvelan::reporting {

// The one description of the command line: --help prints it and the manual page
// korvelan-fit.1 is made from it (help2man).
extern const char* const FitHelp;

// Most files worked on at once.
inline constexpr unsigned long long MostFitJobs = 1024;

struct FitOptions {
    std::vector<std::string> files;
    std::optional<std::string> output, outDir, samples;
    std::vector<FixEntry> fixed;
    std::vector<int> masks;  // points, 1-based
    bool maskAuto = false;   // --mask auto: the suspect points of a robust fit
    bool robust = false;     // --robust: Huber's loss in place of the sum of squares
    bool regional = false;
    bool level = false;  // --level: a regional of a level alone, its gradient held
    bool search = false;
    bool data = false;
    bool compare = false;
    int maxBodies = 1;  // --max-bodies: the most bodies of a compared model
    bool json = false;
    std::vector<BodyModel> bodies;
    std::optional<ColumnRequest> columns;
    std::optional<LineChoice> line;   // --line NAME or NAME=VALUE
    std::optional<std::string> plan;  // --plan PLAN.csv: the files and their options
    std::size_t mcmc = 0;             // samples; 0 for none, or with mcmcAuto
    bool mcmcAuto = false;            // --mcmc auto: until the posterior converges
    bool sampling() const { return mcmc > 0 || mcmcAuto; }
    std::uint64_t seed = 1;
    std::optional<unsigned> jobs;
    bool progress = true;  // a progress line on a terminal; --no-progress: none
};

// Reads the command line into `o`; the message of a bad one, or nothing. With -h, --help or
// --version (`line` says which) nothing more is read. The outputs are checked apart
// (outputClash), once the files' survey lines are known.
std::optional<std::string> parseFitOptions(std::span<const std::string_view> args, FitOptions& o,
                                           CommandLine& line);

// Whether korvelan-fit has the option `name` ("--bodies").
bool fitOptionKnown(std::string_view name);

// Where a result goes: -o's name; with --out-dir, DIR/NAME, NAME a model file's own name, or
// a data file's name without its extension, with "_r" and `planRow` for a row of a plan whose
// file other rows name too, with "_" and the `line` for one of the file's survey lines (each
// character of it that is no letter or digit of ASCII, '-' or '_' as '_'), and ".MOD".
// Nowhere without either.
std::optional<std::string> outputOf(const FitOptions& o, const std::string& file, int planRow = 0,
                                    const std::optional<std::string>& line = std::nullopt);

// One output that a run is to write, and what it is made from.
struct PlannedOutput {
    std::string name;
    std::string file;
    std::optional<std::string> line;  // the survey line of `file`, for one of its lines
};

// No file is written over a file read (`read`, the model or data files), and no name is
// written twice; the message of an output that would be.
std::optional<std::string> outputClash(const std::vector<std::string>& read,
                                       const std::vector<PlannedOutput>& outputs,
                                       const std::optional<std::string>& samples, bool data);

}  // namespace korvelan::reporting

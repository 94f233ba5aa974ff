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
    bool regional = false;
    bool search = false;
    bool data = false;
    bool compare = false;
    bool json = false;
    std::vector<BodyModel> bodies;
    std::optional<ColumnRequest> columns;
    std::size_t mcmc = 0;  // samples; 0 for none
    std::uint64_t seed = 1;
    std::optional<unsigned> jobs;
};

// Reads the command line into `o`; the message of a bad one, or nothing. With -h, --help or
// --version (`line` says which) nothing more is read.
std::optional<std::string> parseFitOptions(std::span<const std::string_view> args, FitOptions& o,
                                           CommandLine& line);

// Where a file's result goes: -o's name, DIR/NAME with --out-dir, or nowhere.
std::optional<std::string> outputOf(const FitOptions& o, const std::string& file);

}  // namespace korvelan::reporting

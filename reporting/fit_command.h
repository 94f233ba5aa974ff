#pragma once
// korvelan-fit's work as a function (fit_command.cpp), so that its command (tools/fit_main.cpp)
// and the page (web/) run the same code; and one job of it on records held in memory, which
// the tool's jobs run once they have read their files, and the Python module (python/) runs
// on the profiles and models it is given.

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fitting/refine.h"
#include "inference/posterior.h"
#include "records/workspace.h"
#include "reporting/fit_options.h"
#include "reporting/ground_place.h"

namespace korvelan {

// Does what `korvelan-fit ARGS...` does, its report on `out` and its messages on `err`, and
// returns its exit status.
int fitCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace korvelan

namespace korvelan::reporting {

// A profile (with an empty table) or a model, held in memory as a job holds its file once it
// has read it.
struct HeldRecords {
    std::unique_ptr<Workspace> records;
    std::string name;                 // what its messages are headed by
    std::optional<std::string> line;  // the value of its survey line, for one of a file's lines
    // What reading it told, one line each and not headed (the columns a header chose, the
    // points left out, x read in reverse, a row read as asterisks): the first of the report's
    // notes.
    std::vector<std::string> notes;
    GroundPlace place;  // the profile's offset or survey line, and its stations' scatter
    std::size_t pointsDropped = 0;
};

// What fitting one held profile or model gives.
struct HeldFit {
    int status = 0;     // korvelan-fit's exit status for it
    std::string error;  // why it failed, without the program's name
    // The report: with --json korvelan-fit's object for it (one line, ended by LF), labelled
    // with its survey line but with no file.
    std::string report;
    std::unique_ptr<RefineResult> fit;      // its table and curve are the model found
    std::unique_ptr<Posterior> posterior;   // with --mcmc
};

// Fits `held` as korvelan-fit fits a file with `options` (read by parseFitOptions, which
// wants a file operand: its name is not used; neither are -o, --samples, --out-dir and -j).
HeldFit fitHeld(const FitOptions& options, HeldRecords held);

}  // namespace korvelan::reporting

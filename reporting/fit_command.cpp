// korvelan-fit MODEL.MOD [-o OUT.MOD] [--fix LIST] [--json]: refines the bodies of a model
// file against its own profile as the interpretation run's F key does, and prints each
// parameter's start, refined value and standard error. The model file is never changed; the
// refined model is written to OUT.MOD only when asked, completely or not at all.

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fitting/refine.h"
#include "fitting/regional.h"
#include "formats/model_format.h"
#include "records/history.h"
#include "records/workspace.h"
#include "reporting/fit_report.h"
#include "reporting/model_source.h"
#include "reporting/output_files.h"
#include "reporting/fit_command.h"

namespace {

namespace fs = std::filesystem;
using namespace korvelan;
using namespace korvelan::reporting;

// Carries one fit from the command line to an exit status. The arguments are parsed into an
// Options, the model is read into a Workspace, and the masks, a new regional and the held
// parameters are applied in that order before the solver runs, because each step reads what the
// earlier ones left in the table. The output file is staged before the report is printed and
// committed after the report has been flushed without error. Errors and warnings go to `err`, so
// `out` carries only the help, the version or the report. Status 2 stands for bad input, 1 for a
// fit or a write that failed.
constexpr std::string_view Program = "korvelan-fit";

// The one description of the command line: --help prints it and the manual page
// korvelan-fit.1 is made from it (help2man), so its layout follows help2man's reading: a
// usage line, option lines starting with "-", headings ending in ':' as sections, tagged
// paragraphs aligned at column 25.
constexpr const char* Help =
    "Usage: korvelan-fit [OPTION]... MODEL.MOD\n"
    "Refine the bodies of a KORVELAN model file against its own profile by least squares,\n"
    "with standard errors.\n"
    "\n"
    "MODEL.MOD is read as Model input reads it (the bodies, the profile, the computed curve,\n"
    "the sheets' #H lines, the regional's #R line and the masked points' #X lines) and is\n"
    "never changed. Every body's origin x0, M, depth h, polarisation angle and, for a\n"
    "sheet, lower-edge depth H, and the regional's level and gradient when the model has\n"
    "one, are refined together exactly as the F key of the interpretation run refines\n"
    "them: the same solver (Levenberg-Marquardt), the same misfit (every body computed at\n"
    "each point's own x, plus the regional, and every point of the profile but the masked\n"
    "ones counting, before and after alike), the same bounds, and a\n"
    "result taken only when, rounded to what the model file holds, it has a lower RMS than\n"
    "the start. A sheet whose H is not in the file has it estimated from the file's curve\n"
    "first. Options may stand before or after MODEL.MOD, as --opt VALUE or --opt=VALUE.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.MOD   write the refined model (its bodies, the same profile, the\n"
    "                         curve computed again and the #H, #R and #X lines) as Model\n"
    "                         saving writes it; an existing file is replaced only once\n"
    "                         the new one is complete and the report has been written,\n"
    "                         and nothing is written when the model cannot be refined or\n"
    "                         the report cannot be written\n"
    "  --fix LIST             hold parameters at their values: a comma-separated list of\n"
    "                         PARAM (in every row) or ROW:PARAM, where PARAM is x0, M, h,\n"
    "                         H or angle, as written here (h is the depth, H a sheet's\n"
    "                         lower-edge depth), or level or gradient, the regional's,\n"
    "                         without a row; may be given more than once\n"
    "  --regional             add a regional background to a model without one, as the B\n"
    "                         key adds it (the least-squares line through the residuals,\n"
    "                         about the middle of the profile), refined with the bodies\n"
    "  --mask LIST            leave these points out of the misfit besides the model's own\n"
    "                         #X lines: a comma-separated list of point numbers from 1;\n"
    "                         may be given more than once\n"
    "  --json                 print one JSON object instead of the table (see JSON)\n"
    "  --                     end the options: a MODEL.MOD after it may begin with '-'\n"
    "  -h, --help             print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "Bounds:\n"
    "  With L the length of the profile (its largest x less its smallest, 1 m when they\n"
    "  are equal), x0 stays within L of the profile's points, h within [L/10000, 10 L], a\n"
    "  sheet's H within [h + L/10000, h + 20 L], the angle within 360 degrees of its start,\n"
    "  and every value within what its 9-column field of the model file holds (above\n"
    "  -100000 and below 1000000). A start outside them is moved onto them; a held value\n"
    "  outside them is refused. Held values keep their bits.\n"
    "\n"
    "Report:\n"
    "  A heading with the solver's steps and N, the profile's points that count in the\n"
    "  misfit, the RMS misfit before and after in mV, then a table with a line for each\n"
    "  parameter of each row: the row, the body, the parameter, its start, its refined\n"
    "  value and its standard error, and for a regional the lines of its level (mV) and\n"
    "  gradient (mV per metre) as row \"-\", body \"regional\". The refined values are those the refined rows hold,\n"
    "  rounded to what the model file holds (2 decimals; a sheet's H to 7 digits), shown\n"
    "  as the single-precision reals in their shortest exact form; the standard errors come\n"
    "  from the Jacobian at those values with sigma^2 = sum r^2 / (N - P) over the N points\n"
    "  for P free parameters. The error is \"n/a\" where the Jacobian leaves the parameter\n"
    "  undetermined, \"at bound\" where the parameter stands on one of its bounds, and a\n"
    "  held parameter is marked \"fixed\". A warning line follows for each pair of\n"
    "  parameters whose correlation exceeds 0.95 in magnitude: the data hardly tell them\n"
    "  apart. A line says when the solver reached its step limit (the best of its steps\n"
    "  that lowered the RMS is taken; refining the result goes on from there), names the\n"
    "  first parameter on its bound, and says when a sheet's H was estimated. When no\n"
    "  result of the solver lowered the RMS, the heading says so and nothing changes.\n"
    "\n"
    "JSON:\n"
    "  One object on one line: {\"stations\": N, \"steps\": n, \"rms_before\": r0,\n"
    "  \"rms_after\": r1, \"bodies\": [{\"row\": 1, \"model\": \"SPHERE\", \"x0\": ..., \"M\": "
    "...,\n"
    "  \"h\": ..., \"H\": null, \"angle\": ..., \"sd\": {\"x0\": ..., ...}, \"at_bound\": [...]},\n"
    "  ...], \"regional\": {\"xc\": ..., \"level\": ..., \"gradient\": ..., \"sd\": {\"level\": ...,\n"
    "  \"gradient\": ...}, \"at_bound\": []}}, \"regional\" only for a model with a regional,\n"
    "  its gradient in mV per metre. The bodies' values are those of the refined rows; H is\n"
    "  a number for a sheet and null otherwise; \"sd\" holds the standard errors, null where\n"
    "  undetermined, with no entry for a held parameter or one on its bound; \"at_bound\"\n"
    "  names the parameters on their bounds. Every number reads back exactly (a body value as a single-precision\n"
    "  real). The notes and warnings of the report go to standard error.\n"
    "\n"
    "Exit status:\n"
    "  0                      refined, also when the step limit was reached or no result\n"
    "                         lowered the RMS (the report says so)\n"
    "  1                      the model cannot be refined (no bodies, no more points than\n"
    "                         free parameters, a held value outside its bounds, a sheet's\n"
    "                         H that cannot be estimated, ...: the message says why), or\n"
    "                         OUT.MOD or the report cannot be written\n"
    "  2                      bad command line (also a --fix naming a row or parameter that\n"
    "                         the model does not have, or a --mask naming a point beyond\n"
    "                         its profile), or a model file that is missing, unreadable\n"
    "                         or damaged\n"
    "\n"
    "Examples:\n"
    "  $ korvelan-fit BODIES.MOD\n"
    "  $ korvelan-fit BODIES.MOD --fix angle,3:H -o BODIES-FIT.MOD\n"
    "  $ korvelan-fit line7.mod --json > line7.json\n"
    "  $ korvelan-fit SURVEY.MOD --regional --mask 31,72 -o SURVEY-FIT.MOD\n";

// Prints and returns the status in one expression, so a caller can write `return usageError(...)`.
// It serves the faults found before the model is read; later ones print their own message without
// pointing to --help.
int usageError(std::ostream& err, const std::string& message) {
    err << Program << ": " << message << " (see " << Program << " --help)\n";
    return 2;
}

// Filled by parse() and read by run(). With `help` or `version` set, `model` stays empty, because
// parse() returns before assigning it.
struct Options {
    std::string model;
    // Empty means no file is to be written; parse() also uses it to notice a second -o.
    std::optional<std::string> output;
    std::vector<FixEntry> fixed;
    // Checked against MaxPoints while parsing; run() checks them again against the profile's real
    // count. Repeats may occur and do no harm, as each only sets a flag.
    std::vector<int> masks;  // points, 1-based
    bool regional = false;
    bool json = false;
    bool help = false;
    bool version = false;
};

// Reads a comma-separated --mask list of point numbers (1-based; blanks around an entry are
// allowed). The message of a bad list, or nothing.
std::optional<std::string> parseMaskList(std::string_view list, std::vector<int>& points) {
    // Each pass takes the text from `start` to the next comma, and the last pass takes the rest.
    // For "31, 72" the first entry is "31", `start` becomes 3, and " 72" is trimmed to "72". An
    // empty list or a trailing comma yields an empty entry, which is refused below.
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        std::string_view entry = list.substr(start, comma == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : comma - start);
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        // The limit of four characters keeps std::stoi from overflowing, and the digit test keeps
        // out signs and inner blanks. Whatever fails becomes 0, which the range check refuses with
        // the same message as a real 0: "-3" and "00031" are refused, "0031" is point 31.
        const bool digits = !entry.empty() && entry.size() <= 4 &&
                            entry.find_first_not_of("0123456789") == std::string_view::npos;
        const int point = digits ? std::stoi(std::string(entry)) : 0;
        if (point < 1 || point > MaxPoints) {
            return "--mask: '" + std::string(entry) + "' is not a point number (1 to " +
                   std::to_string(MaxPoints) + ")";
        }
        // Entries ahead of a bad one are already stored when the message is returned; that does
        // not matter, since run() stops on the message without using them.
        points.push_back(point);
        if (comma == std::string_view::npos) return std::nullopt;
        start = comma + 1;
    }
}

// Parses the command line; the message of a bad one, or nothing.
std::optional<std::string> parse(const std::vector<std::string_view>& args, Options& o) {
    // Collected first and counted after the loop, so that options may stand on either side of the
    // model's name.
    std::vector<std::string_view> positional;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" counts as a file name, not an option. Once "--" has been seen everything
        // lands here, so a second "--" is itself a name.
        if (optionsEnd || arg == "-" || !arg.starts_with("-")) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // The options without a value are compared as whole arguments, so "--json=1" matches none
        // of them and ends as an unknown option.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--version") {
            o.version = true;
            continue;
        }
        if (arg == "--json") {
            o.json = true;
            continue;
        }
        if (arg == "--regional") {
            o.regional = true;
            continue;
        }
        // The valued options: -o FILE, -oFILE, --output FILE, --output=FILE, --fix LIST,
        // --fix=LIST.
        std::string_view name = arg.substr(0, arg.find('='));
        std::optional<std::string> value;
        // Everything after the two characters is the value: "-oOUT.MOD" gives "OUT.MOD". A bare
        // "-o" leaves `value` unset and takes the next argument.
        if (arg.starts_with("-o") && !arg.starts_with("--")) {
            name = "-o";
            if (arg.size() > 2) value = std::string(arg.substr(2));
        } else if (name != "--output" && name != "--fix" && name != "--mask") {
            return "unknown option '" + std::string(arg) + "'";
        } else if (name.size() < arg.size()) {
            // "--fix=" gives an empty value, not a missing one, so the argument after it is not
            // consumed.
            value = std::string(arg.substr(name.size() + 1));
        }
        // The next argument is taken as it stands, even when it begins with "-". The increment of
        // `i` keeps the loop from reading it again as an option or a model.
        if (!value) {
            if (i + 1 >= args.size()) return "option '" + std::string(name) + "' needs a value";
            value = std::string(args[++i]);
        }
        if (name == "--fix") {
            if (std::optional<std::string> bad = parseFixList(*value, o.fixed)) return bad;
            continue;
        }
        if (name == "--mask") {
            if (std::optional<std::string> bad = parseMaskList(*value, o.masks)) return bad;
            continue;
        }
        // A second output is refused rather than letting the last one win. The empty name refused
        // next can come from "--output=" or from an empty argument after -o.
        if (o.output) return std::string("the output is named twice");
        if (value->empty()) return "option '" + std::string(name) + "' needs a file name";
        o.output = std::move(*value);
    }
    // Help and version need no model file, so they leave before the names are counted. A bad
    // option still wins over them wherever it stands, because the loop has returned its message by
    // now.
    if (o.help || o.version) return std::nullopt;
    if (positional.empty()) return std::string("no model file given");
    if (positional.size() > 1) {
        return "more than one model file given ('" + std::string(positional[1]) + "')";
    }
    o.model = std::string(positional.front());
    return std::nullopt;
}

// A name as the file system resolves it, for telling whether two names are one file.
fs::path resolved(const std::string& name) {
    // weakly_canonical follows links in the part of the path that exists and only normalises the
    // rest, so it also works for an output that is not there yet. "A.MOD" and "./A.MOD" come out
    // equal.
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(name, ec), ec);
    // When the file system cannot resolve the name, the comparison falls back on its text alone:
    // "." and ".." are folded without following links.
    if (ec) p = fs::absolute(name, ec).lexically_normal();
    return p;
}

// Returns the exit status. Every return ahead of output.commit() leaves the output file out of
// place, so a new check that can fail belongs before that call.
int run(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
    Options options;
    if (const std::optional<std::string> bad = parse(args, options)) return usageError(err, *bad);
    if (options.help) {
        out << Help;
        return 0;
    }
    if (options.version) {
        out << Program << " " << KORVELAN_VERSION << "\n";
        return 0;
    }
    // Tested before the model is read, since committing the output onto the same file would
    // replace the model. `BODIES.MOD -o ./BODIES.MOD` ends here with status 2.
    if (options.output && resolved(*options.output) == resolved(options.model)) {
        return usageError(err, *options.output + " is the model file, which is never written");
    }

    // Owns the table, the profile and the curve for the whole run; `table` below is a reference
    // into it.
    const auto records = std::make_unique<Workspace>();
    const ModelReading reading = readModel(options.model, *records);
    if (!reading.read) {
        err << Program << ": " << reading.message << "\n";
        return 2;
    }
    // Only a warning: the run goes on with the zeros as the start values of those parameters. A
    // row of 0 means there were none.
    if (reading.asteriskRow > 0) {
        err << Program << ": warning: " << options.model
            << ": some body values had been written as asterisks and were read as 0 "
               "(the first in row "
            << reading.asteriskRow << ")\n";
    }

    // The model as read is what Model input leaves as the bottom of the kept states: the
    // curve from which a sheet's unknown H is estimated.
    const auto loaded = std::make_unique<ModelState>(ModelState{records->table, records->curve});
    // A reference, so the masks and the regional set through it are in the table that refineModel
    // receives. `loaded` was built before these changes and must stay ahead of them.
    ModelTable& table = records->table;
    for (const int point : options.masks) {
        // Only now is the profile's length known. With 30 points, --mask 31 passes the parser and
        // is refused here, which also keeps the index below within the profile.
        if (point > records->profile.pointCount) {
            err << Program << ": --mask " << point << ": the model's profile has "
                << records->profile.pointCount << " points\n";
            return 2;
        }
        // Point 31 sets element 30. Flags are only ever set, so --mask adds to the model's own
        // masked points and cannot bring one back.
        table.masked[static_cast<std::size_t>(point - 1)] = true;
    }
    // A regional added as the B key adds it: the line through the residuals.
    if (options.regional && !table.regional.on) {
        // The masks are in the table by now, so the starting line is computed from the table as
        // the fit will see it. A model that already has a regional does not come here and keeps
        // its own.
        const std::optional<RegionalStart> start =
            regionalThroughResiduals(records->profile, table, records->curve);
        if (!start) {
            err << Program << ": " << options.model
                << ": cannot add a regional: no point counts in the misfit\n";
            // Status 1, not 2: the command line is valid, but these data give no line to start
            // from.
            return 1;
        }
        // Must be in the table before holdFixed checks the --fix list against it, so that
        // `--regional --fix level` can name a parameter the file itself did not have.
        table.regional = start->regional;
        if (start->gradientHeld) {
            err << Program << ": the profile's points lie at one x: the regional's gradient is 0 "
                                "and held\n";
        }
    }

    RefineOptions refine;
    // Checks the entries against the table, since the parser cannot know which rows and parameters
    // the model has. A mismatch counts as a bad command line, hence status 2.
    if (const std::optional<std::string> bad = holdFixed(options.fixed, table, refine.fixed)) {
        err << Program << ": " << *bad << "\n";
        return 2;
    }
    // A plain pointer without ownership; `loaded` has to live until refineModel has returned.
    refine.loaded = loaded.get();
    const auto result = std::make_unique<RefineResult>(
        refineModel(records->profile, records->table, records->curve, refine));
    const RefineResult& r = *result;
    // False only when the fit could not be carried out. A fit that ran but lowered nothing goes
    // on, is reported, and ends with status 0.
    if (!refinementRan(r)) {
        err << Program << ": " << options.model
            << ": cannot refine: " << whyNotRefined(r, records->profile, records->curve) << "\n";
        return 1;
    }

    // The refined model is staged first and put in place only once the report has reached
    // the standard output: a run that fails writes nothing.
    StagedOutputs output;
    if (options.output) {
        // The file combines the refined table and curve from the result with the profile as it was
        // read. Its whole text is built before staging starts.
        const std::vector<OutputFile> files{
            {*options.output, formatModelFile(r.table, records->profile, r.curve)}};
        // An output that cannot be staged ends the run here, before any of the report has been
        // printed.
        if (const std::optional<OutputFailure> failure = output.stage(files)) {
            err << Program << ": cannot write " << failure->name << ": " << failure->why << "\n";
            return 1;
        }
    }

    if (options.json) {
        out << fitJson(r);
        // The notes and warnings go to `err` in this branch, so that `out` holds one JSON object
        // and nothing else and can be piped into a parser.
        for (const std::string& note : refinementNotes(r)) {
            err << Program << ": " << note << "\n";
        }
        for (const std::string& warning : correlationWarnings(r)) {
            err << Program << ": " << warning << "\n";
        }
    } else {
        out << fitReport(r, options.model);
        // Asking for an output always produces the file, even when the fit changed nothing; the
        // sentence then says that the model is unchanged. It is left out of the JSON branch, where
        // it would break the object.
        if (options.output) {
            out << "\n"
                << (r.changed() ? "The refined model is written to "
                                : "The model is written unchanged to ")
                << *options.output << ".\n";
        }
    }
    // Forces buffered text out, so that a full disk or a closed pipe shows in the stream's state
    // now and not after the commit. Without the flush the test below could pass for a report that
    // never arrived.
    out.flush();
    if (!out) {
        err << Program << ": cannot write the standard output\n";
        return 1;
    }
    if (options.output) {
        // The last step that can fail the run. It has to follow the stream check, since the output
        // may replace an existing file only once the report is out.
        if (const std::optional<OutputFailure> failure = output.commit()) {
            err << Program << ": cannot write " << failure->name << ": " << failure->why
                      << "\n";
            return 1;
        }
        // Given after the commit because it speaks of a file that is now in place. It does not
        // change the status; a row of 0 means every field fitted.
        if (const int row = firstRowWithTooWideField(r.table); row > 0) {
            err << Program << ": warning: " << *options.output
                      << ": some body values too wide for their columns were written as "
                         "asterisks (the first in row "
                      << row << ")\n";
        }
    }
    return 0;
}

}  // namespace

// Expects the arguments without the program's name: parse() starts at the first element and would
// take the name for a model file. The vector copies only the views, so the characters behind them
// must outlive the call.
int korvelan::fitCommand(std::span<const std::string_view> args, std::ostream& out,
                         std::ostream& err) {
    try {
        return run(std::vector<std::string_view>(args.begin(), args.end()), out, err);
    } catch (const std::exception& e) {
        // Memory ran out: nothing has been written.
        err << Program << ": " << e.what() << "\n";
        // The same status as a fit that failed, since the command line and the model need not be
        // at fault.
        return 1;
    }
}

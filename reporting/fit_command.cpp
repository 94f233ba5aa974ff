// korvelan-fit [OPTION]... FILE...: refines the bodies of model files against their own
// profiles as the interpretation run's F key does, or searches for bodies with no start
// values (--search on a model file's rows, --data on a data file), compares the models of one
// anomaly (--compare), samples the posterior of the fit (--mcmc), and prints each file's
// report. The files it reads are never changed; what it writes (-o, --out-dir, --samples) is
// written completely or not at all, and only once the file's report has been written.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <thread>
#include <unistd.h>
#endif

#include "bodies/single_precision.h"
#include "fitting/file_values.h"
#include "fitting/refine.h"
#include "fitting/regional.h"
#include "formats/model_format.h"
#include "inference/posterior.h"
#include "inference/search.h"
#include "records/history.h"
#include "records/workspace.h"
#include "reporting/command_line.h"
#include "reporting/fit_command.h"
#include "reporting/fit_report.h"
#include "reporting/model_source.h"
#include "reporting/output_files.h"
#include "reporting/search_report.h"

namespace {

namespace fs = std::filesystem;
using namespace korvelan;
using namespace korvelan::reporting;

constexpr std::string_view Program = "korvelan-fit";

// The one description of the command line: --help prints it and the manual page
// korvelan-fit.1 is made from it (help2man), so its layout follows help2man's reading: usage
// lines, option lines starting with "-", headings ending in ':' as sections, tagged
// paragraphs aligned at column 25.
constexpr const char* Help =
    "Usage: korvelan-fit [OPTION]... MODEL.MOD...\n"
    "  or:  korvelan-fit --data --bodies LIST [OPTION]... DATA...\n"
    "  or:  korvelan-fit --data --compare [OPTION]... DATA...\n"
    "Refine the bodies of KORVELAN model files against their own profiles by least squares,\n"
    "with standard errors; or find bodies with no start values, compare models and sample\n"
    "the posterior.\n"
    "\n"
    "MODEL.MOD is read as Model input reads it (the bodies, the profile, the computed curve,\n"
    "the sheets' #H lines, the regional's #R line and the masked points' #X lines) and is\n"
    "never changed. Every body's origin x0, M, depth h, polarisation angle and, for a\n"
    "sheet, lower-edge depth H, and the regional's level and gradient when the model has\n"
    "one, are refined together exactly as the F key of the interpretation run refines\n"
    "them: the same solver (Levenberg-Marquardt), the same misfit (every body computed at\n"
    "each point's own x, plus the regional, and every point of the profile but the masked\n"
    "ones counting, before and after alike), the same bounds, and a result taken only\n"
    "when, rounded to what the model file holds, it has a lower RMS than the start. A\n"
    "sheet whose H is not in the file has it estimated from the file's curve first.\n"
    "Options may stand before or after the files, as --opt VALUE or --opt=VALUE. Several\n"
    "files are handled each in turn, each report headed by its file's name.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.MOD   write the refined model (its bodies, the same profile, the\n"
    "                         curve computed again and the #H, #R and #X lines) as Model\n"
    "                         saving writes it; an existing file is replaced only once\n"
    "                         the new one is complete and the report has been written,\n"
    "                         and nothing is written when the model cannot be refined or\n"
    "                         the report cannot be written; only with one file\n"
    "  --out-dir DIR          write each file's result as DIR/NAME, NAME the file's own\n"
    "                         name (a data file's with .MOD for its extension), as -o\n"
    "                         writes it; DIR must be a folder that may be written\n"
    "  --fix LIST             hold parameters at their values: a comma-separated list of\n"
    "                         PARAM (in every row) or ROW:PARAM, where PARAM is x0, M, h,\n"
    "                         H or angle, as written here (h is the depth, H a sheet's\n"
    "                         lower-edge depth), or level or gradient, the regional's,\n"
    "                         without a row; may be given more than once; not with a\n"
    "                         search\n"
    "  --regional             add a regional background to a model without one, as the B\n"
    "                         key adds it (the least-squares line through the residuals,\n"
    "                         about the middle of the profile), refined with the bodies;\n"
    "                         with --data, found with the bodies\n"
    "  --mask LIST            leave these points out of the misfit besides the model's own\n"
    "                         #X lines: a comma-separated list of point numbers from 1;\n"
    "                         may be given more than once\n"
    "  --search               search for the model's rows anew before refining them: their\n"
    "                         models kept, their values one of the starts, the result\n"
    "                         taken only when its RMS is lower (see Search)\n"
    "  --data                 the files are data files, each read as File input reads one\n"
    "                         (at most its first 1500 points; its columns by --columns or\n"
    "                         by its header), and their bodies are found with no start\n"
    "                         values: give --bodies or --compare\n"
    "  --bodies LIST          with --data, the bodies to find: a comma-separated list of\n"
    "                         sphere, cylinder and sheet in table order, repeats allowed,\n"
    "                         at most 35\n"
    "  --columns X,V          with --data, take x and V from these columns (numbers from 1,\n"
    "                         or names of the header, matched ignoring case)\n"
    "  --compare              with --data and without --bodies, find one sphere, one\n"
    "                         cylinder and one sheet in turn and rank them by BIC (see\n"
    "                         Compare); the best is the result\n"
    "  --mcmc N               after the fit, draw N samples of the posterior of its free\n"
    "                         parameters (see Posterior), N from 1 to 10000000\n"
    "  --samples FILE.csv     with --mcmc, write the samples: a header line naming each\n"
    "                         parameter (x0_1, M_1, ..., level, gradient), then a line per\n"
    "                         sample; only with one file\n"
    "  --seed S               the seed of the search and of the sampler (default 1): the\n"
    "                         same seed gives the same numbers\n"
    "  -j, --jobs N           work on N files at once (default: the processors\n"
    "                         available); the reports still come in the order named\n"
    "  --json                 print one JSON object per file instead of the table (see\n"
    "                         JSON)\n"
    "  --                     end the options: a file after it may begin with '-'\n"
    "  -h, --help             print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "Bounds:\n"
    "  With L the length of the profile (its largest x less its smallest, 1 m when they\n"
    "  are equal), x0 stays within L of the profile's points, h within [L/10000, 10 L], a\n"
    "  sheet's H within [h + L/10000, h + 20 L], the angle within 360 degrees of its start\n"
    "  (a search: within 180 degrees of the row's angle, 180 for --data, so [0, 360]), and\n"
    "  every value within what its 9-column field of the model file holds (above -100000\n"
    "  and below 1000000). A start outside them is moved onto them; a held value outside\n"
    "  them is refused. Held values keep their bits.\n"
    "\n"
    "Search:\n"
    "  The moments, a sphere's or cylinder's angle with its moment, and the regional's\n"
    "  level and gradient enter the model linearly: for every trial of the other\n"
    "  parameters (each body's x0 and h, a sheet's H and the x of its lower edge) they are\n"
    "  solved by linear least squares. Differential evolution searches those others within\n"
    "  the bounds, starting also from the profile's characteristic points (its largest\n"
    "  departures) and, with --search, from the rows; the best candidates are then refined\n"
    "  as F refines, bodies of two models trying each other's places. The result is rounded\n"
    "  to what the model file holds. The search is deterministic for its seed; a large\n"
    "  table on a long profile stops at a limit of work, and a note says so.\n"
    "\n"
    "Compare:\n"
    "  For N points and a model of P free parameters whose residuals' squares sum to RSS:\n"
    "  AIC = N ln(RSS/N) + 2P and BIC = N ln(RSS/N) + P ln N; the table gives each model's\n"
    "  RMS, P, AIC, BIC and its BIC less the best's, best first, then the best's report.\n"
    "\n"
    "Posterior:\n"
    "  The affine-invariant ensemble sampler (Goodman and Weare's stretch move) with\n"
    "  Gaussian errors of sigma^2 = sum r^2 / (N - P) from the fit's residuals, and priors\n"
    "  uniform within the bounds, each sphere's and cylinder's M keeping the sign of the\n"
    "  fit's and its angle within 180 degrees of the fit's, a sheet's angle within one\n"
    "  period of its tangent; the regional's level and gradient unbounded. At least 32\n"
    "  walkers (more than twice the free parameters) start in a small ball around the fit\n"
    "  and take 500 steps of burn-in before the chain is kept. The report gives for every\n"
    "  free parameter its median and its 2.5, 16, 84 and 97.5 percentiles, the acceptance\n"
    "  fraction and the longest integrated autocorrelation time of the parameters.\n"
    "\n"
    "Report:\n"
    "  A heading with the solver's steps and N, the profile's points that count in the\n"
    "  misfit, the RMS misfit before and after in mV, then a table with a line for each\n"
    "  parameter of each row: the row, the body, the parameter, its start, its refined\n"
    "  value and its standard error, and for a regional the lines of its level (mV) and\n"
    "  gradient (mV per metre) as row \"-\", body \"regional\". The refined values are\n"
    "  those the refined rows hold, rounded to what the model file holds (2 decimals; a\n"
    "  sheet's H to 7 digits), shown as the single-precision reals in their shortest exact\n"
    "  form; the standard errors come from the Jacobian at those values with sigma^2 =\n"
    "  sum r^2 / (N - P) over the N points for P free parameters. The error is \"n/a\"\n"
    "  where the Jacobian leaves the parameter undetermined, \"at bound\" where the\n"
    "  parameter stands on one of its bounds, and a held parameter is marked \"fixed\". A\n"
    "  warning line follows for each pair of parameters whose correlation exceeds 0.95 in\n"
    "  magnitude: the data hardly tell them apart. A line says when the solver reached\n"
    "  its step limit (the best of its steps that lowered the RMS is taken; refining the\n"
    "  result goes on from there), names the first parameter on its bound, and says when\n"
    "  a sheet's H was estimated. When no result lowered the RMS, the heading says so and\n"
    "  nothing changes. A search from a data file has no start values (\"-\"); its RMS\n"
    "  before is that of no body.\n"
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
    "  names the parameters on their bounds. Every number reads back exactly (a body value\n"
    "  as a single-precision real). A search adds \"search\": {\"seed\": S, \"trials\": n,\n"
    "  \"limit_reached\": false}; --compare adds \"compare\": [{\"model\": \"SPHERE\", \"rms\":\n"
    "  ..., \"p\": ..., \"aic\": ..., \"bic\": ..., \"delta_bic\": ..., \"bodies\": [...]}, ...],\n"
    "  best first; --mcmc adds \"mcmc\": {\"samples\": N, \"walkers\": W, \"burn_in\": B,\n"
    "  \"acceptance\": f, \"autocorrelation\": tau, \"rows\": [{\"row\": 1, \"x0\": {\"median\":\n"
    "  ..., \"p2.5\": ..., \"p16\": ..., \"p84\": ..., \"p97.5\": ...}, ...}, ...], \"regional\":\n"
    "  {\"level\": {...}, \"gradient\": {...}}} (each free parameter). With several files each\n"
    "  object begins with \"file\": NAME, and a file that fails gives {\"file\": NAME,\n"
    "  \"status\": s, \"error\": \"...\"}. The notes and warnings of the report go to standard\n"
    "  error.\n"
    "\n"
    "Exit status:\n"
    "  0                      refined, also when the step limit was reached or no result\n"
    "                         lowered the RMS (the report says so)\n"
    "  1                      the model cannot be refined or searched (no bodies, no more\n"
    "                         points than free parameters, a held value outside its\n"
    "                         bounds, a sheet's H that cannot be estimated, ...: the\n"
    "                         message says why), the posterior cannot be sampled, or an\n"
    "                         output or the report cannot be written\n"
    "  2                      bad command line (also a --fix naming a row or parameter that\n"
    "                         the model does not have, or a --mask naming a point beyond\n"
    "                         its profile), or a model or data file that is missing,\n"
    "                         unreadable or damaged\n"
    "  With several files, the highest of the files'.\n"
    "\n"
    "Examples:\n"
    "  $ korvelan-fit BODIES.MOD\n"
    "  $ korvelan-fit BODIES.MOD --fix angle,3:H -o BODIES-FIT.MOD\n"
    "  $ korvelan-fit line7.mod --json > line7.json\n"
    "  $ korvelan-fit SURVEY.MOD --regional --mask 31,72 -o SURVEY-FIT.MOD\n"
    "  $ korvelan-fit --data --bodies sphere SPHERE.DAT -o SPHERE.MOD --mcmc 100000\n"
    "  $ korvelan-fit --data --compare CYLINDER.DAT\n"
    "  $ korvelan-fit --data --bodies sphere,sheet --json --out-dir fitted lines/*.DAT\n";

// Most samples of the posterior: the chain would not fit in memory beyond.
constexpr unsigned long long MostSamples = 10'000'000;
// Most files worked on at once.
constexpr unsigned long long MostJobs = 1024;

constexpr KnownOption KnownOptions[] = {
    {"--output", "-o", OptionKind::FileName},     {"--out-dir", "", OptionKind::FileName},
    {"--fix", "", OptionKind::Text, true},        {"--mask", "", OptionKind::Text, true},
    {"--regional", "", OptionKind::Flag},         {"--search", "", OptionKind::Flag},
    {"--data", "", OptionKind::Flag},             {"--bodies", "", OptionKind::Text},
    {"--columns", "", OptionKind::Text},          {"--compare", "", OptionKind::Flag},
    {"--mcmc", "", OptionKind::Text},             {"--samples", "", OptionKind::FileName},
    {"--seed", "", OptionKind::Text},             {"--jobs", "-j", OptionKind::Text},
    {"--json", "", OptionKind::Flag},
};

struct Options {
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

// Reads a comma-separated --mask list of point numbers (1-based; blanks around an entry are
// allowed). The message of a bad list, or nothing.
std::optional<std::string> parseMaskList(std::string_view list, std::vector<int>& points) {
    for (const std::string_view entry : listEntries(list)) {
        const std::optional<unsigned long long> point = countValue(entry, 1, MaxPoints);
        if (!point) {
            return "--mask: '" + std::string(entry) + "' is not a point number (1 to " +
                   std::to_string(MaxPoints) + ")";
        }
        points.push_back(static_cast<int>(*point));
    }
    return std::nullopt;
}

// Reads a --bodies list: sphere, cylinder and sheet, in any case, comma-separated.
std::optional<std::string> parseBodyList(std::string_view list, std::vector<BodyModel>& bodies) {
    if (list.find_first_not_of(" ,") == std::string_view::npos) {
        return std::string("--bodies needs a list of bodies (sphere, cylinder, sheet)");
    }
    for (const std::string_view entry : listEntries(list)) {
        std::string name(entry);
        for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        std::optional<BodyModel> model;
        for (const BodyModel m : {BodyModel::Sphere, BodyModel::Cylinder, BodyModel::Sheet}) {
            if (bodyName(m) == name) model = m;
        }
        if (!model) {
            return "--bodies: '" + std::string(entry) +
                   "' is not a body (sphere, cylinder or sheet)";
        }
        bodies.push_back(*model);
    }
    if (bodies.size() > static_cast<std::size_t>(MaxBodies)) {
        return "--bodies: " + std::to_string(bodies.size()) + " bodies are more than the table " +
               "holds (" + std::to_string(MaxBodies) + ")";
    }
    return std::nullopt;
}

// Whether `dir` is a folder this process may write new files in.
bool writableFolder(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return false;
#ifndef __EMSCRIPTEN__
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
#else
    return true;
#endif
}

// Where a file's result goes: -o's name, DIR/NAME with --out-dir, or nowhere.
std::optional<std::string> outputOf(const Options& o, const std::string& file) {
    if (o.output) return o.output;
    if (!o.outDir) return std::nullopt;
    fs::path name = fs::path(file).filename();
    if (o.data) name.replace_extension(".MOD");
    return (fs::path(*o.outDir) / name).string();
}

// Parses the command line; the message of a bad one, or nothing.
std::optional<std::string> parse(std::span<const std::string_view> args, Options& o,
                                 CommandLine& line) {
    if (std::optional<std::string> bad = parseCommandLine(args, KnownOptions, line)) return bad;
    if (line.help || line.version) return std::nullopt;
    for (const std::string& list : line.all("--fix")) {
        if (std::optional<std::string> bad = parseFixList(list, o.fixed)) return bad;
    }
    for (const std::string& list : line.all("--mask")) {
        if (std::optional<std::string> bad = parseMaskList(list, o.masks)) return bad;
    }
    o.output = line.value("--output");
    o.outDir = line.value("--out-dir");
    o.samples = line.value("--samples");
    o.regional = line.has("--regional");
    o.search = line.has("--search");
    o.data = line.has("--data");
    o.compare = line.has("--compare");
    o.json = line.has("--json");
    if (const std::optional<std::string> list = line.value("--bodies")) {
        if (std::optional<std::string> bad = parseBodyList(*list, o.bodies)) return bad;
    }
    if (const std::optional<std::string> columns = line.value("--columns")) {
        std::string why;
        o.columns = parseColumnRequest(*columns, why);
        if (!o.columns) return "option '--columns' " + why;
    }
    if (const std::optional<std::string> n = line.value("--mcmc")) {
        const std::optional<unsigned long long> samples = countValue(*n, 1, MostSamples);
        if (!samples) {
            return "--mcmc needs a number of samples from 1 to " + std::to_string(MostSamples) +
                   ", not '" + *n + "'";
        }
        o.mcmc = static_cast<std::size_t>(*samples);
    }
    if (const std::optional<std::string> seed = line.value("--seed")) {
        const std::optional<unsigned long long> s =
            countValue(*seed, 0, std::numeric_limits<unsigned long long>::max());
        if (!s) return "--seed needs a whole number from 0, not '" + *seed + "'";
        o.seed = *s;
    }
    if (const std::optional<std::string> jobs = line.value("--jobs")) {
        const std::optional<unsigned long long> j = countValue(*jobs, 1, MostJobs);
        if (!j) {
            return "-j needs a number of files from 1 to " + std::to_string(MostJobs) +
                   ", not '" + *jobs + "'";
        }
        o.jobs = static_cast<unsigned>(*j);
    }
    o.files = line.operands;

    // The options that go together.
    if (line.has("--bodies") && !o.data) return std::string("--bodies needs --data");
    if (o.compare && !o.data) return std::string("--compare needs --data");
    if (o.compare && line.has("--bodies")) {
        return std::string("--compare finds one body of each model itself: not with --bodies");
    }
    if (o.data && !line.has("--bodies") && !o.compare) {
        return std::string("--data needs --bodies LIST or --compare");
    }
    if (o.columns && !o.data) return std::string("--columns needs --data");
    if (o.search && o.data) return std::string("--data searches already: not with --search");
    if (!o.fixed.empty() && (o.search || o.data)) {
        return std::string("--fix holds values a search does not start from: not with --search "
                           "or --data");
    }
    if (o.samples && o.mcmc == 0) return std::string("--samples needs --mcmc");
    if (o.files.empty()) {
        return std::string(o.data ? "no data file given" : "no model file given");
    }
    if (o.output && o.outDir) return std::string("-o and --out-dir both name the output");
    if (o.files.size() > 1 && o.output) {
        return std::string("-o names the output of one file: with several, use --out-dir");
    }
    if (o.files.size() > 1 && o.samples) {
        return std::string("--samples names the samples of one file: not with several");
    }
    if (o.outDir && !writableFolder(*o.outDir)) {
        return "--out-dir " + *o.outDir + ": not a folder that may be written";
    }

    // No file is written over a file read, and no name is written twice.
    if (!o.output && !o.outDir && !o.samples) return std::nullopt;
    std::set<fs::path> read, written;
    for (const std::string& file : o.files) read.insert(resolvedName(file));
    const std::string kind = o.data ? "data file" : "model file";
    const std::string isRead =
        o.files.size() > 1 ? " is one of the " + kind + "s, which are never written"
                           : " is the " + kind + ", which is never written";
    for (const std::string& file : o.files) {
        const std::optional<std::string> out = outputOf(o, file);
        if (!out) continue;
        const fs::path path = resolvedName(*out);
        if (read.contains(path)) return *out + isRead;
        if (!written.insert(path).second) return *out + " would be written for two files";
    }
    if (o.samples) {
        const fs::path path = resolvedName(*o.samples);
        if (read.contains(path)) return *o.samples + isRead;
        if (written.contains(path)) return *o.samples + " is named for two outputs";
    }
    return std::nullopt;
}

// What one file's work gives: its status, its report (the text, or one JSON line), its
// messages, and its outputs, staged, to be put in place once the report is written.
struct FileWork {
    int status = 0;
    std::string report;
    std::string messages;
    std::unique_ptr<StagedOutputs> outputs;
    std::string output;            // the model file written, or empty
    std::string wideFieldWarning;  // once it is written
    std::string error;             // a failure's message, without the program's name
};

// The refinement or search of one file, its posterior, its report and its outputs.
class FileJob {
  public:
    FileJob(const Options& o, const std::string& file, bool several)
        : o_(o), file_(file), several_(several), records_(std::make_unique<Workspace>()) {}

    FileWork run() {
        try {
            work();
        } catch (const std::exception& e) {
            // Memory ran out: nothing has been written.
            fail(1, e.what());
        }
        return std::move(w_);
    }

  private:
    void fail(int status, const std::string& message) {
        w_.status = status;
        w_.error = message;
        w_.messages += std::string(Program) + ": " + message + "\n";
        w_.report.clear();
        w_.outputs.reset();
    }
    void note(const std::string& message) {
        w_.messages += std::string(Program) + ": " + message + "\n";
    }

    // The file read, its masks and regional set; false when it failed.
    bool read() {
        ModelTable& table = records_->table;
        if (o_.data) {
            const DataReading reading = readData(file_, o_.columns, *records_);
            if (!reading.read) {
                fail(2, reading.message);
                return false;
            }
            for (const std::string& n : reading.notes) note(n);
        } else {
            const ModelReading reading = readModel(file_, *records_);
            if (!reading.read) {
                fail(2, reading.message);
                return false;
            }
            if (reading.asteriskRow > 0) {
                w_.messages += asteriskReadWarning(Program, file_, reading.asteriskRow);
            }
        }
        loaded_ = std::make_unique<ModelState>(ModelState{table, records_->curve});
        for (const int point : o_.masks) {
            if (point > records_->profile.pointCount) {
                fail(2, "--mask " + std::to_string(point) + ": " + file_ + "'s profile has " +
                            std::to_string(records_->profile.pointCount) + " points");
                return false;
            }
            table.masked[static_cast<std::size_t>(point - 1)] = true;
        }
        if (!o_.regional || table.regional.on) return true;
        if (o_.data) {
            // Found with the bodies, about the middle of the profile as B puts it.
            const ProfileData& p = records_->profile;
            const auto last = static_cast<std::size_t>(p.pointCount - 1);
            table.regional.on = true;
            table.regional.centreX =
                regionalLineValue((widen(p.x[0]) + widen(p.x[last])) / 2.0).value_or(0.0f);
            return true;
        }
        // A regional added as the B key adds it: the line through the residuals.
        const std::optional<RegionalStart> start =
            regionalThroughResiduals(records_->profile, table, records_->curve);
        if (!start) {
            fail(1, file_ + ": cannot add a regional: no point counts in the misfit");
            return false;
        }
        table.regional = start->regional;
        if (start->gradientHeld) {
            note("the profile's points lie at one x: the regional's gradient is 0 and held");
        }
        return true;
    }

    void searched(const ModelSearchResult& s) {
        search_ = SearchFacts{s.evaluations, s.limitReached};
        if (s.limitReached) {
            heading_.notes.push_back(
                "the search reached its limit of work for so large a table: the result is the "
                "best it found");
        }
    }

    // The fit: a refinement, a search of the rows, a search from the data or a comparison.
    bool fit() {
        const ProfileData& profile = records_->profile;
        ModelTable& table = records_->table;
        ModelSearchOptions search;
        search.seed = o_.seed;
        if (o_.compare) {
            compared_ = compareModels(profile, table, search);
            if (compared_.empty()) {
                // Every model fails alike: say why the sphere's search could not run.
                const BodyModel sphere = BodyModel::Sphere;
                const ModelSearchResult s =
                    searchModel(profile, table, std::span<const BodyModel>(&sphere, 1), search);
                fail(1, file_ + ": cannot search: " +
                            (s.outcome == ModelSearchOutcome::Searched
                                 ? std::string("no model lowers the RMS")
                                 : whyNotRefined(s.result, profile, records_->curve)));
                return false;
            }
            result_ = std::make_unique<RefineResult>(compared_.front().search.result);
            searched(compared_.front().search);
            heading_.startsGiven = false;
            return true;
        }
        if (o_.data || o_.search) {
            const ModelSearchResult s = searchModel(
                profile, table,
                o_.data ? std::span<const BodyModel>(o_.bodies) : std::span<const BodyModel>(),
                search);
            if (s.outcome != ModelSearchOutcome::Searched) {
                fail(1, file_ + ": cannot search: " +
                            (s.outcome == ModelSearchOutcome::TooManyBodies
                                 ? std::string("more bodies than the table holds")
                                 : whyNotRefined(s.result, profile, records_->curve)));
                return false;
            }
            if (o_.data && !s.result.changed()) {
                fail(1, file_ + ": found nothing: no bodies fit better than none");
                return false;
            }
            result_ = std::make_unique<RefineResult>(s.result);
            searched(s);
            heading_.startsGiven = !o_.data;
            return true;
        }
        RefineOptions refine;
        if (const std::optional<std::string> bad = holdFixed(o_.fixed, table, refine.fixed)) {
            fail(2, *bad);
            return false;
        }
        // The model as read is what Model input leaves as the bottom of the kept states: the
        // curve from which a sheet's unknown H is estimated.
        refine.loaded = loaded_.get();
        result_ = std::make_unique<RefineResult>(
            refineModel(profile, records_->table, records_->curve, refine));
        if (!refinementRan(*result_)) {
            fail(1, file_ + ": cannot refine: " +
                        whyNotRefined(*result_, profile, records_->curve));
            return false;
        }
        return true;
    }

    void work() {
        if (!read() || !fit()) return;
        const RefineResult& r = *result_;
        const ProfileData& profile = records_->profile;
        if (o_.mcmc > 0) {
            PosteriorSettings settings;
            settings.samples = o_.mcmc;
            settings.seed = o_.seed;
            posterior_ = std::make_unique<Posterior>(samplePosterior(profile, r, settings));
            if (!posterior_->refusal.empty()) {
                fail(1, file_ + ": cannot sample the posterior: " +
                            std::string(posterior_->refusal));
                return;
            }
        }

        // The outputs are staged first and put in place only once the report has reached
        // the standard output: a run that fails writes nothing.
        std::vector<OutputFile> files;
        if (const std::optional<std::string> out = outputOf(o_, file_)) {
            files.push_back({*out, formatModelFile(r.table, profile, r.curve)});
            w_.output = *out;
            if (const int row = firstRowWithTooWideField(r.table); row > 0) {
                w_.wideFieldWarning = asteriskWrittenWarning(Program, *out, row);
            }
        }
        if (o_.samples) files.push_back({*o_.samples, samplesCsv(*posterior_)});
        if (!files.empty()) {
            w_.outputs = std::make_unique<StagedOutputs>();
            if (const std::optional<OutputFailure> failure = w_.outputs->stage(files)) {
                fail(1, "cannot write " + failure->name + ": " + failure->why);
                return;
            }
        }
        w_.report = o_.json ? json() : text();
    }

    std::string json() {
        const RefineResult& r = *result_;
        for (const std::string& n : refinementNotes(r)) note(n);
        for (const std::string& n : heading_.notes) note(n);
        for (const std::string& warning : correlationWarnings(r)) note(warning);
        std::string object = "{";
        if (several_) object += "\"file\": " + jsonString(file_) + ", ";
        object += fitJsonFields(r);
        if (search_) {
            object += ", \"search\": {\"seed\": " + std::to_string(o_.seed) +
                      ", \"trials\": " + std::to_string(search_->trials) +
                      ", \"limit_reached\": " + (search_->limitReached ? "true" : "false") + "}";
        }
        if (!compared_.empty()) object += ", \"compare\": " + comparisonJson(compared_);
        if (posterior_) object += ", \"mcmc\": " + posteriorJson(*posterior_);
        return object + "}\n";
    }

    std::string text() {
        const RefineResult& r = *result_;
        if (search_) heading_.searchTrials = search_->trials;
        std::string out;
        if (!compared_.empty()) {
            out += file_ + ": one sphere, one cylinder and one sheet ranked by BIC, N = " +
                   std::to_string(r.after.count) + " points\n\n" + comparisonReport(compared_) +
                   "\n";
        }
        out += fitReport(r, file_, heading_);
        if (posterior_) out += "\n" + posteriorReport(*posterior_, r.table);
        if (!w_.output.empty()) {
            out += "\n" +
                   std::string(r.changed() ? o_.data || o_.compare ? "The model found is written to "
                                                                   : "The refined model is written to "
                                           : "The model is written unchanged to ") +
                   w_.output + ".\n";
        }
        if (o_.samples) out += "The samples are written to " + *o_.samples + ".\n";
        return out;
    }

    struct SearchFacts {
        std::size_t trials = 0;
        bool limitReached = false;
    };

    const Options& o_;
    const std::string& file_;
    bool several_;
    std::unique_ptr<Workspace> records_;
    std::unique_ptr<ModelState> loaded_;
    std::unique_ptr<RefineResult> result_;
    std::vector<ComparedModel> compared_;
    std::unique_ptr<Posterior> posterior_;
    std::optional<SearchFacts> search_;
    ReportHeading heading_;
    FileWork w_;
};

// Writes one file's report and messages, then puts its outputs in place; its exit status.
int emit(FileWork& w, const Options& o, const std::string& file, bool several, bool first,
         std::ostream& out, std::ostream& err) {
    err << w.messages;
    if (w.status != 0 && o.json && several) {
        out << "{\"file\": " << jsonString(file) << ", \"status\": " << w.status
            << ", \"error\": " << jsonString(w.error) << "}\n";
    }
    if (w.status == 0) out << (several && !o.json && !first ? "\n" : "") << w.report;
    out.flush();
    if (!out) {
        err << Program << ": cannot write the standard output\n";
        return 1;
    }
    if (w.status != 0 || !w.outputs) return w.status;
    if (const std::optional<OutputFailure> failure = w.outputs->commit()) {
        err << Program << ": cannot write " << failure->name << ": " << failure->why << "\n";
        return 1;
    }
    err << w.wideFieldWarning;
    return 0;
}

unsigned defaultJobs() {
#ifdef __EMSCRIPTEN__
    return 1;  // the page has no threads
#else
    return std::max(1u, std::thread::hardware_concurrency());
#endif
}

int run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    Options options;
    CommandLine line;
    if (const std::optional<std::string> bad = parse(args, options, line)) {
        return usageError(err, Program, *bad);
    }
    if (line.help) {
        out << Help;
        return 0;
    }
    if (line.version) {
        out << versionLine(Program, KORVELAN_VERSION);
        return 0;
    }

    const std::size_t n = options.files.size();
    const bool several = n > 1;
    const auto job = [&](std::size_t i) {
        return FileJob(options, options.files[i], several).run();
    };
    int status = 0;
    bool outputLost = false;
    const auto emitted = [&](FileWork& w, std::size_t i) {
        if (outputLost) return;
        const int s = emit(w, options, options.files[i], several, i == 0, out, err);
        status = std::max(status, s);
        outputLost = !out;
    };
    unsigned jobs = std::min<unsigned>(options.jobs.value_or(defaultJobs()),
                                       static_cast<unsigned>(std::min<std::size_t>(n, MostJobs)));
#ifdef __EMSCRIPTEN__
    jobs = 1;
#endif
    if (jobs <= 1) {
        for (std::size_t i = 0; i < n && !outputLost; ++i) {
            FileWork w = job(i);
            emitted(w, i);
        }
        return status;
    }
#ifndef __EMSCRIPTEN__
    // The workers take the files in turn; the reports are written in the order named, each as
    // soon as its file and every one before it are done.
    std::vector<std::optional<FileWork>> done(n);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    const auto worker = [&] {
        for (std::size_t i; !stop && (i = next++) < n;) {
            FileWork w = job(i);
            const std::lock_guard<std::mutex> lock(mutex);
            done[i] = std::move(w);
            ready.notify_all();
        }
    };
    std::vector<std::thread> threads;
    try {
        for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(worker);
    } catch (const std::system_error&) {
        // No more threads to be had: those started do the work.
        if (threads.empty()) worker();
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return done[i].has_value(); });
        FileWork w = std::move(*done[i]);
        done[i].reset();
        lock.unlock();
        emitted(w, i);
        if (outputLost) stop = true;
    }
    for (std::thread& t : threads) t.join();
#endif
    return status;
}

}  // namespace

int korvelan::fitCommand(std::span<const std::string_view> args, std::ostream& out,
                         std::ostream& err) {
    try {
        return run(args, out, err);
    } catch (const std::exception& e) {
        // Memory ran out: nothing has been written.
        err << Program << ": " << e.what() << "\n";
        return 1;
    }
}

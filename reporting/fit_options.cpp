// korvelan-fit's command line: the help text, the options it knows, and their values read
// and checked together.

#include "reporting/fit_options.h"

#include <filesystem>
#include <limits>
#include <set>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include <unistd.h>
#endif

namespace korvelan::reporting {

namespace fs = std::filesystem;

// The manual page is made from it (help2man), so its layout follows help2man's reading:
// usage lines, option lines starting with "-", headings ending in ':' as sections, tagged
// paragraphs aligned at column 25.
const char* const FitHelp =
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
    "                         (at most its first 100000 points; its columns by --columns or\n"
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
    "  ...], \"regional\": {\"xc\": ..., \"level\": ..., \"gradient\": ..., \"sd\": {\"level\": "
    "...,\n"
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

// Where a file's result goes: -o's name, DIR/NAME with --out-dir, or nowhere.
std::optional<std::string> outputOf(const FitOptions& o, const std::string& file) {
    if (o.output) return o.output;
    if (!o.outDir) return std::nullopt;
    fs::path name = fs::path(file).filename();
    if (o.data) name.replace_extension(".MOD");
    return (fs::path(*o.outDir) / name).string();
}

namespace {

// Most samples of the posterior: the chain would not fit in memory beyond.
constexpr unsigned long long MostSamples = 10'000'000;

constexpr KnownOption KnownOptions[] = {
    {"--output", "-o", OptionKind::FileName}, {"--out-dir", "", OptionKind::FileName},
    {"--fix", "", OptionKind::Text, true},    {"--mask", "", OptionKind::Text, true},
    {"--regional", "", OptionKind::Flag},     {"--search", "", OptionKind::Flag},
    {"--data", "", OptionKind::Flag},         {"--bodies", "", OptionKind::Text},
    {"--columns", "", OptionKind::Text},      {"--compare", "", OptionKind::Flag},
    {"--mcmc", "", OptionKind::Text},         {"--samples", "", OptionKind::FileName},
    {"--seed", "", OptionKind::Text},         {"--jobs", "-j", OptionKind::Text},
    {"--json", "", OptionKind::Flag},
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

// The values of the options given, each read as its option asks; the message of a bad one.
std::optional<std::string> readValues(const CommandLine& line, FitOptions& o) {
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
        const std::optional<unsigned long long> j = countValue(*jobs, 1, MostFitJobs);
        if (!j) {
            return "-j needs a number of files from 1 to " + std::to_string(MostFitJobs) +
                   ", not '" + *jobs + "'";
        }
        o.jobs = static_cast<unsigned>(*j);
    }
    o.files = line.operands;
    return std::nullopt;
}

// The options that go together, and the files they need; the message of a pair that does
// not.
std::optional<std::string> combinationError(const CommandLine& line, const FitOptions& o) {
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
        return std::string(
            "--fix holds values a search does not start from: not with --search "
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
    return std::nullopt;
}

// No file is written over a file read, and no name is written twice; the message of an
// output that would be.
std::optional<std::string> outputClash(const FitOptions& o) {
    if (!o.output && !o.outDir && !o.samples) return std::nullopt;
    std::set<fs::path> read, written;
    for (const std::string& file : o.files) read.insert(resolvedName(file));
    const std::string kind = o.data ? "data file" : "model file";
    const std::string isRead = o.files.size() > 1
                                   ? " is one of the " + kind + "s, which are never written"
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

}  // namespace

std::optional<std::string> parseFitOptions(std::span<const std::string_view> args, FitOptions& o,
                                           CommandLine& line) {
    if (std::optional<std::string> bad = parseCommandLine(args, KnownOptions, line)) return bad;
    if (line.help || line.version) return std::nullopt;
    if (std::optional<std::string> bad = readValues(line, o)) return bad;
    if (std::optional<std::string> bad = combinationError(line, o)) return bad;
    return outputClash(o);
}

}  // namespace korvelan::reporting

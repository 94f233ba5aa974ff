// korvelan-fit's command line: the help text, the options it knows, and their values read
// and checked together.

#include "reporting/fit_options.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include <unistd.h>
#endif

#include "formats/utf8.h"
#include "inference/model_comparison.h"
#include "inference/posterior.h"

namespace korvelan::reporting {

namespace fs = std::filesystem;

// The manual page is made from it (help2man), so its layout follows help2man's reading:
// usage lines, option lines starting with "-", headings ending in ':' as sections, tagged
// paragraphs aligned at column 25.
const char* const FitHelp =
    "Usage: korvelan-fit [OPTION]... MODEL.MOD...\n"
    "  or:  korvelan-fit --data --bodies LIST [OPTION]... DATA...\n"
    "  or:  korvelan-fit --data --compare [--max-bodies K] [OPTION]... DATA...\n"
    "  or:  korvelan-fit --plan PLAN.csv [-j N] [--out-dir DIR] [--json] [--no-progress]\n"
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
    "when, rounded to single precision, it has a lower RMS than the start. A\n"
    "sheet whose H is not in the file has it estimated from the file's curve first.\n"
    "Options may stand before or after the files, as --opt VALUE or --opt=VALUE. Several\n"
    "files are handled each in turn, each report headed by its file's name; a data file\n"
    "of several survey lines is a profile per line (see Survey lines).\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.MOD   write the refined model (its bodies, the same profile, the\n"
    "                         curve computed again and the #H, #R and #X lines) as Model\n"
    "                         saving writes it; an existing file is replaced only once\n"
    "                         the new one is complete and the report has been written,\n"
    "                         and nothing is written when the model cannot be refined or\n"
    "                         the report cannot be written; only with one file\n"
    "  --out-dir DIR          write each file's result as DIR/NAME, NAME the file's own\n"
    "                         name (a data file's with .MOD for its extension; a survey\n"
    "                         line's STEM_VALUE.MOD, a plan's row of a file that other\n"
    "                         rows name too STEM_rROW.MOD), as -o writes it; DIR must\n"
    "                         be a folder that may be written\n"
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
    "  --level                as --regional, but a level alone: the regional's gradient\n"
    "                         is 0 and held (a model's own regional keeps its gradient,\n"
    "                         held); not with --regional\n"
    "  --mask LIST            leave these points out of the misfit besides the model's own\n"
    "                         #X lines: a comma-separated list of point numbers from 1;\n"
    "                         may be given more than once; auto (with --robust) masks\n"
    "                         the suspect points of the robust fit and fits again\n"
    "  --robust               minimise Huber's loss in place of the sum of squares, so\n"
    "                         that spikes pull on the fit little, and list the suspect\n"
    "                         points (see Robust)\n"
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
    "                         or names of the header, matched ignoring case); three\n"
    "                         columns E,N,V give the easting, the northing and V, x\n"
    "                         then the distance along the line through the stations\n"
    "  --line NAME[=VALUE]    with --data, the column NAME (a number from 1 or a header\n"
    "                         name) says which survey line each point belongs to: each\n"
    "                         line is a profile of its own, or with VALUE that line\n"
    "                         alone (see Survey lines)\n"
    "  --compare              with --data and without --bodies, find one sphere, one\n"
    "                         cylinder and one sheet in turn and rank them by BIC with\n"
    "                         the model of no body (see Compare); the best is the result\n"
    "  --max-bodies K         with --compare, rank every set of 1 to K bodies (K from 1\n"
    "                         to 4, default 1) of the three models\n"
    "  --mcmc N|auto          after the fit, draw N samples of the posterior of its free\n"
    "                         parameters (see Posterior), N from 1000 to 10000000, or\n"
    "                         with auto as many as it takes to converge\n"
    "  --samples FILE.csv     with --mcmc, write the samples: a header line naming each\n"
    "                         parameter (x0_1, M_1, ..., level, gradient), then a line per\n"
    "                         sample; only with one file\n"
    "  --seed S               the seed of the search and of the sampler (default 1): the\n"
    "                         same seed gives the same numbers\n"
    "  --plan PLAN.csv        fit the data files a plan names, each with the options of\n"
    "                         its row (see Plans); with -j, --out-dir, --json\n"
    "                         and --no-progress only\n"
    "  -j, --jobs N           work on N files (survey lines, plan rows) at once (default:\n"
    "                         the processors available); the reports still come in the\n"
    "                         order named; one file alone has them for its comparison's\n"
    "                         models\n"
    "  --json                 print one JSON object per file instead of the table (see\n"
    "                         JSON)\n"
    "  --no-progress          write no progress line: without it, when the standard error\n"
    "                         is a terminal and the work lasts more than half a second,\n"
    "                         a line there says how many files (or for one file's\n"
    "                         --mcmc, samples) are done, the time taken and the time\n"
    "                         left, redrawn in place and cleared at the end\n"
    "  --                     end the options: a file after it may begin with '-'\n"
    "  -h, --help             print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "Survey lines:\n"
    "  A header column named like line, profile, profil, linie or traverse (or the one\n"
    "  --line names) says which survey line each point belongs to; its values are compared\n"
    "  as trimmed text. Each line is a profile of its own, its walking direction, offset and\n"
    "  coordinates taken alone, fitted as a job of its own, reported with its file and line\n"
    "  in the order the lines first appear, and written by --out-dir as STEM_VALUE.MOD\n"
    "  (each character of VALUE that is not an ASCII letter, a digit, '-' or '_' as '_');\n"
    "  two lines giving one name, or -o or --samples with a file of several lines, refuse\n"
    "  the run before anything is done. A file without such a column is one profile.\n"
    "\n"
    "Plans:\n"
    "  A plan is a CSV file (RFC 4180: commas between the fields, double quotes around a\n"
    "  field holding a comma, a quote or a line end) whose header names the column file (a\n"
    "  data file, relative to the plan's folder) and any of bodies, compare, max_bodies,\n"
    "  columns, line, regional, level, mask and robust, in any order and case: the options\n"
    "  of those names for that row's file (max_bodies for --max-bodies), yes or no for a\n"
    "  flag, an empty field giving none; a column of an option this korvelan-fit lacks must\n"
    "  be empty. Every row needs bodies or compare set to yes. The rows (from 1 after the\n"
    "  header, blank rows not counted) run on the -j workers at once, are reported in\n"
    "  plan order, and a row that cannot run (a missing file, a bad value) is its own\n"
    "  error while the others run.\n"
    "\n"
    "Bounds:\n"
    "  With L the length of the profile (its largest x less its smallest, 1 m when they\n"
    "  are equal), x0 stays within L of the profile's points, h within [L/10000, 10 L], a\n"
    "  sheet's H within [h + L/10000, h + 20 L], the angle within 360 degrees of its start\n"
    "  and M within [-10^9, 10^9] mV; a search keeps a sphere's or cylinder's M within\n"
    "  [0, 10^9] and its angle within [0, 360.46] (one turn with 3.14 for pi), a sheet's\n"
    "  angle within 180 degrees of the row's (180 for --data); whatever the model file's\n"
    "  9-column fields can show (a row they cannot hold gets a #V line). A start outside\n"
    "  them is moved onto them; a held value outside them is refused. Held values keep\n"
    "  their bits.\n"
    "\n"
    "Search:\n"
    "  The moments, a sphere's or cylinder's angle with its moment, and the regional's\n"
    "  level and gradient enter the model linearly: for every trial of the other\n"
    "  parameters (each body's x0 and h, a sheet's H and the x of its lower edge) they are\n"
    "  solved by linear least squares. Differential evolution searches those others within\n"
    "  the bounds, starting also from the profile's characteristic points (its largest\n"
    "  departures) and, with --search, from the rows; the best candidates are then refined\n"
    "  as F refines, bodies of two models trying each other's places. The result is rounded\n"
    "  to single precision. The search is deterministic for its seed; a large\n"
    "  table on a long profile stops at a limit of work, and a note says so.\n"
    "\n"
    "Compare:\n"
    "  For N points and a model of P free parameters whose residuals' squares sum to RSS:\n"
    "  AIC = N ln(RSS/N) + 2P and BIC = N ln(RSS/N) + P ln N. The models are NONE, the\n"
    "  background alone (V = 0 and P = 0 without --regional or --level, else the regional\n"
    "  fitted alone), and each set of 1 to K bodies (K of --max-bodies: 3 models for 1, 9\n"
    "  for 2, 19 for 3, 34 for 4), each found by a search with the same background; ties\n"
    "  go to the lower P, then to the order listed. The table gives each model's RMS, P,\n"
    "  AIC, BIC, its BIC less the best's and its marks, best first: \"at bound\" for a\n"
    "  parameter on its bound, \"degenerate\" for two parameters correlated beyond 0.99 in\n"
    "  magnitude or an M, h or H whose standard error exceeds its value. The verdict\n"
    "  follows: the best over the runner-up by their difference of BIC, as Kass and\n"
    "  Raftery word it: below 2 no evidence worth more than a bare mention, 2 to 6\n"
    "  positive, 6 to 10 strong, 10 or more very strong; then the marks of the best in\n"
    "  words, and the best's report. When the best has no body, -o writes nothing and\n"
    "  --mcmc samples nothing.\n"
    "\n"
    "Robust:\n"
    "  With --robust the fit (a refinement, a search, each model of --compare) minimises\n"
    "  sum rho(r / s) s^2, Huber's loss: rho(u) = u^2 / 2 for |u| <= 1.345, 1.345 |u| -\n"
    "  1.345^2 / 2 beyond, s = 1.4826 median |r - median r| over the points that count.\n"
    "  The fit and s are taken again in turn until s changes by less than 1e-6 of itself,\n"
    "  at most 20 times; a result is taken when its loss at the start's s is lower. The\n"
    "  standard errors are Huber's sandwich, BIC uses 2 sum rho(r / s) s^2 in place of\n"
    "  RSS, and the posterior Student's t errors of 4 degrees of freedom and scale s. The\n"
    "  RMS before and after stay those of every point that counts. The points that count\n"
    "  whose residual exceeds 4 s are suspect: the report lists them (JSON \"suspect\", with\n"
    "  s as \"robust_scale\"), and --mask auto masks them and fits robustly once more (JSON\n"
    "  \"masked_auto\"; -o writes their #X lines).\n"
    "\n"
    "Posterior:\n"
    "  The affine-invariant ensemble sampler (Goodman and Weare's stretch move) with\n"
    "  Gaussian errors of sigma^2 = sum r^2 / (N - P) from the fit's residuals, and priors\n"
    "  uniform within the bounds, each sphere's and cylinder's M keeping the sign of the\n"
    "  fit's and its angle within 180 degrees of the fit's, a sheet's angle within one\n"
    "  period of its tangent; the regional's level and gradient unbounded. At least 32\n"
    "  walkers (more than twice the free parameters) start in a small ball around the fit\n"
    "  and take 500 steps of burn-in before the chain is kept. The report gives for every\n"
    "  free parameter its median and its 2.5, 16, 84 and 97.5 percentiles, its integrated\n"
    "  autocorrelation time tau (Sokal's window) and its effective samples (samples /\n"
    "  tau), the acceptance fraction and the longest tau. A line says whether the chain\n"
    "  converged: each walker's kept steps more than 50 tau of every parameter; a warning\n"
    "  names the parameters of one that did not, whose percentiles are not to be trusted.\n"
    "  --mcmc auto starts with 10000 samples (whole steps of the walkers) and adds 10 %\n"
    "  at each check until every chain is longer than 50 tau and no tau changed by 1 % or\n"
    "  more since the last check, or until min(10000000, 2^30 / (8 P)) samples for P free\n"
    "  parameters, or 10^10 evaluations of a body at a point. A warning names each\n"
    "  parameter whose 2.5 or 97.5 % point lies within a thousandth of its bounds' range\n"
    "  from one of them (on a log scale for h and H): values beyond were not sampled. A\n"
    "  chain of more than 2^30 bytes (N x P x 8) is refused before any work (status 2).\n"
    "  --samples is tried for writing (a temporary file beside it) before the work, and\n"
    "  written only once the chain is complete.\n"
    "\n"
    "Report:\n"
    "  A heading with the solver's steps and N, the profile's points that count in the\n"
    "  misfit, the RMS misfit before and after in mV, then a table with a line for each\n"
    "  parameter of each row: the row, the body, the parameter, its start, its refined\n"
    "  value and its standard error, and for a regional the lines of its level (mV) and\n"
    "  gradient (mV per metre) as row \"-\", body \"regional\". The refined values are\n"
    "  those the refined rows hold, single-precision reals (a row whose values its\n"
    "  fields cannot show gets a #V line in the model file), shown in their shortest exact\n"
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
    "  before is that of no body. A profile measured along a survey line (from the\n"
    "  stations' coordinates, or a model file's #L line) adds a table of each body's x0\n"
    "  and the regional's centre with their eastings and northings, and says how far the\n"
    "  farthest station lies from the line; beyond 5 % of its length a warning says the\n"
    "  line is not straight. One measured from an offset (positions beyond what the\n"
    "  model file's fields hold, or its #O line) adds their positions. Every note and\n"
    "  warning is headed by its file (and survey line), as the heading is.\n"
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
    "  ..., \"p\": ..., \"aic\": ..., \"bic\": ..., \"delta_bic\": ..., \"bodies\": [...],\n"
    "  \"at_bound\": [\"1:h\", ...], \"degenerate\": [{\"row\": 1, \"param\": \"H\"}, {\"pair\":\n"
    "  [\"1:M\", \"1:h\"], \"r\": -0.995}, ...]}, ...], best first (\"model\" is \"NONE\" or\n"
    "  the models joined by + in table order, \"SPHERE+SHEET\"), and \"verdict\": {\"best\":\n"
    "  ..., \"runner_up\": ..., \"delta_bic\": x, \"evidence\": \"none\" | \"positive\" |\n"
    "  \"strong\" | \"very strong\"};\n"
    "  with --mcmc it adds \"mcmc\": {\"samples\": N, \"walkers\": W, \"burn_in\": B,\n"
    "  \"steps\": S, \"acceptance\": f, \"autocorrelation\": tau, \"converged\": true,\n"
    "  \"stopped\": \"converged\" (or \"limit\"; with auto only), \"rows\": [{\"row\": 1, \"x0\":\n"
    "  {\"median\": ..., \"p2.5\": ..., \"p16\": ..., \"p84\": ..., \"p97.5\": ...}, ...,\n"
    "  \"at_bound\": [...]}, ...], \"regional\":\n"
    "  {\"level\": {...}, \"gradient\": {...}}, \"tau\": {\"rows\": [{\"row\": 1, \"x0\": tau,\n"
    "  ...}], \"regional\": {...}}, \"ess\": {...}} (each free parameter). With a survey line\n"
    "  each body and the regional add \"easting\" and \"northing\", and the object\n"
    "  \"survey_line\": {\"easting\": E0, \"northing\": N0, \"azimuth\": a, \"length\": L,\n"
    "  \"farthest_from_line\": d} (the last two for a data file's stations); with an offset\n"
    "  each body adds \"x0_abs\" and the object \"x_offset\"; a data file of more points than\n"
    "  the profile holds adds \"points_dropped\": n. Every object ends with \"warnings\": [...],\n"
    "  the notes and warnings of its report without their heading. With several files,\n"
    "  survey lines or a plan each object begins with \"plan_row\": ROW (a plan's), \"file\":\n"
    "  NAME, \"file_hex\" (the name's bytes in hexadecimal, where it is not well-formed\n"
    "  UTF-8, each such byte then U+FFFD in NAME) and \"line\": VALUE (a survey line's), and\n"
    "  one that fails gives {\"file\": NAME, \"status\": s, \"error\": \"...\", \"warnings\":\n"
    "  [...]}. The notes and warnings of the report also go to standard error.\n"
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
    "                         its profile, or --mcmc asking for a chain of more than\n"
    "                         2^30 bytes), or a model or data file that is missing,\n"
    "                         unreadable or damaged\n"
    "  With several files, the highest of the files'. A standard output that cannot be\n"
    "  written ends the run at once with status 1.\n"
    "\n"
    "Examples:\n"
    "  $ korvelan-fit BODIES.MOD\n"
    "  $ korvelan-fit BODIES.MOD --fix angle,3:H -o BODIES-FIT.MOD\n"
    "  $ korvelan-fit line7.mod --json > line7.json\n"
    "  $ korvelan-fit SURVEY.MOD --regional --mask 31,72 -o SURVEY-FIT.MOD\n"
    "  $ korvelan-fit --data --bodies sphere SPHERE.DAT -o SPHERE.MOD --mcmc 100000\n"
    "  $ korvelan-fit --data --compare CYLINDER.DAT\n"
    "  $ korvelan-fit --data --compare --max-bodies 3 --level BODIES.DAT\n"
    "  $ korvelan-fit --data --bodies sphere,sheet --json --out-dir fitted lines/*.DAT\n"
    "  $ korvelan-fit --data --bodies sheet --line Profil=P2 LINES.CSV\n"
    "  $ korvelan-fit --plan survey/plan.csv --json --out-dir fitted\n";

namespace {

// A survey line's value as a part of a file name: ASCII letters, digits, '-' and '_' as they
// are, any other character (a well-formed UTF-8 sequence, or a stray byte) one '_'.
std::string fileNamePart(std::string_view value) {
    // The result has one character for each character of the value, so "Nord 2" gives "Nord_2" and
    // an empty value gives an empty part. Different values can meet in one result: "P 2" and "P/2"
    // both give "P_2". Nothing is done about that here; outputClash finds such pairs when it
    // compares the names planned.
    std::string part;
    for (std::size_t i = 0; i < value.size();) {
        // The ranges are written out, not asked of isalnum, so the locale has no say in which
        // letters are kept. The bytes of a multi-byte UTF-8 character lie outside these ranges
        // whether char is signed or not, so they are never copied into a file name.
        const char c = value[i];
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        // One character is added per pass, while the step below moves over the whole sequence. A
        // letter of two bytes therefore becomes one '_' and not two.
        part += kept ? c : '_';
        // The step is at least 1, so that a length of 0 for a byte that begins no well-formed
        // sequence cannot hold the loop on the same place for ever.
        i += std::max<std::size_t>(1, utf8SequenceLength(value, i));
    }
    return part;
}

}  // namespace

// Works out where the model fitted from `file` is written, or nothing when neither -o nor
// --out-dir asks for it. No disk is touched: the name is put together from text. A planRow of 0 or
// less adds no row to the name, so the caller decides which rows need telling apart. With --data,
// --out-dir fitted, file "lines/a.DAT", row 3 and line "P 2", the name is "fitted/a_r3_P_2.MOD".
std::optional<std::string> outputOf(const FitOptions& o, const std::string& file, int planRow,
                                    const std::optional<std::string>& line) {
    // The name given with -o is used as typed, and neither row nor line is worked into it. Two
    // survey lines of one file would so get one name, which outputClash reports when it is given
    // both.
    if (o.output) return o.output;
    if (!o.outDir) return std::nullopt;
    // The folder of the input is dropped, so "a/x.DAT" and "b/x.DAT" both aim at the same name in
    // the output folder. Keeping them apart is not tried here; outputClash refuses the pair.
    fs::path name = fs::path(file).filename();
    // A model file keeps its whole name, extension included, and planRow and line are not looked
    // at for it. Names are rebuilt for data files alone.
    if (o.data) {
        // stem() takes off the last extension and no more: "line.7.DAT" gives "line.7". The row
        // goes in before the line, so the order of the parts is the same in each name.
        std::string stem = name.stem().string();
        if (planRow > 0) stem += "_r" + std::to_string(planRow);
        if (line) stem += "_" + fileNamePart(*line);
        // The extension is added as text. replace_extension would take the last dot of the stem
        // for the start of an extension, and "line.7" would become "line.MOD", losing the 7 that
        // may be all that tells two files apart.
        name = stem + ".MOD";
    }
    return (fs::path(*o.outDir) / name).string();
}

namespace {

// The fewest and most samples of the posterior: fewer say nothing of it, and beyond the most
// the chain would not fit in memory.
constexpr unsigned long long FewestSamples = 1'000;
// The qualified name is needed: from its own declaration on, a bare MostSamples would mean the
// constant being defined here, not the one of the outer namespace. Taking the limit from there
// keeps the command line and the sampler's header on one number.
constexpr unsigned long long MostSamples = korvelan::MostSamples;

// parseCommandLine recognises options by this table, and fitOptionKnown answers from it. The
// entries that end in true, --fix and --mask, are the ones readValues collects with all(), as they
// may be given more than once. A new option needs its entry here, a line in readValues that stores
// it, its rules in combinationError and its text in FitHelp; it also needs a place in PlanOptions
// if it may stand beside --plan.
constexpr KnownOption KnownOptions[] = {
    {"--output", "-o", OptionKind::FileName}, {"--out-dir", "", OptionKind::FileName},
    {"--fix", "", OptionKind::Text, true},    {"--mask", "", OptionKind::Text, true},
    {"--regional", "", OptionKind::Flag},     {"--search", "", OptionKind::Flag},
    {"--data", "", OptionKind::Flag},         {"--bodies", "", OptionKind::Text},
    {"--columns", "", OptionKind::Text},      {"--compare", "", OptionKind::Flag},
    {"--mcmc", "", OptionKind::Text},         {"--samples", "", OptionKind::FileName},
    {"--seed", "", OptionKind::Text},         {"--jobs", "-j", OptionKind::Text},
    {"--json", "", OptionKind::Flag},         {"--line", "", OptionKind::Text},
    {"--plan", "", OptionKind::FileName},     {"--level", "", OptionKind::Flag},
    {"--max-bodies", "", OptionKind::Text},   {"--no-progress", "", OptionKind::Flag},
    {"--robust", "", OptionKind::Flag},
};

// The options that go with --plan, whose rows give the others.
constexpr std::string_view PlanOptions[] = {"--plan", "--jobs", "--out-dir", "--json",
                                            "--no-progress"};

// Reads a comma-separated --mask list of point numbers (1-based; blanks around an entry are
// allowed). The message of a bad list, or nothing.
std::optional<std::string> parseMaskList(std::string_view list, std::vector<int>& points,
                                         bool& automatic) {
    // Points are added to what is there already, so several --mask options build one list. A
    // number given twice is kept twice. When an entry is bad the points before it have been added
    // already, so after a message the list is not to be used.
    for (const std::string_view entry : listEntries(list)) {
        // The word is matched exactly, in lower case, and may stand among numbers: "auto,31" sets
        // the flag and also masks point 31. It must be tested before the number is read, or it
        // would be refused as a bad point.
        if (entry == "auto") {
            automatic = true;
            continue;
        }
        // The limit is the most points a profile can hold, not the number in the profile at hand,
        // as no file has been read at this stage. A number that passes here can still lie beyond
        // the end of the actual profile.
        const std::optional<unsigned long long> point = countValue(entry, 1, MaxPoints);
        if (!point) {
            return "--mask: '" + std::string(entry) + "' is not a point number (1 to " +
                   std::to_string(MaxPoints) + ")";
        }
        // The number is kept as typed, counted from 1; whoever indexes an array with it has to
        // take 1 off.
        points.push_back(static_cast<int>(*point));
    }
    return std::nullopt;
}

// Reads a --bodies list: sphere, cylinder and sheet, in any case, comma-separated.
std::optional<std::string> parseBodyList(std::string_view list, std::vector<BodyModel>& bodies) {
    // A list of nothing but blanks and commas, or an empty one, is refused here because
    // combinationError asks whether --bodies was given, not whether it named a body. Without this
    // test a run could go on with no bodies to find.
    if (list.find_first_not_of(" ,") == std::string_view::npos) {
        return std::string("--bodies needs a list of bodies (sphere, cylinder, sheet)");
    }
    for (const std::string_view entry : listEntries(list)) {
        std::string name(entry);
        // Works on a copy, so that the message below can quote the entry as it was typed. Just a
        // to z are changed, without the locale: for 'h', 104 - 97 + 65 = 72, which is 'H'. "Sheet"
        // so becomes "SHEET", the form in which it is compared with bodyName.
        for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        std::optional<BodyModel> model;
        // The names are taken from bodyName and not spelled again here, so the command line
        // follows the names used elsewhere. The whole word must agree: "cyl" finds no model and is
        // refused.
        for (const BodyModel m : {BodyModel::Sphere, BodyModel::Cylinder, BodyModel::Sheet}) {
            if (bodyName(m) == name) model = m;
        }
        if (!model) {
            return "--bodies: '" + std::string(entry) +
                   "' is not a body (sphere, cylinder or sheet)";
        }
        // The order of the list and its repeats are kept, as they become the rows of the table:
        // "sphere,sheet,sphere" asks for three rows with the sheet second.
        bodies.push_back(*model);
    }
    // Counted after the loop, so that the message can give the full number asked for. It also
    // means that a misspelt body in a list that is too long is reported before its length.
    if (bodies.size() > static_cast<std::size_t>(MaxBodies)) {
        return "--bodies: " + std::to_string(bodies.size()) + " bodies are more than the table " +
               "holds (" + std::to_string(MaxBodies) + ")";
    }
    return std::nullopt;
}

// Whether `dir` is a folder this process may write new files in.
bool writableFolder(const std::string& dir) {
    // The overload with an error code gives false for a missing path or one that cannot be looked
    // at, where the other overload would throw for some of these. The code itself is not needed,
    // since the caller has one message for all of them.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return false;
#ifndef __EMSCRIPTEN__
    // Making a file in a folder takes both the right to write in it and the right to pass through
    // it, hence the two bits. Write permission without search permission is not enough.
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
#else
    // In the Emscripten build unistd.h is not included and access() is not called, so being a
    // folder is all that is asked there.
    return true;
#endif
}

// The values of the options given, each read as its option asks; the message of a bad one.
std::optional<std::string> readValues(const CommandLine& line, FitOptions& o) {
    // Expects `o` as newly made. The lists fixed, masks and bodies are added to and not cleared,
    // and values read under an `if` below keep their defaults when their option is absent. Reading
    // stops at the first bad value, so the order of these blocks decides which of several mistakes
    // is told, and `o` is then filled in part.
    for (const std::string& list : line.all("--fix")) {
        if (std::optional<std::string> bad = parseFixList(list, o.fixed)) return bad;
    }
    // Like the points, maskAuto gathers over all the lists: once one of them says auto it stays
    // set, whatever the later ones hold.
    for (const std::string& list : line.all("--mask")) {
        if (std::optional<std::string> bad = parseMaskList(list, o.masks, o.maskAuto)) return bad;
    }
    // An option that was not given leaves its field empty, and that emptiness is what outputOf and
    // combinationError test. Values are asked for by the long name, whichever of its two spellings
    // the user typed.
    o.output = line.value("--output");
    o.outDir = line.value("--out-dir");
    o.samples = line.value("--samples");
    // Flags are stored without a look at one another. --level with --regional, for one, passes
    // here and is refused by combinationError, which runs once all the values are in.
    o.regional = line.has("--regional");
    o.level = line.has("--level");
    o.search = line.has("--search");
    o.data = line.has("--data");
    o.compare = line.has("--compare");
    o.robust = line.has("--robust");
    o.json = line.has("--json");
    if (const std::optional<std::string> most = line.value("--max-bodies")) {
        // A text that is no number and a number outside the range both come back as nothing and so
        // share one message. With the limit of 4 that the help names, "5" and "two" are refused
        // alike. Without the option the default of FitOptions stands.
        const std::optional<unsigned long long> k =
            countValue(*most, 1, static_cast<unsigned long long>(MostComparedBodies));
        if (!k) {
            return "--max-bodies needs a number of bodies from 1 to " +
                   std::to_string(MostComparedBodies) + ", not '" + *most + "'";
        }
        o.maxBodies = static_cast<int>(*k);
    }
    // The option names what is to be left out, while the field says what is to be done, so the
    // test is turned round.
    o.progress = !line.has("--no-progress");
    if (const std::optional<std::string> list = line.value("--bodies")) {
        if (std::optional<std::string> bad = parseBodyList(*list, o.bodies)) return bad;
    }
    // The parser puts the reason in `why` and gives nothing on failure; the words in front of the
    // reason are added here. No data file is at hand yet, so whether a file really has these
    // columns cannot be settled at this point.
    if (const std::optional<std::string> columns = line.value("--columns")) {
        std::string why;
        o.columns = parseColumnRequest(*columns, why);
        if (!o.columns) return "option '--columns' " + why;
    }
    // Two things are called line here: `line` is the command line as parsed, and `o.line` is the
    // column, with perhaps one value, that tells the survey lines apart. Failure is told in the
    // same way as for --columns.
    if (const std::optional<std::string> choice = line.value("--line")) {
        std::string why;
        o.line = parseLineChoice(*choice, why);
        if (!o.line) return "option '--line' " + why;
    }
    o.plan = line.value("--plan");
    // "auto" is no number, so `samples` is empty for it, and the test for auto has to come before
    // the test for a bad count. "100000" is stored in mcmc, "500" is refused as below the 1000
    // needed, and auto sets its flag while mcmc keeps its default.
    if (const std::optional<std::string> n = line.value("--mcmc")) {
        const std::optional<unsigned long long> samples =
            countValue(*n, FewestSamples, MostSamples);
        if (*n == "auto") {
            o.mcmcAuto = true;
        } else if (!samples) {
            return "--mcmc needs a number of samples from " + std::to_string(FewestSamples) +
                   " to " + std::to_string(MostSamples) + ", or auto, not '" + *n + "'";
        } else {
            o.mcmc = static_cast<std::size_t>(*samples);
        }
    }
    // Any unsigned 64-bit value will do, 0 included, so the upper limit is the type's own. A sign
    // or a larger number gets the message and is not wrapped round to some other seed.
    if (const std::optional<std::string> seed = line.value("--seed")) {
        const std::optional<unsigned long long> s =
            countValue(*seed, 0, std::numeric_limits<unsigned long long>::max());
        if (!s) return "--seed needs a whole number from 0, not '" + *seed + "'";
        o.seed = *s;
    }
    // Looked up as --jobs but named -j in the message. When it is absent, jobs keeps the default
    // of FitOptions, which is how later code can tell that no number was asked for.
    if (const std::optional<std::string> jobs = line.value("--jobs")) {
        const std::optional<unsigned long long> j = countValue(*jobs, 1, MostFitJobs);
        if (!j) {
            return "-j needs a number of files from 1 to " + std::to_string(MostFitJobs) +
                   ", not '" + *jobs + "'";
        }
        o.jobs = static_cast<unsigned>(*j);
    }
    // The operands are stored in the order typed, which is the order of the reports. They are
    // taken with --plan too, and combinationError refuses them there.
    o.files = line.operands;
    return std::nullopt;
}

// The options that go together, and the files they need; the message of a pair that does
// not.
std::optional<std::string> combinationError(const CommandLine& line, const FitOptions& o) {
    // This is a list of what may stand with --plan, not of what may not, so an option added to
    // KnownOptions is refused beside a plan until it is put in PlanOptions. --plan has to be in
    // that list itself, because it is among the options this loop goes through.
    if (o.plan) {
        for (const auto& [name, value] : line.options) {
            if (std::find(std::begin(PlanOptions), std::end(PlanOptions), name) ==
                std::end(PlanOptions)) {
                return "--plan takes each row's options from the plan: not with " +
                       std::string(name);
            }
        }
        if (!o.files.empty()) {
            return "--plan names the files: not with '" + o.files.front() + "'";
        }
    }
    // A plan's command line goes through the checks from here on too. None of the options they are
    // about can be set beside --plan except --out-dir, so the test of the folder at the end is the
    // one that can still stop it.
    if (line.has("--bodies") && !o.data) return std::string("--bodies needs --data");
    if (o.compare && !o.data) return std::string("--compare needs --data");
    if (o.compare && line.has("--bodies")) {
        return std::string("--compare finds the bodies of each model itself: not with --bodies");
    }
    // The command line is asked, not o.maxBodies, because that field has a value whether or not
    // the option was given. Even --max-bodies 1, which equals the default, is refused without
    // --compare.
    if (line.has("--max-bodies") && !o.compare) {
        return std::string("--max-bodies needs --compare");
    }
    if (o.level && o.regional) {
        return std::string("--level and --regional both name the background: give one");
    }
    // --bodies together with --compare has been refused above, so once this test is passed a run
    // with --data has exactly one of the two. Code that chooses between finding given bodies and
    // comparing models can count on that.
    if (o.data && !line.has("--bodies") && !o.compare) {
        return std::string("--data needs --bodies LIST or --compare");
    }
    if (o.columns && !o.data) return std::string("--columns needs --data");
    if (o.line && !o.data) return std::string("--line needs --data");
    if (o.search && o.data) return std::string("--data searches already: not with --search");
    // Looks at the parsed list, so it concerns held parameters that were really named. --search is
    // covered as well as --data, since in both the values come from the search and not from the
    // rows alone.
    if (!o.fixed.empty() && (o.search || o.data)) {
        return std::string(
            "--fix holds values a search does not start from: not with --search "
            "or --data");
    }
    // sampling() is asked and not mcmc, since with --mcmc auto no count has been stored although
    // samples will be drawn.
    if (o.samples && !o.sampling()) return std::string("--samples needs --mcmc");
    // This is about auto alone; point numbers given to --mask need no robust fit, as they depend
    // on no result.
    if (o.maskAuto && !o.robust) {
        return std::string(
            "--mask auto masks the suspect points of a robust fit: it needs --robust");
    }
    // A plan brings its own files, so an empty list is right with it. The wording follows --data,
    // to tell the user which kind of file was expected.
    if (o.files.empty() && !o.plan) {
        return std::string(o.data ? "no data file given" : "no model file given");
    }
    if (o.output && o.outDir) return std::string("-o and --out-dir both name the output");
    // Counts the files named, not the profiles in them: one data file of several survey lines
    // passes here, as its lines are not known before it is read. Their names are compared in
    // outputClash.
    if (o.files.size() > 1 && o.output) {
        return std::string("-o names the output of one file: with several, use --out-dir");
    }
    if (o.files.size() > 1 && o.samples) {
        return std::string("--samples names the samples of one file: not with several");
    }
    // Kept for last because it is the one check that looks at the disk. A command line that
    // contradicts itself is so reported as such, whatever the state of the folder.
    if (o.outDir && !writableFolder(*o.outDir)) {
        return "--out-dir " + *o.outDir + ": not a folder that may be written";
    }
    return std::nullopt;
}

}  // namespace

// Parses, reads the values and then checks them together, and gives the message of the first stage
// that fails. Nothing returned means either that `o` is ready or that help or the version was
// asked for, so the caller must look at line.help and line.version before using `o`. Both `o` and
// `line` should come in newly made.
std::optional<std::string> parseFitOptions(std::span<const std::string_view> args, FitOptions& o,
                                           CommandLine& line) {
    if (std::optional<std::string> bad = parseCommandLine(args, KnownOptions, line)) return bad;
    // Leaves before any value is read or any file is asked for. Otherwise a bare --help would be
    // answered with "no model file given".
    if (line.help || line.version) return std::nullopt;
    if (std::optional<std::string> bad = readValues(line, o)) return bad;
    return combinationError(line, o);
}

// Compares with the long name as the table has it, dashes included: "--seed" is known, "seed" is
// not. The case must agree too.
bool fitOptionKnown(std::string_view name) {
    return std::any_of(std::begin(KnownOptions), std::end(KnownOptions),
                       [name](const KnownOption& k) { return k.name == name; });
}

// Compares all the names of a run before anything is written, and gives the message of the first
// clash or nothing. Names are compared as resolvedName gives them, while the messages show them as
// the caller wrote them. `data` changes no test, just the word for the files read.
std::optional<std::string> outputClash(const std::vector<std::string>& read,
                                       const std::vector<PlannedOutput>& outputs,
                                       const std::optional<std::string>& samples, bool data) {
    // A set, so a file named twice counts once. The wording below goes by this number: with one
    // distinct file the message says it "is the model file", with more that it "is one of the
    // model files".
    std::set<fs::path> reads;
    for (const std::string& file : read) reads.insert(resolvedName(file));
    const std::string kind = data ? "data file" : "model file";
    const std::string isRead = reads.size() > 1
                                   ? " is one of the " + kind + "s, which are never written"
                                   : " is the " + kind + ", which is never written";
    // Keeps for each name the output that claimed it first, so that a clash can name both sides.
    // The pointers lead into `outputs`, which the caller owns and which does not change during the
    // call.
    std::map<fs::path, const PlannedOutput*> written;
    for (const PlannedOutput& out : outputs) {
        const fs::path path = resolvedName(out.name);
        // Tested against every file read, not just the one this output comes from. Writing a.MOD's
        // result over b.MOD would otherwise spoil the input of another job in the same run.
        if (reads.contains(path)) return out.name + isRead;
        // emplace leaves an entry that is already there as it is, so when nothing was added `at`
        // leads to the earlier output, and that is the other side of the clash.
        const auto [at, added] = written.emplace(path, &out);
        if (added) continue;
        const PlannedOutput& other = *at->second;
        // Two lines of one file get a message of their own, as the file is the same and the line
        // values are what the user has to look at. With --out-dir fitted, the lines 'P 2' and
        // 'P/2' of LINES.CSV both give fitted/LINES_P_2.MOD; the earlier one is named first.
        if (out.line && other.line && resolvedName(out.file) == resolvedName(other.file)) {
            return out.file + ": the lines '" + *other.line + "' and '" + *out.line +
                   "' would both be written as " + out.name;
        }
        // What is left is mostly two inputs of one name from different folders, or two whose names
        // differ in their extension alone, such as x.DAT and x.CSV with --data.
        return out.name + " would be written for two files";
    }
    // The samples come last, when `written` holds all the models' names, so one look finds a clash
    // with any of them. Their own name need not be added, as nothing is compared after it.
    if (samples) {
        const fs::path path = resolvedName(*samples);
        if (reads.contains(path)) return *samples + isRead;
        if (written.contains(path)) return *samples + " is named for two outputs";
    }
    return std::nullopt;
}

}  // namespace korvelan::reporting

// korvelan-export MODEL.MOD [--csv PREFIX] [--svg FILE] [--pdf FILE] [--png FILE]
// [--title TEXT] [--band CHAIN.csv]: writes a model file's records as CSV tables and as a report
// figure. The outputs are made in memory first and then written together or not at all.

#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "records/workspace.h"
#include "reporting/command_line.h"
#include "reporting/csv_tables.h"
#include "reporting/figure_cairo.h"
#include "reporting/figure_layout.h"
#include "reporting/model_source.h"
#include "reporting/output_files.h"
#include "reporting/posterior_band.h"

namespace {

namespace fs = std::filesystem;
using namespace korvelan;
using namespace korvelan::reporting;

// Goes before the messages of run and main and is passed to the shared helpers that make the
// usage, warning and version texts, so one spelling serves them all.
constexpr std::string_view Program = "korvelan-export";

// The one description of the command line: --help prints it and the manual page
// korvelan-export.1 is made from it (help2man), so its layout follows help2man's reading:
// a usage line, option lines starting with "-", headings ending in ':' as sections,
// tagged paragraphs aligned at column 25.
constexpr const char* Help =
    "Usage: korvelan-export [OPTION]... MODEL.MOD\n"
    "Write a KORVELAN model file as CSV tables for other software and as a figure for a\n"
    "report.\n"
    "\n"
    "MODEL.MOD is read as Model input reads it (the bodies, the profile, the computed curve,\n"
    "the sheets' #H lines, the regional's #R line and the masked points' #X lines) and is\n"
    "never changed. At least one of --csv, --svg, --pdf and --png must be given; options\n"
    "may stand before or after MODEL.MOD, as --opt VALUE or --opt=VALUE. The outputs of\n"
    "one run are written together: each goes to a temporary file beside its name first,\n"
    "and they are put in place only when every one is complete, so an output that cannot\n"
    "be written leaves every file as it was.\n"
    "\n"
    "Options:\n"
    "  --csv PREFIX           three tables: PREFIX-stations.csv, PREFIX-curve.csv and\n"
    "                         PREFIX-bodies.csv (see Tables)\n"
    "  --svg FILE             the figure as SVG, 297 x 210 mm\n"
    "  --pdf FILE             the figure as one PDF page, A4 landscape\n"
    "  --png FILE             the figure as a PNG picture of that page at 150 dots per\n"
    "                         inch (1754 x 1240 pixels)\n"
    "  --title TEXT           the figure's title (default: the model file's name)\n"
    "  --band CHAIN.csv       what the posterior allows, from the chain korvelan-fit\n"
    "                         --samples wrote for this model (see Band)\n"
    "  --                     end the options: a MODEL.MOD after it may begin with '-'\n"
    "  -h, --help             print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "Tables:\n"
    "  Each has a header line, commas between the fields, a point as the decimal mark and\n"
    "  lines ended by LF; values have 7 significant digits, as the model file holds them.\n"
    "\n"
    "  PREFIX-stations.csv    x_m,v_mv,model_mv,residual_mv,masked: the profile's points\n"
    "                         in file order, the model's value at each as the misfit\n"
    "                         takes it (the bodies computed at the point's own x, plus\n"
    "                         the regional), the residual V - model, and 1 for a masked\n"
    "                         point (an #X line), left out of the misfit, else 0; model and "
    "residual are empty only where\n"
    "                         the misfit has no value: while a sheet's H is unknown the\n"
    "                         curve's interpolation stands in, and has none outside it\n"
    "  PREFIX-curve.csv       x_m,v_mv: the curve's samples\n"
    "  PREFIX-bodies.csv      row,model,x0_m,m_mv,depth_m,lower_depth_m,angle_deg, where\n"
    "                         lower_depth_m is a sheet's H, empty for the other models\n"
    "                         and where it is unknown\n"
    "\n"
    "  With --band the stations add model_p2.5_mv,model_p97.5_mv after masked: the\n"
    "  model's 2.5 and 97.5 % points at each station over the band's draws.\n"
    "\n"
    "  A profile measured along a survey line (the model file's #L line) adds\n"
    "  easting_m,northing_m to the stations (each point's) and to the bodies (each x0's),\n"
    "  one measured from an offset (its #O line) adds x_abs_m, the position x + offset;\n"
    "  these come last, each in the shortest form that reads back as its 64-bit real.\n"
    "\n"
    "Figure:\n"
    "  Three panels on one x axis: the profile's points joined by a thin line with the\n"
    "  model curve over them, masked points hollow and the regional as a dashed line; the\n"
    "  residuals V - model of the points that count about a zero line; a cross-section\n"
    "  with the depth growing downwards, spheres and cylinders as circles at (x0, h), a\n"
    "  sheet from its top edge at (x0, h) to its lower edge at (x0 + (H - h) / tan(alpha),\n"
    "  H), and a sheet whose H is unknown as its top edge only, marked \"H unknown\".\n"
    "  Ticks at round numbers, a light grid, a legend beside the panels, the title above\n"
    "  them, and a caption with the RMS misfit, N (the points that count in it), the\n"
    "  bodies, the regional and the masked points. Text is set in DejaVu Sans.\n"
    "\n"
    "Band:\n"
    "  --band CHAIN.csv takes the chain korvelan-fit --mcmc --samples wrote for this\n"
    "  model: its header must name free parameters of the model's rows (each row among\n"
    "  them) in the order korvelan-fit writes them, else it is a chain of another model\n"
    "  (exit status 2). Of its n samples, the rows 1 + floor(k n / 200), k = 0 .. 199, are\n"
    "  drawn, each the model with the chain's values for its free parameters and the\n"
    "  model's for the held ones. The figure shows the model curve's band between the\n"
    "  draws' 2.5 and 97.5 % points, shaded under the curve, and in the cross-section each\n"
    "  body's 68 % and 95 % regions of (x0, h): the hulls of the draws nearest their mean\n"
    "  as their covariance measures it. The caption says how many draws of how many\n"
    "  samples they are.\n"
    "\n"
    "Exit status:\n"
    "  0                      every output was written\n"
    "  1                      an output could not be written (the message names it)\n"
    "  2                      bad command line, a model file that is missing,\n"
    "                         unreadable or damaged, or a chain that is, or is one of\n"
    "                         another model\n"
    "\n"
    "Examples:\n"
    "  $ korvelan-export BODIES.MOD --csv bodies --png bodies.png\n"
    "  $ korvelan-export line7.mod --pdf line7.pdf --title 'Line 7'\n"
    "  $ korvelan-export SPHERE.MOD --band CHAIN.csv --svg sphere.svg --csv sphere\n";

// Binds the shared usageError to standard error and this program's name. The call must be
// qualified: an unqualified one would find this function first and not the three-argument one.
// What it returns becomes the exit status of run.
int usageError(const std::string& message) {
    return reporting::usageError(std::cerr, Program, message);
}

// The options that take a value. parse asks for each by the same spelling, so a new option needs
// both an entry here and a line there, and an output option also a place in parse's check for
// outputs and in run's list. --help and --version are not listed, since parseCommandLine reports
// them in fields of their own.
constexpr KnownOption KnownOptions[] = {
    {"--csv", "", OptionKind::FileName}, {"--svg", "", OptionKind::FileName},
    {"--pdf", "", OptionKind::FileName}, {"--png", "", OptionKind::FileName},
    {"--title", "", OptionKind::Text},   {"--band", "", OptionKind::FileName},
};

// What parse hands to run. After --help or --version only those flags are filled in, so model may
// be empty and run has to answer them before it looks at anything else.
struct Options {
    std::string model;
    // An empty optional means the option was not given; run decides from that which outputs to
    // plan, whether to read a chain and whether the title comes from the file's name.
    std::optional<std::string> csv, svg, pdf, png, title, band;
    bool help = false;
    bool version = false;
};

// Parses the command line; the message of a bad one, or nothing.
std::optional<std::string> parse(const std::vector<std::string_view>& args, Options& o) {
    CommandLine line;
    // A returned string is a complaint and nullopt is success, here as in parse itself. Complaints
    // from parseCommandLine come before help and version are looked at.
    if (std::optional<std::string> bad = parseCommandLine(args, KnownOptions, line)) return bad;
    o.help = line.help;
    o.version = line.version;
    // Leaves before the checks below, so that --help alone is accepted although it names neither a
    // model file nor an output.
    if (o.help || o.version) return std::nullopt;
    o.csv = line.value("--csv");
    o.svg = line.value("--svg");
    o.pdf = line.value("--pdf");
    o.png = line.value("--png");
    o.title = line.value("--title");
    o.band = line.value("--band");
    if (line.operands.empty()) return std::string("no model file given");
    // The complaint quotes the second operand: with A.MOD B.MOD C.MOD it names B.MOD.
    if (line.operands.size() > 1) {
        return "more than one model file given ('" + line.operands[1] + "')";
    }
    o.model = line.operands.front();
    // --title and --band do not count as outputs, so a line with only those two is refused.
    if (!o.csv && !o.svg && !o.pdf && !o.png) {
        return std::string("no output asked for: give --csv, --svg, --pdf or --png");
    }
    return std::nullopt;
}

// Works in stages and returns the exit status: command line, clashes between names, model, chain,
// drawing, tables, then writeOutputs. That call is the only step here that puts outputs in place,
// so each earlier return leaves the files as they were. Keep new checks before it.
int run(const std::vector<std::string_view>& args) {
    Options options;
    if (const std::optional<std::string> bad = parse(args, options)) return usageError(*bad);
    if (options.help) {
        std::cout << Help;
        return 0;
    }
    if (options.version) {
        std::cout << versionLine(Program, KORVELAN_VERSION);
        return 0;
    }

    // The output files, named before anything is read, so that a name used twice, or the
    // model file named as an output, is a bad command line.
    enum class Kind { Stations, Curve, Bodies, Svg, Pdf, Png };
    struct Planned {
        Kind kind;
        std::string name;
    };
    // The order here is the order in which names are checked, contents collected and files handed
    // to writeOutputs. drawings below is indexed in step with it, so the list must not change once
    // that vector is made.
    std::vector<Planned> planned;
    // The prefix is joined as plain text, with no separator but the hyphen: out/line7 gives
    // out/line7-stations.csv, while out/ alone gives out/-stations.csv.
    if (options.csv) {
        planned.push_back({Kind::Stations, *options.csv + "-stations.csv"});
        planned.push_back({Kind::Curve, *options.csv + "-curve.csv"});
        planned.push_back({Kind::Bodies, *options.csv + "-bodies.csv"});
    }
    if (options.svg) planned.push_back({Kind::Svg, *options.svg});
    if (options.pdf) planned.push_back({Kind::Pdf, *options.pdf});
    if (options.png) planned.push_back({Kind::Png, *options.png});
    const fs::path modelPath = resolvedName(options.model);
    for (std::size_t i = 0; i < planned.size(); ++i) {
        // Both sides of each comparison go through resolvedName, so names are compared in their
        // resolved form and not as typed.
        const fs::path path = resolvedName(planned[i].name);
        if (path == modelPath) {
            return usageError(planned[i].name + " is the model file, which is never written");
        }
        if (options.band && path == resolvedName(*options.band)) {
            return usageError(planned[i].name + " is the chain, which is never written");
        }
        // Looking only at earlier entries compares each pair once. With --csv a --svg a-curve.csv
        // the SVG is entry 3 and meets the curve table at entry 1, and the message names the later
        // of the two.
        for (std::size_t j = 0; j < i; ++j) {
            if (resolvedName(planned[j].name) == path) {
                return usageError(planned[i].name + " is named for two outputs");
            }
        }
    }

    // Filled by readModel and then used by the chain, the layout and the tables. It lives until
    // run returns, so references into it stay valid through all of them.
    const auto records = std::make_unique<Workspace>();
    const ModelReading reading = readModel(options.model, *records);
    if (!reading.read) {
        std::cerr << Program << ": " << reading.message << "\n";
        return 2;
    }
    // Row 0 or less means there is nothing to warn of. The warning does not stop the export or
    // change its exit status.
    if (reading.asteriskRow > 0) {
        std::cerr << asteriskReadWarning(Program, options.model, reading.asteriskRow);
    }
    // The chain, read and drawn for this model before anything is written.
    std::optional<PosteriorBand> band;
    if (options.band) {
        ChainDraws draws;
        std::optional<std::string> bad = readChainDraws(*options.band, records->table, draws);
        // Made before the chain is known to be good, because posteriorBand fills it in place. If
        // either step complains, run returns below, so a half-filled band is not drawn.
        band.emplace();
        if (!bad) {
            bad = posteriorBand(draws, records->table, records->profile, records->curve, *band);
            // Only this message gets the chain's name put before it; one from readChainDraws is
            // printed as it came.
            if (bad) bad = *options.band + ": " + *bad;
        }
        if (bad) {
            std::cerr << Program << ": " << *bad << "\n";
            return 2;
        }
    }
    // Null stands for no band. The figure and the stations table get the same pointer, so both
    // show the same draws. It points into band, which must not be reset or filled again after
    // this.
    const PosteriorBand* drawn = band ? &*band : nullptr;

    // Only the last part of the path is used: data/line7.mod is titled line7.mod.
    const std::string title =
        options.title ? *options.title : fs::path(options.model).filename().string();
    // The figure is laid out once; its files are drawn each on a thread of its own, since
    // drawing and compressing them is nearly all the time the tool takes.
    std::optional<FigureLayout> figure;
    // What one drawing gives back: the file's bytes, or no bytes and the reason in why. A failed
    // drawing is thus a value that the collecting loop can report with the file's name.
    struct Rendered {
        std::optional<std::string> bytes;
        std::string why;
    };
    // One slot for each planned output. The slots of the CSV tables keep futures without a result,
    // on which get must not be called; the switch below calls it only for the three figure kinds.
    std::vector<std::future<Rendered>> drawings(planned.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const Kind kind = planned[i].kind;
        if (kind != Kind::Svg && kind != Kind::Pdf && kind != Kind::Png) continue;
        // The first figure output makes the layout and later ones share it. It is assigned before
        // the first thread starts and not changed afterwards, so the threads can read it without a
        // lock.
        if (!figure) {
            const CairoTextMeasure measure;
            figure = layoutFigure({records->table, records->profile, records->curve, title, drawn},
                                  measure);
        }
        const FigureFormat format = kind == Kind::Svg   ? FigureFormat::Svg
                                    : kind == Kind::Pdf ? FigureFormat::Pdf
                                                        : FigureFormat::Png;
        // format is captured by value because it ends with this turn of the loop, while the thread
        // may still be running. figure and title last longer and are captured by reference.
        const auto draw = [&figure, format, &title] {
            Rendered r;
            r.bytes = renderFigure(*figure, format, drawableText(title), r.why);
            return r;
        };
        try {
            // The policy is named because the default one may put the work off until get. With
            // this one the drawing starts at once, or std::system_error is thrown if no thread can
            // be started.
            drawings[i] = std::async(std::launch::async, draw);
        } catch (const std::system_error&) {
            // A deferred drawing runs inside get in the collecting loop, on the main thread. The
            // result is the same and only the time differs.
            drawings[i] = std::async(std::launch::deferred, draw);  // no thread to be had
        }
    }
    std::vector<OutputFile> outputs;
    std::optional<std::string> failed;
    // Tables are made here on the main thread while the drawings may still be running; each figure
    // is then waited for in its turn.
    for (std::size_t i = 0; i < planned.size(); ++i) {
        const Planned& p = planned[i];
        std::string content;
        switch (p.kind) {
            case Kind::Stations:
                content = stationsCsv(records->profile, records->table, records->curve, {}, drawn);
                break;
            case Kind::Curve:
                content = curveCsv(records->curve);
                break;
            case Kind::Bodies:
                content = bodiesCsv(records->table, groundPlaceOf(records->profile));
                break;
            case Kind::Svg:
            case Kind::Pdf:
            case Kind::Png: {
                // Waits for the drawing and takes its result, which can be done once for each
                // future. An exception thrown while drawing comes out here and goes on to the
                // handler in main.
                Rendered r = drawings[i].get();
                if (!r.bytes) {
                    // Keeps the first failure in planned order, whichever thread failed first in
                    // time.
                    if (!failed) failed = "cannot write " + p.name + ": " + r.why;
                    // Goes on with the for loop, past the push_back, so a failed figure adds no
                    // output and the remaining drawings are still collected.
                    continue;
                }
                content = std::move(*r.bytes);
                break;
            }
        }
        outputs.push_back({p.name, std::move(content)});
    }
    // Checked before writeOutputs, so one figure that could not be drawn also holds back the
    // tables that were made.
    if (failed) {
        std::cerr << Program << ": " << *failed << "; no output was changed\n";
        return 1;
    }
    // An empty result means success. On failure, earlierWritten chooses the ending of the message,
    // since only without it can the user be told that no output was changed.
    if (const std::optional<OutputFailure> failure = writeOutputs(outputs)) {
        std::cerr << Program << ": cannot write " << failure->name << ": " << failure->why
                  << (failure->earlierWritten ? "; not every output before it could be put back\n"
                                              : "; no output was changed\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Skips the program's name. The views point into argv, which lasts as long as the process,
        // so no text is copied here.
        return run(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        // Memory ran out, or a thread could not be joined: nothing has been written.
        std::cerr << Program << ": " << e.what() << "; no output was changed\n";
        return 1;
    }
}

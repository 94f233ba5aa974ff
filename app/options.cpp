/*
 * Turns the command line into an Options record or a one-line message saying why it cannot, and
 * builds the help text. readCommandLine splits the arguments and passes them to take, which fills
 * the Options held in the result; rules that tie one option to another are checked only after the
 * reading, so the order of the options does not matter to them. The check of the requested columns
 * is a separate, later step, because it has to read and parse the data file. The help joins two
 * fixed texts around two rows built from the run's key table.
 */
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line/reader.h"
#include "formats/data_file.h"
#include "formats/text_file.h"
#include "interpretation/run_keys.h"

namespace korvelan {

namespace {

// The one description of the command line: `korvelan --help` prints it and the manual page
// korvelan.1 is made from it (help2man), so its layout follows help2man's reading: a usage
// line, option lines starting with "-", "Options:", "Files:" and "Examples:" as sections,
// other headings ending in ':' as subsections, tagged paragraphs aligned at column 25. The
// rows of the interpretation run's keys are written from the run's table of keys, between
// the text up to them and the text after them.
constexpr std::string_view UsageBeforeRunKeys =
    "Usage: korvelan [OPTION]... [--] [FILE]\n"
    "Interpret a self-potential (SP) profile by hand: place spheres, horizontal cylinders\n"
    "and inclined sheets under it and watch their summed anomaly over the field curve.\n"
    "\n"
    "With no option the program opens a window, reads the keyboard and prints to the file\n"
    "korvelan.prn in the working directory. FILE is read after the title screen as File\n"
    "input reads a data file, or as Model input reads a model file when its name ends in\n"
    ".mod in any case; the interpretation run then starts on it.\n"
    "\n"
    "Options:\n"
    "  --keys FILE            take the keys from a key script instead of the keyboard\n"
    "  --headless             no window: the screen exists only in memory (needs --keys)\n"
    "  --screenshot FILE.png  write the screen to FILE.png when the program ends\n"
    "  --printer PATH         append the printer stream to PATH (default korvelan.prn)\n"
    "  --printer '|COMMAND'   pipe each print job into COMMAND, run by the shell\n"
    "  --scale N              window size: N times 640 x 480 (1 to 16)\n"
    "  --fullscreen           start in full screen (Alt+Enter switches)\n"
    "  --columns X,V          take x and V from these columns of the data FILE: numbers\n"
    "                         from 1, or names of its header line in any case\n"
    "                         (--columns Easting,SP_mV or --columns 2,4); three columns\n"
    "                         E,N,V give the easting, the northing and V, and x is then\n"
    "                         the distance along the straight line through the stations\n"
    "  --line NAME[=VALUE]    the column NAME of the data FILE (a number from 1 or a\n"
    "                         header name) says which survey line each point belongs\n"
    "                         to: open the line VALUE, or without it the first; a\n"
    "                         column named like line, profile or traverse is taken so\n"
    "                         without asking\n"
    "  --                     end the options: a FILE after it may begin with '-'\n"
    "  -h, --help             print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "Keys:\n"
    "  Title screen           any key goes on; Esc ends the program\n"
    "  Menus                  Left and Right choose File, Print or Notes, Up and Down a\n"
    "                         line, Enter runs it; Esc asks whether to leave (y or n)\n"
    "  Text fields            (file names, titles) printable characters, Backspace takes\n"
    "                         one back, Enter accepts, Esc cancels\n";

// This text starts in the middle of the Keys section, so it has no heading or blank line of its
// own: it relies on the rows put before it ending in a newline. Its rows are wrapped by hand, and
// their text starts at column 25, the same column as RowIndent; change one and the other must
// follow.
constexpr std::string_view UsageAfterRunKeys =
    "  Body parameters        digits and one point (M and the angle also a leading minus),\n"
    "                         Backspace takes one back, Enter ends a value (Enter alone\n"
    "                         gives 0); then y keeps the body and n asks again; Esc in a\n"
    "                         value cancels the body\n"
    "  Messages               any key goes on, as on the table of Result notes\n"
    "  Help pages             Esc leaves; on the sphere page PgDn shows the legend of\n"
    "                         the variables and PgUp goes back\n"
    "\n"
    "Exit status:\n"
    "  0                      the program ended normally, also after a start-up message\n"
    "                         about a missing resource or font file\n"
    "  1                      the resource file is damaged\n"
    "  2                      bad command line or key script\n"
    "  3                      the key script ran out while the program waited for a key\n"
    "\n"
    "Files:\n"
    "  ekmod.dkd, kvbole.fnt, kvrom.fnt, kvtimes.fnt\n"
    "                         the resource file and the fonts, taken from the working\n"
    "                         directory when it holds any of them, else from\n"
    "                         ../share/korvelan beside the program's folder\n"
    "  *.DAT                  field data: one point per line, x in metres and V in\n"
    "                         millivolts; header lines and # comments are passed over.\n"
    "                         With more than two fields separated by commas, semicolons\n"
    "                         or tabs, a header takes x from the first column named like\n"
    "                         x, distance, position, station, easting, northing, offset\n"
    "                         or chainage and V from the first named like v, sp, mv,\n"
    "                         potential, self-potential or voltage (Easting_m, SP (mV)),\n"
    "                         and a notice names them. Lines of fields separated by ';'\n"
    "                         may write the decimal point as a comma (0,5;-1,08)\n"
    "  *.MOD                  models written by Model saving and read by Model input,\n"
    "                         with #H lines for the sheets' H, #V lines for the exact\n"
    "                         values of rows their fields cannot hold, a #R line for\n"
    "                         the regional and #X lines for the masked points\n"
    "  korvelan.prn           the default printer destination, appended to\n"
    "\n"
    "Examples:\n"
    "  $ korvelan ~/surveys/line7/SPHERE.DAT\n"
    "  $ korvelan --printer '|lp -o raw' line7.mod\n"
    "  $ korvelan --columns easting,sp_mv logger.csv\n"
    "  $ korvelan --line Profil=P2 LINES.CSV\n"
    "  $ korvelan --headless --keys session.txt --screenshot end.png\n";

// The widest line of the help, which the rows of the run's keys are wrapped within.
constexpr std::size_t HelpWidth = 83;
// Where a row's text starts, after its name: help2man's tagged paragraphs.
constexpr std::size_t RowIndent = 25;

// The words of `text` in lines of at most `width` characters (a longer word stands alone).
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    // Starting with one empty line keeps back() valid from the first word on, and makes an empty
    // text give one empty line rather than none.
    std::vector<std::string> lines{""};
    for (std::size_t start = 0; start < text.size();) {
        // After the last word find gives npos, which min turns into the size of the text; start
        // then becomes size + 1 and the loop ends.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the space that would join the word to the line. With a width of 58, a line of
        // 50 characters still takes a word of 7 (50 + 1 + 7 = 58), but a word of 8 begins a new
        // line. The test for an empty line keeps an overlong word from leaving a blank line before
        // it.
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) {
            lines.emplace_back();
        }
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += word;
        start = end + 1;
    }
    return lines;
}

// A row of the Keys section for the run's keys of one group: its name, then each key on a
// line of its own, its names and what it does, wrapped within the help's width; a ';' ends
// each but the last, so that the row reads as one sentence where its lines are joined (the
// manual page, the page's Keys panel).
std::string runKeysRow(std::string_view name, KeyGroup group) {
    // The entries are collected first because the loop below must know which one is last to leave
    // out its ';'. They keep the order of the key table.
    std::vector<std::string> entries;
    for (const RunKey& k : runKeys()) {
        if (k.group == group) entries.push_back(std::string(k.names) + " " + std::string(k.help));
    }
    std::string row = "  " + std::string(name);
    // Pads the name to the text column: "  Fitting aids" has 14 characters and gets 11 spaces.
    // resize also cuts, so a name of more than 23 characters would lose its end, and one of
    // exactly 23 would touch the text.
    row.resize(RowIndent, ' ');
    bool firstLine = true;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        // The ';' is added before wrapping so that it counts towards the width; added afterwards,
        // it could push a full line one character over.
        if (e + 1 < entries.size()) entries[e] += ";";
        for (const std::string& line : wrapped(entries[e], HelpWidth - RowIndent)) {
            // The very first line continues on the row of the name, which is padded already. Later
            // lines, whether a new key or the rest of a wrapped one, bring their own newline and
            // indent.
            if (!firstLine) row += "\n" + std::string(RowIndent, ' ');
            row += line;
            firstLine = false;
        }
    }
    return row + "\n";
}

}  // namespace

// The text is built on the first call and kept, so the returned reference stays good for the rest
// of the run.
const std::string& usageText() {
    static const std::string text =
        std::string(UsageBeforeRunKeys) + runKeysRow("Interpretation run", KeyGroup::Run) +
        runKeysRow("Fitting aids", KeyGroup::FittingAid) + std::string(UsageAfterRunKeys);
    return text;
}

namespace {

// Every option may be given again, the last one counting.
constexpr KnownOption KnownOptions[] = {
    {"--keys", "", OptionKind::NonEmpty, true},    {"--screenshot", "", OptionKind::NonEmpty, true},
    {"--printer", "", OptionKind::NonEmpty, true}, {"--scale", "", OptionKind::NonEmpty, true},
    {"--columns", "", OptionKind::NonEmpty, true}, {"--line", "", OptionKind::NonEmpty, true},
    {"--headless", "", OptionKind::Flag, true},    {"--fullscreen", "", OptionKind::Flag, true},
};

// One argument taken into the options, in the order given; the message of a bad one.
Refusal take(const Argument& a, Options& o) {
    // Returning nullopt means the argument was accepted; a returned string is the refusal, which
    // parseOptions passes on as its error. Help and version arrive as kinds of their own and are
    // settled before a.option is looked at.
    if (a.kind == Argument::Help) {
        o.help = true;
        return std::nullopt;
    }
    if (a.kind == Argument::Version) {
        o.version = true;
        return std::nullopt;
    }
    const std::string& value = a.value;
    if (a.kind == Argument::Operand) {
        if (value.empty()) return "the file name is empty";
        // Unlike an option given again, a second FILE is refused and does not replace the first.
        if (o.file) return "more than one file named ('" + *o.file + "' and '" + value + "')";
        o.file = value;
        return std::nullopt;
    }
    const std::string_view name = a.option->name;
    if (name == "--keys") {
        o.keysFile = value;
    } else if (name == "--screenshot") {
        o.screenshot = value;
    } else if (name == "--printer") {
        // A lone '|' is not empty, so the NonEmpty kind does not cover it. main takes everything
        // after the '|' as the command, which here would be nothing.
        if (value == "|") return "option '--printer' needs a command after '|'";
        o.printer = value;
    } else if (name == "--scale") {
        int scale = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), scale);
        // The end pointer must reach the end of the value, or "4x" would pass as 4. Because
        // from_chars skips no blanks and takes no plus sign, " 4" and "+4" are refused too, and a
        // number too large for int comes back as an error in ec. A refused value leaves o.scale
        // untouched.
        if (ec != std::errc{} || end != value.data() + value.size() || scale < 1 || scale > 16) {
            return "option '--scale' needs a whole number from 1 to 16, not '" + value + "'";
        }
        o.scale = scale;
    } else if (name == "--columns") {
        std::string why;
        // An empty result means the text could not be understood, and `why` then completes the
        // sentence of the message. Whether the file has such columns is not known yet;
        // checkRequestedColumns finds that out later and quotes the text kept in columnsText.
        o.columns = parseColumnRequest(value, why);
        if (!o.columns) return "option '--columns' " + why;
        o.columnsText = value;
    } else if (name == "--line") {
        std::string why;
        o.line = parseLineChoice(value, why);
        if (!o.line) return "option '--line' " + why;
        o.lineText = value;
    } else if (name == "--headless") {
        o.headless = true;
    } else if (name == "--fullscreen") {
        o.fullscreen = true;
    }
    return std::nullopt;
}

}  // namespace

OptionsResult parseOptions(std::span<const std::string_view> args) {
    OptionsResult result;
    Options& o = result.options;
    // The lambda writes through o into result.options, so on an error the options read before it
    // may already be set; callers must look at error first.
    result.error = readCommandLine(
        args, KnownOptions, [&o](const Argument& a) { return take(a, o); },
        ReadingRules{.valueOfUnknownTakesNone = true});
    // Help and version leave before the checks below, so `korvelan --headless --help` prints the
    // help without asking for --keys.
    if (result.error || o.help || o.version) return result;
    // One message at most comes out of this chain, the first that applies. The tests for a missing
    // file stand before those that call isModelFileName, which dereferences o.file.
    if (o.headless && !o.keysFile) {
        result.error = "--headless needs --keys FILE";
    } else if (o.columns && !o.file) {
        result.error = "--columns needs a data FILE";
    } else if (o.columns && isModelFileName(*o.file)) {
        result.error = "--columns is for a data file, not the model file '" + *o.file + "'";
    } else if (o.line && !o.file) {
        result.error = "--line needs a data FILE";
    } else if (o.line && isModelFileName(*o.file)) {
        result.error = "--line is for a data file, not the model file '" + *o.file + "'";
    }
    return result;
}

bool isModelFileName(std::string_view path) {
    // Only the last component counts: "x.mod/data" is not a model file, while "line7.MOD" is.
    std::string ending = std::filesystem::path(path).filename().string();
    // The length is tested first because size() - 4 would wrap round for a shorter name and make
    // substr throw. A name that is just ".mod" passes.
    ending = ending.size() >= 4 ? ending.substr(ending.size() - 4) : std::string();
    for (char& c : ending) {
        // Only A to Z are folded, by plain arithmetic, so the answer does not depend on the
        // locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ending == ".mod";
}

std::optional<std::string> checkRequestedColumns(const Options& options) {
    // Without a request there is nothing to check, and the file is not read at all.
    if ((!options.columns && !options.line) || !options.file) return std::nullopt;
    std::string text;
    // The typed name goes through matchTypedName before the file is opened, so a change to how
    // names are matched here affects which file gets checked.
    if (readTextFile(matchTypedName(*options.file), text) != TextFileStatus::Read) {
        return std::nullopt;
    }
    // With --line the columns and the line are judged together, and options.columns may be empty
    // then; without it the columns are certain to be set.
    const DataFileContents data = options.line
                                      ? parseDataFileLine(text, options.columns, *options.line)
                                      : parseDataFile(text, options.columns);
    // Only BadColumns ends the program from here, with main's status 2; after any other outcome
    // main goes on to start the program.
    if (data.status != DataFileContents::BadColumns) return std::nullopt;
    // The columns asked for are named first; a line column that does not fit says so.
    const std::string asked = options.columns && parseDataFile(text, options.columns).status ==
                                                     DataFileContents::BadColumns
                                  ? "--columns " + options.columnsText
                                  : "--line " + options.lineText;
    // For `--columns 2,9 a.csv` the message begins "--columns 2,9: a.csv: ", followed by the
    // parser's own reason.
    return asked + ": " + *options.file + ": " + data.columnError;
}

}  // namespace korvelan

#pragma once
// The command line: which devices the program uses, and a file to open. With no argument at
// all it opens a window, reads the keyboard and prints to korvelan.prn in the working
// directory.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/data_columns.h"

namespace korvelan {

struct Options {
    std::optional<std::string> keysFile;    // --keys FILE
    bool headless = false;                  // --headless
    std::optional<std::string> screenshot;  // --screenshot FILE.png
    std::string printer = "korvelan.prn";   // --printer PATH, or '|COMMAND'
    int scale = 0;                          // --scale N; 0 chooses by the desktop's size
    bool fullscreen = false;                // --fullscreen
    bool help = false;                      // --help
    bool version = false;                   // --version
    // PATH: a data file, or a model file when its name ends in .mod in any case, read
    // after the title screen as File input or Model input reads it.
    std::optional<std::string> file;
    // --columns X,V: the columns of the data file PATH that x and V are taken from.
    std::optional<ColumnRequest> columns;
    std::string columnsText;  // as typed, for messages
    // --line NAME or NAME=VALUE: the column naming the survey lines of the data file PATH,
    // and the line to open (the first without a VALUE).
    std::optional<LineChoice> line;
    std::string lineText;
};

struct OptionsResult {
    Options options;
    std::optional<std::string> error;  // one line for stderr
};

OptionsResult parseOptions(std::span<const std::string_view> args);

// Whether a PATH names a model file: its name ends in .mod in any case.
bool isModelFileName(std::string_view path);

// With --columns or --line: one line for stderr when the data file, read as it will be read,
// has no such columns (a file that cannot be read, or has no such line, gives its messages in
// the program instead).
std::optional<std::string> checkRequestedColumns(const Options& options);

// What `korvelan --help` prints, from which the manual page and the page's Keys panel are
// made: the usage, the options, the keys of every screen, the exit status, files, examples.
const std::string& usageText();

}  // namespace korvelan

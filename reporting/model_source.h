#pragma once
// The model file a companion tool works on, read as Model input reads it: the whole file
// first, the records filled only when all of it is a model file the program can hold.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/data_columns.h"
#include "formats/data_file.h"

#include "records/workspace.h"

namespace korvelan::reporting {

struct ModelReading {
    bool read = false;
    // When it was not read, one line: for a file that cannot be opened, the name and why
    // ("cannot open X.MOD: No such file or directory"); for one that is no model file the
    // program can hold, Model input's own message with the file's name and what was wrong
    // ("BAD.MOD: The format of the file is not true for KORVELAN (line 3: not the numbers
    // expected)").
    std::string message;
    // The first body row with a value written as asterisks and no "#V" line to give it
    // (read as 0), or 0.
    int asteriskRow = 0;
};

ModelReading readModel(const std::string& path, Workspace& records);

// Reads another file a tool takes (a plan) whole into `text`; nothing, or one line saying why
// not: "cannot open PLAN.csv: No such file or directory", "PLAN.csv: it is too large to be
// read", "PLAN.csv: it could not be read".
std::optional<std::string> readInputFile(const std::string& path, std::string& text);

// A data file read for a tool, as File input reads one, and split into its survey lines.
struct DataFileReading {
    // When it could not be read: the exit status (2), and one line, the name and why, as
    // File input says it ("LINE7.DAT: the data file could not be read: line 3 does not hold
    // numbers").
    int status = 2;
    std::string message;
    // When it was read: its profiles, at least one; those of a file with a line column are
    // its lines.
    std::shared_ptr<const DataFileContents> contents;
};

// Reads the data file `path` with the columns of `columns`, or of its header. Without `line`
// every survey line the header's line column names is a profile of its own (the whole file
// one profile without such a column); with a column and no value, the lines of that column;
// with a value, that line alone.
DataFileReading readDataFile(const std::string& path, const std::optional<ColumnRequest>& columns,
                             const std::optional<LineChoice>& line = std::nullopt);

struct DataReading {
    bool read = false;
    // When it was not taken, the tool's exit status: 1 for a profile whose x turn back, which
    // the tools do not take.
    int status = 1;
    // Then one line, headed by `name`: "GRID.CSV: x turns back at point 41 (read one survey
    // line with --line)".
    std::string message;
    // When it was taken, what File input would tell besides, one line each and not headed:
    // the columns when a header chose them, the points left out beyond the capacity, and x
    // read in reverse.
    std::vector<std::string> notes;
};

// One profile of a data file read (`name` the file, or the file and its line, for the
// messages) into the records as File input puts it: the table and curve emptied, the span
// filled from its first and last point.
DataReading takeDataProfile(const std::string& name, const DataProfile& profile,
                            Workspace& records);

}  // namespace korvelan::reporting

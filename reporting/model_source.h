#pragma once
// The model file a companion tool works on, read as Model input reads it: the whole file
// first, the records filled only when all of it is a model file the program can hold.

#include <optional>
#include <string>
#include <vector>

#include "formats/data_columns.h"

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
    // The first body row with a value written as asterisks (read as 0), or 0.
    int asteriskRow = 0;
};

ModelReading readModel(const std::string& path, Workspace& records);

struct DataReading {
    bool read = false;
    // When it was not read, the tool's exit status: 2 for a file that cannot be read, 1 for
    // a profile whose x turn back, which the tools do not take.
    int status = 2;
    // When it was not read, one line: the name and why, as File input says it
    // ("LINE7.DAT: the data file could not be read: line 3 does not hold numbers";
    // "GRID.CSV: x turns back at point 41 (read one survey line with --line)").
    std::string message;
    // When it was read, what File input would tell besides, one line each: the columns when
    // a header chose them, the points left out beyond the capacity, and x read in reverse.
    std::vector<std::string> notes;
};

// A data file read as File input reads one (with the columns of `columns`, or of its header;
// with `line`, that survey line): its profile into the records, the table and curve emptied,
// the span filled from its first and last point.
DataReading readData(const std::string& path, const std::optional<ColumnRequest>& columns,
                     Workspace& records, const std::optional<LineChoice>& line = std::nullopt);

}  // namespace korvelan::reporting
